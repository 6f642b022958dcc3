/*
 * Feeds JSON broadcasts to a freshly seeded database and checks the outcome: whether applying
 * succeeded, which events were raised and what the stored rows hold afterwards. Most cases are
 * rows of one data table, which kinds_data() fills and kinds() runs one at a time. Two further
 * tests look at what a table row does not express: the payload of an event, and the signed-in
 * account kept in memory. Each run starts from the seed made in init(), so the expected numbers
 * are worked out from those seeded counts, prices and customers. The database singleton borrows
 * this object's fake clock during a run and gives it up in cleanup().
 */
#include <QtTest>

#include "constants.h"
#include "db/db.h"
#include "link/broadcast_reading.h"
#include "platform/clock.h"
#include "support/broadcast_fixture.h"

// Broadcasts of purchases, suppliers, raw materials, stock, the catalogue, customers, expenses,
// reminders, staff and the store profile: seed, apply one broadcast, check rows and events.
class BroadcastsStockCatalogueTest : public QObject {
    Q_OBJECT
    FakeClock _clock{QDateTime(QDate(2025, 3, 7), QTime(9, 5, 3))};

private slots:
    // Qt Test calls this before every test function and again before each data row, so a row can
    // count on the seed alone and not on what an earlier row wrote. Changing a seeded number here
    // shifts expectations throughout kinds_data(). A failing QVERIFY leaves init() at once, and
    // the test it was preparing is not run.
    void init() {
        QVERIFY(bfix::openFresh(QStringLiteral("broadcasts_stock_catalogue")));
        // The clock stands still at 2025-03-07 09:05:03, so a date taken from it can be compared
        // literally, as the updateWinnersLottery row does with lastClubDate.
        DB::instance().setClock(&_clock);
        // The arguments are id, stock count, sale price and production price: product 1 starts
        // with 10 in stock at 10000/8000, product 2 with 4 at 5000/3000. Id 99 is left unseeded on
        // purpose by the rows, which use it as the product this device does not have.
        QVERIFY(bfix::seedProduct(1, 10, 10000, 8000));
        QVERIFY(bfix::seedProduct(2, 4, 5000, 3000));
        // Supplies the Users row that the profile cases start from: city تهران and position
        // 35.1/51.2 are expected there without any row inserting them.
        QVERIFY(bfix::seedAccount());
        // Materials live in a table of their own with fractional counts. Flour at 1.5 is small
        // enough for the production row to use up more than there is, while milk at 10 is not.
        QVERIFY(
            bfix::exec("INSERT INTO StoreInitProducts (id, name, price, count, unit) VALUES "
                       "(30, 'flour', 100, 1.5, 'kg'), (31, 'milk', 50, 10, 'l')"));
        // Sara's number 41, credit 50000 and selected 0 are values that the customer rows expect
        // to survive an update; 41 is also the highest number, so the next new customer should get
        // 42.
        QVERIFY(
            bfix::exec("INSERT INTO StoreUsers (id, seqId, name, phone, selected, lottery, "
                       "address) VALUES (3, 41, 'Sara', '0912', 0, 50000, 'Tehran')"));
    }
    // The clock is a member of this test object, while the database singleton can outlive it, so
    // the borrowed pointer is taken back after each run to keep it from dangling.
    void cleanup() { DB::instance().setClock(nullptr); }

    // Each row gives, in this order: SQL run beforehand, the broadcast as JSON text, whether
    // applying it should succeed, the names of the events expected, and checks written as "query
    // => expected text". Every row that expects failure also expects no events and has a check
    // that the stored data did not change. A new row must stream its values in the same order and
    // with the same types, since Qt Test matches them to columns by position.
    void kinds_data() {
        // Qt Test needs the columns declared before the first newRow(), so this call has to stay
        // on top.
        bfix::addKindColumns();

        // Template for the addCheck rows; %1 stands for the purchase lines, so a caller can pass
        // an array, a quoted string or a malformed line. The price is sent as text here, and the
        // first row expects it stored as 12000.
        const QString check =
            "{\"message\":\"addCheck\",\"checkId\":70,\"checkDate\":\"2025/3/9\","
            "\"checkDescription\":\"d\",\"checkSerial\":\"s\",\"checkPrice\":\"12000\","
            "\"factorCode\":\"f\",\"providerId\":4,\"isPassed\":1,\"allLogs\":%1}";
        // One line for a seeded product and one for the unknown product 99. Only the first can
        // change stock, which is why the rows using it expect a single changeProductCount.
        const QString logs = "[{\"productId\":1,\"count\":2.5},{\"productId\":99,\"count\":1}]";
        // Stock goes from 10 to 10 + 2.5 = 12.5. The line for product 99 changes no stock but
        // stays in the stored allLogs, so the purchase keeps its full list. The expected JSON has
        // count before productId because QJsonObject orders its keys alphabetically; a check
        // written in the order sent would not match.
        QTest::newRow("addCheck adds to stock")
            << QStringList{} << check.arg(logs) << true
            << QStringList{"changeProductCount", "addCheckApprove", "addCheckFinalMessage"}
            << QStringList{"SELECT count FROM StoreProducts WHERE id=1 => 12.5",
                           "SELECT price FROM StoreCheck WHERE id=70 => 12000",
                           "SELECT checkType FROM StoreCheck WHERE id=70 => main",
                           "SELECT allLogs FROM StoreCheck WHERE id=70 => "
                           "[{\"count\":2.5,\"productId\":1},{\"count\":1,\"productId\":99}]"};
        // The same lines, sent as a JSON string holding an array instead of the array itself.
        // Their quotes are escaped so that the outer message stays valid, and QString(logs) makes
        // a copy because replace() changes the string it is called on and logs is const. The
        // result must equal the array form: 12.5.
        QTest::newRow("addCheck lines as text")
            << QStringList{} << check.arg("\"" + QString(logs).replace("\"", "\\\"") + "\"") << true
            << QStringList{"changeProductCount", "addCheckApprove", "addCheckFinalMessage"}
            << QStringList{"SELECT count FROM StoreProducts WHERE id=1 => 12.5"};
        // Receiving a purchase a second time must not count its goods twice. Purchase 70 exists
        // beforehand with price 1, so the broadcast updates the row to 12000, yet stock stays at
        // 10 and no changeProductCount is raised.
        QTest::newRow("addCheck already stored adds nothing")
            << QStringList{"INSERT INTO StoreCheck (id, storeProviderId, price, factorCode, code, "
                           "description, allLogs, date, addedDate, isPassed) VALUES (70, 4, 1, '', "
                           "'', '', '[]', '', '', 0)"}
            << check.arg(logs) << true << QStringList{"addCheckApprove", "addCheckFinalMessage"}
            << QStringList{"SELECT count FROM StoreProducts WHERE id=1 => 10",
                           "SELECT price FROM StoreCheck WHERE id=70 => 12000"};
        // A line may bring new prices, and the price it replaces moves to the matching past
        // column: 10000 becomes pastPrice when 12500 arrives, and 8000 becomes pastProductionPrice
        // when 9000 arrives. For product 2 a salePrice of 0 and an absent productionPrice both
        // mean "no new price", so 5000 and 3000 stay.
        QTest::newRow("addCheck stores a line's new prices")
            << QStringList{}
            << check.arg(
                   "[{\"productId\":1,\"count\":1.0,\"salePrice\":12500,"
                   "\"productionPrice\":9000},{\"productId\":2,\"count\":1.0,"
                   "\"salePrice\":0}]")
            << true
            << QStringList{"changeProductCount", "changeProductCount", "addCheckApprove",
                           "addCheckFinalMessage"}
            << QStringList{"SELECT price FROM StoreProducts WHERE id=1 => 12500",
                           "SELECT pastPrice FROM StoreProducts WHERE id=1 => 10000",
                           "SELECT productionPrice FROM StoreProducts WHERE id=1 => 9000",
                           "SELECT pastProductionPrice FROM StoreProducts WHERE id=1 => 8000",
                           "SELECT price FROM StoreProducts WHERE id=2 => 5000",
                           "SELECT productionPrice FROM StoreProducts WHERE id=2 => 3000"};
        // A count that is not a number fails the whole purchase. Checking both tables matters:
        // neither the purchase row nor a part of the stock change may be left behind.
        QTest::newRow("addCheck bad line count stores nothing")
            << QStringList{} << check.arg("[{\"productId\":1,\"count\":\"x\"}]") << false
            << QStringList{}
            << QStringList{"SELECT COUNT(*) FROM StoreCheck => 0",
                           "SELECT count FROM StoreProducts WHERE id=1 => 10"};

        // A purchase already on this device, for the edit and delete rows. It starts with isPassed
        // 1 and an empty line list, so stock changes in those rows come from the broadcast and not
        // from stored lines.
        const QString storedCheck =
            "INSERT INTO StoreCheck (id, storeProviderId, price, factorCode, code, description, "
            "allLogs, date, addedDate, isPassed) VALUES (70, 4, 1, 'f', 'c', 'd', '[]', "
            "'2025/1/1', "
            "'x', 1)";
        // The productCount entries are differences to add, not new totals: 10 + (-3) = 7. The
        // entry without a productId and the one for product 99 are passed over without failing the
        // message, and no product row is created for them. The message has no isPassed, so the
        // stored 1 must survive the edit.
        QTest::newRow("editCheck applies deltas")
            << QStringList{storedCheck}
            << "{\"message\":\"editCheck\",\"checkId\":70,\"checkDate\":\"2025/3/9\","
               "\"checkDescription\":\"d2\",\"checkSerial\":\"s2\",\"checkPrice\":500,"
               "\"factorCode\":\"f2\",\"providerId\":5,\"items\":[],\"productCount\":"
               "[{\"productId\":1,\"count\":-3},{\"count\":9},{\"productId\":99,\"count\":1}]}"
            << true << QStringList{"changeProductCount", "editCheckApprove", "addCheckFinalMessage"}
            << QStringList{"SELECT count FROM StoreProducts WHERE id=1 => 7",
                           "SELECT description FROM StoreCheck WHERE id=70 => d2",
                           "SELECT isPassed FROM StoreCheck WHERE id=70 => 1",
                           "SELECT COUNT(*) FROM StoreProducts => 2"};
        // The old lines are taken back and the new ones added: 4 - 6 + 1 = -1. Product stock is
        // allowed below zero here, unlike the materials in the production row, so clamping would
        // break this case. Each side raises its own changeProductCount. The message also mixes
        // forms: allLogs is text, oldLogs an array, and factorCode a number.
        QTest::newRow("editFactorCheck swaps lines")
            << QStringList{storedCheck}
            << "{\"message\":\"editFactorCheck\",\"checkId\":70,\"checkPrice\":\"800\","
               "\"allLogs\":\"[{\\\"productId\\\":2,\\\"count\\\":1}]\",\"oldLogs\":"
               "[{\"productId\":2,\"count\":6}],\"checkDate\":\"a\",\"checkDescription\":\"b\","
               "\"checkSerial\":\"c\",\"factorCode\":12,\"providerId\":4}"
            << true
            << QStringList{"changeProductCount", "changeProductCount", "editCheckApprove",
                           "addCheckFinalMessage"}
            << QStringList{"SELECT count FROM StoreProducts WHERE id=2 => -1",
                           "SELECT factorCode FROM StoreCheck WHERE id=70 => 12",
                           "SELECT price FROM StoreCheck WHERE id=70 => 800"};
        // Here newCount is the resulting stock, not a difference: "3" sends product 1 from 10 to
        // 3, not to 7. Computing from the purchase's own lines would give another answer, since
        // storedCheck has none.
        QTest::newRow("deleteCheck sets stock")
            << QStringList{storedCheck}
            << "{\"message\":\"deleteCheck\",\"checkId\":70,\"newCount\":[{\"productId\":1,"
               "\"count\":\"3\"}]}"
            << true << QStringList{"changeProductCount", "editDeleteCheck", "approvedDeleteCheck"}
            << QStringList{"SELECT count FROM StoreProducts WHERE id=1 => 3",
                           "SELECT COUNT(*) FROM StoreCheck => 0"};
        // The message names only the purchase and carries no new value, so the result depends on
        // the stored one: storedCheck's 1 is expected to become 11.
        QTest::newRow("changeCheckSituation")
            << QStringList{storedCheck} << "{\"message\":\"changeCheckSituation\",\"checkId\":70}"
            << true << QStringList{"finalChangeCheckSituation"}
            << QStringList{"SELECT isPassed FROM StoreCheck WHERE id=70 => 11"};
        // The setup SQL puts provider 4 in place, so the broadcast has a stored name to replace.
        QTest::newRow("addProvider + rename")
            << QStringList{"INSERT INTO StoreProviders VALUES (4, 'old')"}
            << "{\"message\":\"updateProviderName\",\"providerId\":4,\"newName\":\"new\"}" << true
            << QStringList{"finalUpdateProviderName"}
            << QStringList{"SELECT name FROM StoreProviders WHERE id=4 => new"};
        QTest::newRow("addProvider")
            << QStringList{} << "{\"message\":\"addProvider\",\"providerId\":8,\"name\":\"p\"}"
            << true << QStringList{"approveAddStoreProvider"}
            << QStringList{"SELECT name FROM StoreProviders WHERE id=8 => p"};
        // The message has no referenceId, and the stored order is expected to hold 0 for it;
        // invoiceId becomes the row's id.
        QTest::newRow("addNewProviderOrder")
            << QStringList{}
            << "{\"message\":\"addNewProviderOrder\",\"invoiceId\":3,\"logo\":\"l\","
               "\"firstProduct\":\"x\",\"provider\":\"p\",\"finalPrice\":900,\"date\":\"2025-03-"
               "07\",\"situation\":\"در انتظار تایید\"}"
            << true << QStringList{"approveAddNewProviderOrder"}
            << QStringList{"SELECT referenceId FROM InvoiceModels WHERE id=3 => 0",
                           "SELECT finalPrice FROM InvoiceModels WHERE id=3 => 900"};
        // Adding a material whose id is already stored succeeds and raises its event but leaves
        // the row alone: material 30 stays flour. Changing a stored material is the job of
        // updateInitStoreProduct.
        QTest::newRow("addInitStoreProduct keeps a stored one")
            << QStringList{}
            << "{\"message\":\"addInitStoreProduct\",\"productId\":30,\"name\":\"x\",\"price\":"
               "\"7\","
               "\"unit\":\"g\",\"count\":3}"
            << true << QStringList{"approvedAddInitStoreProduct"}
            << QStringList{"SELECT name FROM StoreInitProducts WHERE id=30 => flour"};
        // An unreadable material count is taken as 0 and the update goes through, so flour drops
        // from 1.5 to 0 while the name changes as well. This is more lenient than addCheck, where
        // a bad count fails the message.
        QTest::newRow("updateInitStoreProduct count abc is 0")
            << QStringList{}
            << "{\"message\":\"updateInitStoreProduct\",\"productId\":30,\"name\":\"x\",\"price\":"
               "7,"
               "\"unit\":\"g\",\"count\":\"abc\"}"
            << true << QStringList{"approvedUpdateInitStoreProduct"}
            << QStringList{"SELECT count FROM StoreInitProducts WHERE id=30 => 0",
                           "SELECT name FROM StoreInitProducts WHERE id=30 => x"};
        // An update for an unknown id inserts the material with all the values sent, so a device
        // that never got the original add still ends up with the row.
        QTest::newRow("updateInitStoreProduct of a material not here stores it")
            << QStringList{}
            << "{\"message\":\"updateInitStoreProduct\",\"productId\":40,\"name\":\"sugar\","
               "\"price\":9,\"unit\":\"kg\",\"count\":3}"
            << true << QStringList{"approvedUpdateInitStoreProduct"}
            << QStringList{"SELECT name FROM StoreInitProducts WHERE id=40 => sugar",
                           "SELECT price FROM StoreInitProducts WHERE id=40 => 9",
                           "SELECT count FROM StoreInitProducts WHERE id=40 => 3",
                           "SELECT unit FROM StoreInitProducts WHERE id=40 => kg"};
        // The ingredients are stored as compact JSON text under the main product's id, again with
        // the keys in alphabetical order.
        QTest::newRow("saveFormula")
            << QStringList{}
            << "{\"message\":\"saveFormula\",\"mainProductId\":1,\"allInitProduct\":"
               "[{\"initProductId\":30,\"count\":0.5}]}"
            << true << QStringList{"formulaSynced"}
            << QStringList{
                   "SELECT allInitProduct FROM StoreInitProductFormula WHERE "
                   "mainProductId=1 => [{\"count\":0.5,\"initProductId\":30}]"};
        // A missing allInitProduct is an error, not an empty formula; nothing may be written and
        // formulaSynced must not be raised.
        QTest::newRow("saveFormula without ingredients fails, no success event")
            << QStringList{} << "{\"message\":\"saveFormula\",\"mainProductId\":1}" << false
            << QStringList{} << QStringList{"SELECT COUNT(*) FROM StoreInitProductFormula => 0"};
        // Several lenient readings at once: lines sent as text are stored as an array, the price
        // "abc" becomes 0, and the absent date and code become empty strings. Joining those two
        // with '|' proves they are not NULL, because a NULL operand would make the whole result
        // NULL. The purchase is marked init, and recording it leaves the flour count at 1.5.
        QTest::newRow("addInitFactorCheck decodes text lines")
            << QStringList{}
            << "{\"message\":\"addInitFactorCheck\",\"checkId\":71,\"checkDescription\":\"d\","
               "\"checkPrice\":\"abc\",\"factorCode\":\"f\",\"providerId\":4,\"situation\":0,"
               "\"allLogs\":\"[{\\\"productId\\\":30,\\\"count\\\":2}]\"}"
            << true << QStringList{"addInitCheckFinalMessage"}
            << QStringList{
                   "SELECT allLogs FROM StoreCheck WHERE id=71 => "
                   "[{\"count\":2,\"productId\":30}]",
                   "SELECT price FROM StoreCheck WHERE id=71 => 0",
                   "SELECT date || '|' || code FROM StoreCheck WHERE id=71 => |",
                   "SELECT checkType FROM StoreCheck WHERE id=71 => init",
                   "SELECT count FROM StoreInitProducts WHERE id=30 => 1.5"};
        // Absent lines are stored as an empty array, so a reader of allLogs finds valid JSON.
        QTest::newRow("addInitFactorCheck without lines")
            << QStringList{}
            << "{\"message\":\"addInitFactorCheck\",\"checkId\":71,\"checkDescription\":\"d\","
               "\"factorCode\":\"f\",\"providerId\":4,\"situation\":0}"
            << true << QStringList{"addInitCheckFinalMessage"}
            << QStringList{"SELECT allLogs FROM StoreCheck WHERE id=71 => []"};
        // When a purchase was added is the server's stamp, the same on every device.
        QTest::newRow("addCheck keeps the stamp it carries")
            << QStringList{}
            << QString(check.arg(logs))
                   .replace("\"isPassed\":1,",
                            "\"isPassed\":1,\"addedDate\":\"2025-03-09T10:11:12.345\",")
            << true << QStringList{"changeProductCount", "addCheckApprove", "addCheckFinalMessage"}
            << QStringList{
                   "SELECT addedDate FROM StoreCheck WHERE id=70 => 2025-03-09T10:11:12.345"};
        // The same rule for a purchase of materials. The stamp lies two days after the fake
        // clock's date, so a time taken from the local clock would not pass.
        QTest::newRow("addInitFactorCheck keeps the stamp it carries")
            << QStringList{}
            << "{\"message\":\"addInitFactorCheck\",\"checkId\":71,\"checkDescription\":\"d\","
               "\"factorCode\":\"f\",\"providerId\":4,\"situation\":0,\"addedDate\":"
               "\"2025-03-09T10:11:12.345\"}"
            << true << QStringList{"addInitCheckFinalMessage"}
            << QStringList{
                   "SELECT addedDate FROM StoreCheck WHERE id=71 => 2025-03-09T10:11:12.345"};
        // As in deleteCheck, the counts are totals to set: milk goes from 10 to 4. The entry with
        // count "x" is skipped on its own, leaving flour at 1.5, and does not stop the other entry
        // or the deletion.
        QTest::newRow("deleteInitCheck skips a bad entry")
            << QStringList{storedCheck}
            << "{\"message\":\"deleteInitCheck\",\"checkId\":70,\"newCount\":[{\"productId\":30,"
               "\"count\":\"x\"},{\"productId\":31,\"count\":4}]}"
            << true
            << QStringList{"editDeleteInitCheck", "deleteInitCheckFinalMessage",
                           "approvedDeleteCheck"}
            << QStringList{"SELECT count FROM StoreInitProducts WHERE id=30 => 1.5",
                           "SELECT count FROM StoreInitProducts WHERE id=31 => 4",
                           "SELECT COUNT(*) FROM StoreCheck => 0"};
        // Without newCount the purchase is still deleted as far as the events tell, but
        // editDeleteInitCheck, which goes with changed material counts, is not raised.
        QTest::newRow("deleteInitCheck without newCount")
            << QStringList{storedCheck} << "{\"message\":\"deleteInitCheck\",\"checkId\":70}"
            << true << QStringList{"deleteInitCheckFinalMessage", "approvedDeleteCheck"}
            << QStringList{};
        // The product's newCount is a total, so 10 becomes 15 although changeType is "min". The
        // material counts are amounts used: flour 1.5 - 2.0 would be -0.5 and stops at 0, milk 10
        // - 2 gives 8. One amount is written 2.0 and the other 2, and both forms must be accepted.
        QTest::newRow("production lowers materials, not below 0; integer use accepted")
            << QStringList{}
            << "{\"message\":\"editStoreProductCountByFormula\",\"storeProductId\":1,"
               "\"newCount\":\"15\",\"changeType\":\"min\",\"initProducts\":[{\"productId\":30,"
               "\"count\":2.0},{\"productId\":31,\"count\":2}]}"
            << true << QStringList{"changeProductCount", "approvedEditInitProductCount"}
            << QStringList{"SELECT count FROM StoreInitProducts WHERE id=30 => 0",
                           "SELECT count FROM StoreInitProducts WHERE id=31 => 8",
                           "SELECT count FROM StoreProducts WHERE id=1 => 15"};
        // newCount is again the total, 20 and not 10 + 20. The prices 10000/8000 must be copied to
        // the past columns before 12000/9000 overwrite them, or the previous values are lost.
        QTest::newRow("stock raise keeps previous prices")
            << QStringList{}
            << "{\"message\":\"editStoreProductCount\",\"storeProductId\":1,\"newCount\":20,"
               "\"changeType\":\"add\",\"newSalePrice\":\"12000\",\"newProductionPrice\":\"9000\"}"
            << true
            << QStringList{"changeProductCount", "editStoreProductCount",
                           "approvedEditProductCount"}
            << QStringList{
                   "SELECT pastPrice || '/' || pastProductionPrice FROM StoreProducts WHERE "
                   "id=1 => 10000/8000",
                   "SELECT price || '/' || productionPrice FROM StoreProducts WHERE id=1 => "
                   "12000/9000",
                   "SELECT count FROM StoreProducts WHERE id=1 => 20"};
        // An unknown product does not fail the message. The two closing events are still raised,
        // but changeProductCount is left out because no stock changed, and no product is created.
        QTest::newRow("stock raise of a product not here")
            << QStringList{}
            << "{\"message\":\"editStoreProductCount\",\"storeProductId\":99,\"newCount\":20,"
               "\"changeType\":\"add\",\"newSalePrice\":\"1\",\"newProductionPrice\":\"1\"}"
            << true << QStringList{"editStoreProductCount", "approvedEditProductCount"}
            << QStringList{"SELECT COUNT(*) FROM StoreProducts => 2"};
        // With isExpense set, here as the text "1", one message has two effects: stock goes to 6
        // and an expense is stored under the expenseId it carries, with the amount from
        // expensePrice.
        QTest::newRow("write-off booked as expense stores the amount")
            << QStringList{}
            << "{\"message\":\"editStoreProductCount\",\"storeProductId\":1,\"newCount\":6,"
               "\"changeType\":\"min\",\"isExpense\":\"1\",\"expenseId\":55,\"expenseName\":\"e\","
               "\"expenseDate\":\"2025-03-07\",\"expensePrice\":\"5000\"}"
            << true
            << QStringList{"changeProductCount", "editStoreProductCount",
                           "approvedEditProductCount"}
            << QStringList{"SELECT price FROM Expenses WHERE id=55 => 5000",
                           "SELECT count FROM StoreProducts WHERE id=1 => 6"};
        // With isExpense 0 the expense fields may be absent; stock still changes and the Expenses
        // table stays empty.
        QTest::newRow("write-off without expense")
            << QStringList{}
            << "{\"message\":\"editStoreProductCount\",\"storeProductId\":1,\"newCount\":6,"
               "\"changeType\":\"min\",\"isExpense\":0}"
            << true
            << QStringList{"changeProductCount", "editStoreProductCount",
                           "approvedEditProductCount"}
            << QStringList{"SELECT COUNT(*) FROM Expenses => 0"};

        // The catalogue.
        QTest::newRow("updateStoreProduct price keeps the previous one, absent items stay")
            << QStringList{"UPDATE StoreProducts SET items = '{\"color\":\"red\"}' WHERE id = 1"}
            << "{\"message\":\"updateStoreProduct\",\"productId\":1,\"name\":\"\",\"category\":"
               "\"\","
               "\"off\":\"\",\"price\":12000,\"productionPrice\":\"\",\"serial\":\"\",\"unitName\":"
               "\"\","
               "\"productImage\":\"a.jpg\",\"expiredDate\":\"2025-03-07\"}"
            << true << QStringList{"updateStoreProduct", "approvedUpdateStoreProduct"}
            << QStringList{
                   "SELECT pastPrice || '/' || price FROM StoreProducts WHERE id=1 => "
                   "10000/12000",
                   "SELECT items FROM StoreProducts WHERE id=1 => {\"color\":\"red\"}",
                   "SELECT expired FROM StoreProducts WHERE id=1 => 2025-03-07",
                   "SELECT name FROM StoreProducts WHERE id=1 => product",
                   "SELECT substr(image, -5) FROM StoreProducts WHERE id=1 => a.jpg"};
        // An absent name differs from the empty one in the row above: empty text keeps the stored
        // value, while a missing key fails the message. The valid price of 12000 must then not be
        // applied either.
        QTest::newRow("updateStoreProduct missing name fails whole")
            << QStringList{}
            << "{\"message\":\"updateStoreProduct\",\"productId\":1,\"price\":12000}" << false
            << QStringList{} << QStringList{"SELECT price FROM StoreProducts WHERE id=1 => 10000"};
        // Count and price arrive as text and the production price as a number, and all three must
        // be stored as plain numbers. The items object is kept as compact JSON text.
        QTest::newRow("addStoreProduct")
            << QStringList{}
            << "{\"message\":\"addStoreProduct\",\"deviceId\":\"device-A\",\"productId\":9,"
               "\"name\":\"n\",\"count\":\"2.5\",\"price\":\"15000\",\"serial\":\"k\","
               "\"productionPrice\":12000,\"unitName\":\"u\",\"expiredDate\":\"\",\"off\":0,"
               "\"items\":{\"a\":1},\"category\":\"c\"}"
            << true << QStringList{"addNewStoreProduct", "approvedAddStoreProduct"}
            << QStringList{
                   "SELECT count || '/' || price || '/' || productionPrice FROM "
                   "StoreProducts WHERE id=9 => 2.5/15000/12000",
                   "SELECT items FROM StoreProducts WHERE id=9 => {\"a\":1}"};
        QTest::newRow("deleteStoreProduct")
            << QStringList{} << "{\"message\":\"deleteStoreProduct\",\"productId\":2}" << true
            << QStringList{"approvedDeleteStoreProduct"}
            << QStringList{"SELECT COUNT(*) FROM StoreProducts => 1"};
        // The ids may be text or numbers within one list; both "1" and 2 must be matched, which
        // empties the table.
        QTest::newRow("deleteMultipleStoreProducts")
            << QStringList{}
            << "{\"message\":\"deleteMultipleStoreProducts\",\"productIds\":[\"1\",2]}" << true
            << QStringList{"approvedDeleteMultipleStoreProducts"}
            << QStringList{"SELECT COUNT(*) FROM StoreProducts => 0"};
        // A message without productIds deletes nothing, yet counts as applied and still raises its
        // event. Reading the missing list as "all products" would show up as a count of 0.
        QTest::newRow("deleteMultipleStoreProducts refused")
            << QStringList{} << "{\"message\":\"deleteMultipleStoreProducts\",\"e\":null}" << true
            << QStringList{"approvedDeleteMultipleStoreProducts"}
            << QStringList{"SELECT COUNT(*) FROM StoreProducts => 2"};
        // Unlike updateStoreProduct, the bulk change does not move the replaced 5000 to pastPrice,
        // which is expected to read 0.
        QTest::newRow("bulkIncreasePrice")
            << QStringList{}
            << "{\"message\":\"bulkIncreasePrice\",\"updatedProducts\":[{\"id\":\"2\","
               "\"price\":\"21000\"}]}"
            << true << QStringList{"approvedBulkIncreasePrice"}
            << QStringList{
                   "SELECT price || '/' || pastPrice FROM StoreProducts WHERE id=2 => "
                   "21000/0"};
        // A price or count beyond what a shop stores (a wrapped overflow, 10^20) is logged as a
        // failed broadcast and never overwrites the good stored value.
        QTest::newRow("bulkIncreasePrice with a wrapped price not applied")
            << QStringList{}
            << "{\"message\":\"bulkIncreasePrice\",\"updatedProducts\":[{\"id\":\"1\","
               "\"price\":\"21000\"},{\"id\":2,\"price\":-9223372036854775808}]}"
            << false << QStringList{}
            << QStringList{"SELECT price FROM StoreProducts WHERE id=1 => 10000",
                           "SELECT price FROM StoreProducts WHERE id=2 => 5000"};
        // 1e20 lies above the largest 64-bit integer, about 9.2e18, so it cannot be converted to a
        // stored price and has to be refused before the conversion.
        QTest::newRow("bulkIncreasePrice with 10^20 not applied")
            << QStringList{}
            << "{\"message\":\"bulkIncreasePrice\",\"updatedProducts\":[{\"id\":2,"
               "\"price\":1e20}]}"
            << false << QStringList{}
            << QStringList{"SELECT price FROM StoreProducts WHERE id=2 => 5000"};
        // The limit holds for counts inside purchase lines too, and as with an unreadable count
        // the purchase row itself is not stored.
        QTest::newRow("addCheck with a count of 1e20 not applied")
            << QStringList{} << check.arg("[{\"productId\":1,\"count\":1e20}]") << false
            << QStringList{}
            << QStringList{"SELECT COUNT(*) FROM StoreCheck => 0",
                           "SELECT count FROM StoreProducts WHERE id=1 => 10"};
        // The serial is kept in the kID column.
        QTest::newRow("updateProductSerial")
            << QStringList{}
            << "{\"message\":\"updateProductSerial\",\"productId\":2,\"serial\":\"777\"}" << true
            << QStringList{"approvedUpdateProductSerial"}
            << QStringList{"SELECT kID FROM StoreProducts WHERE id=2 => 777"};

        // Customers, expenses, reminders.
        QTest::newRow("addNewStoreUser unchanged raises nothing")
            << QStringList{}
            << "{\"message\":\"addNewStoreUser\",\"id\":3,\"name\":\"Sara\",\"phone\":\"0912\","
               "\"address\":\"Tehran\"}"
            << true << QStringList{} << QStringList{};
        // The message is a full replacement for some fields only. The absent address is stored as
        // empty, so "Tehran" is gone, while credit 50000, number 41 and selected 0 are not part of
        // the message and must be kept.
        QTest::newRow("addNewStoreUser changed keeps credit, number and selection")
            << QStringList{}
            << "{\"message\":\"addNewStoreUser\",\"id\":3,\"name\":\"Sara\",\"phone\":\"0935\"}"
            << true << QStringList{"approvedAddNewStoreUser"}
            << QStringList{
                   "SELECT phone || '/' || address FROM StoreUsers WHERE id=3 => 0935/",
                   "SELECT lottery || '/' || seqId || '/' || selected FROM StoreUsers WHERE "
                   "id=3 => 50000/41/0"};
        // The number is the highest stored one plus one, 41 + 1 = 42, and a newly added customer
        // starts out selected.
        QTest::newRow("addNewStoreUser new gets next number")
            << QStringList{}
            << "{\"message\":\"addNewStoreUser\",\"id\":4,\"name\":\"Ali\",\"phone\":\"0936\"}"
            << true << QStringList{"approvedAddNewStoreUser"}
            << QStringList{"SELECT seqId || '/' || selected FROM StoreUsers WHERE id=4 => 42/1"};
        // The print sheet saved the customer by phone under an id of its own, then sent it.
        QTest::newRow("addNewStoreUser of a phone saved here takes that row over")
            << QStringList{"INSERT INTO StoreUsers (id, seqId, name, phone, address, selected, "
                           "lottery) VALUES (1760000000, 42, 'Ali', '0936', '', 1, 0)"}
            << "{\"message\":\"addNewStoreUser\",\"id\":4,\"name\":\"Ali R\",\"phone\":\"0936\"}"
            << true << QStringList{"approvedAddNewStoreUser"}
            << QStringList{"SELECT COUNT(*) FROM StoreUsers WHERE phone='0936' => 1",
                           "SELECT id || '/' || seqId || '/' || name FROM StoreUsers WHERE "
                           "phone='0936' => 4/42/Ali R"};
        // Absent fields are treated differently here: the missing address is cleared, but the
        // missing phone keeps 0912, giving "S//0912".
        QTest::newRow("editStoreUser")
            << QStringList{} << "{\"message\":\"editStoreUser\",\"userId\":3,\"name\":\"S\"}"
            << true << QStringList{"approvedUpdateStoreUser"}
            << QStringList{
                   "SELECT name || '/' || address || '/' || phone FROM StoreUsers WHERE "
                   "id=3 => S//0912"};
        // Without a userId there is no customer to change; the message is accepted and raises no
        // event.
        QTest::newRow("editStoreUser without id")
            << QStringList{} << "{\"message\":\"editStoreUser\",\"name\":\"S\"}" << true
            << QStringList{} << QStringList{};
        // The date comes as an array of year, month and day, with text and numbers mixed, and is
        // stored as zero-padded ISO text. The closing slash with nothing after it shows deviceCode
        // is an empty string, since NULL would make the joined value NULL.
        QTest::newRow("addNewExpense pads the date")
            << QStringList{}
            << "{\"message\":\"addNewExpense\",\"id\":5,\"name\":\"rent\",\"price\":900,"
               "\"date\":[\"2025\",3,7]}"
            << true << QStringList{"approvedAddNewExpense"}
            << QStringList{
                   "SELECT date || '/' || price || '/' || deviceCode FROM Expenses WHERE "
                   "id=5 => 2025-03-07/900/"};
        // 30 February does not exist, so the date must be checked as a calendar date and not just
        // part by part; the expense is refused as a whole.
        QTest::newRow("addNewExpense invalid day")
            << QStringList{}
            << "{\"message\":\"addNewExpense\",\"id\":5,\"name\":\"rent\",\"price\":900,"
               "\"date\":[2025,2,30]}"
            << false << QStringList{} << QStringList{"SELECT COUNT(*) FROM Expenses => 0"};
        QTest::newRow("deleteExpense")
            << QStringList{"INSERT INTO Expenses (id, name, date, price) VALUES (5,'a','b','1')"}
            << "{\"message\":\"deleteExpense\",\"expenseId\":5}" << true
            << QStringList{"approveDeleteExpense"}
            << QStringList{"SELECT COUNT(*) FROM Expenses => 0"};
        // Only the title is sent, and the absent description is overwritten with empty text
        // instead of being kept.
        QTest::newRow("reminders")
            << QStringList{"INSERT INTO Reminders VALUES (8,'t','d','2025-03-07','2025-03-01')"}
            << "{\"message\":\"updateReminder\",\"id\":8,\"title\":\"T\"}" << true
            << QStringList{"approvedUpdateReminder"}
            << QStringList{"SELECT title || '/' || description FROM Reminders WHERE id=8 => T/"};
        // Unlike editStoreUser without an id, this still raises its event. The stored reminder
        // must remain untouched, so the missing id may not match any row.
        QTest::newRow("updateReminder without id")
            << QStringList{"INSERT INTO Reminders VALUES (8,'t','d','2025-03-07','2025-03-01')"}
            << "{\"message\":\"updateReminder\",\"title\":\"T\"}" << true
            << QStringList{"approvedUpdateReminder"}
            << QStringList{"SELECT title FROM Reminders WHERE id=8 => t"};
        QTest::newRow("addNewReminder + deleteReminder")
            << QStringList{"INSERT INTO Reminders VALUES (8,'t','d','2025-03-07','2025-03-01')"}
            << "{\"message\":\"deleteReminder\",\"id\":8}" << true
            << QStringList{"approvedDeleteReminder"}
            << QStringList{"SELECT COUNT(*) FROM Reminders => 0"};
        // The discount is added to the credit, 50000 + 1000 = 51000, and the unknown customer 99
        // is passed over. The message has no date; lastClubDate is expected to be the fake clock's
        // day.
        QTest::newRow("updateWinnersLottery")
            << QStringList{}
            << "{\"message\":\"updateWinnersLottery\",\"details\":[{\"userId\":3,\"discount\":1000}"
               ","
               "{\"userId\":99,\"discount\":5}]}"
            << true << QStringList{"approvedUpdateWinnersLottery"}
            << QStringList{"SELECT lottery FROM StoreUsers WHERE id=3 => 51000",
                           "SELECT lastClubDate FROM Users => 2025-03-07"};

        // The store profile.
        QTest::newRow("editStoreProfile without position keeps it")
            << QStringList{}
            << "{\"message\":\"editStoreProfile\",\"storeName\":\"New\",\"city\":\"Shiraz\"}"
            << true << QStringList{"approvedUpdateStoreProfile"}
            << QStringList{"SELECT name || '/' || city FROM Users => New/Shiraz",
                           "SELECT latitude || '/' || longitude FROM Users => 35.1/51.2"};
        // The longitude arrives under the key "lan", as text, while the latitude is a number. The
        // absent city keeps its stored value, just as an absent position does in the row above.
        QTest::newRow("editStoreProfile with position")
            << QStringList{} << "{\"message\":\"editStoreProfile\",\"lat\":35.7,\"lan\":\"51.4\"}"
            << true << QStringList{"approvedUpdateStoreProfile"}
            << QStringList{
                   "SELECT latitude || '/' || longitude || '/' || city FROM Users => 35.7/51.4/تهران"};

        // Staff.
        QTest::newRow("staff add")
            << QStringList{}
            << "{\"message\":\"storeEmployeeActionBroadcast\",\"action\":\"add\",\"payload\":{},"
               "\"result\":{\"check\":true,\"employee\":{\"id\":6,\"name\":\"Reza\"}}}"
            << true << QStringList{"storeEmployeeActionBroadcast"}
            << QStringList{"SELECT name FROM StoreEmployees WHERE id=6 => Reza"};
        // The outcome is read from result.check: with false, the employee in the message must be
        // ignored even though it is complete, and no event is raised.
        QTest::newRow("staff refused")
            << QStringList{}
            << "{\"message\":\"storeEmployeeActionBroadcast\",\"action\":\"add\",\"payload\":{},"
               "\"result\":{\"check\":false,\"employee\":{\"id\":6,\"name\":\"Reza\"}}}"
            << true << QStringList{} << QStringList{"SELECT COUNT(*) FROM StoreEmployees => 0"};
    }

    // Called once for each row of kinds_data(), with init() and cleanup() around every call.
    void kinds() { bfix::checkKindRow(); }

    // The live product holder needs to know which product got which barcode.
    void serialEventNamesProductAndSerial() {
        // The id is sent as text to check that the event carries a usable product id whichever
        // form arrived.
        const bfix::Applied applied = bfix::apply(bfix::json(
            "{\"message\":\"updateProductSerial\",\"productId\":\"2\",\"serial\":\"777\"}"));
        QVERIFY2(applied.ok, qPrintable(applied.error));
        const QVariantMap payload = applied.payload(QStringLiteral("approvedUpdateProductSerial"));
        QCOMPARE(payload.value(QStringLiteral("productId")).toLongLong(), 2);
        QCOMPARE(payload.value(QStringLiteral("serial")).toString(), QStringLiteral("777"));
    }

    // The account held in memory follows the stored profile; a failed profile write leaves it.
    void profileRefreshesSignedInAccount() {
        // The account in memory starts out different from the stored profile and has no position,
        // so each value compared below must have been brought in by the broadcast.
        userModel old;
        old.id = 7;
        old.name = QStringLiteral("Old");
        constants::setUser(old);
        bfix::Applied applied = bfix::apply(
            bfix::json("{\"message\":\"editStoreProfile\",\"storeName\":\"New\",\"lat\":35.7}"));
        QVERIFY2(applied.ok, qPrintable(applied.error));
        QVERIFY(constants::hasUser());
        // The account's fields are optional; value_or() turns a missing one into empty text, so
        // the comparison fails with a readable message instead of reading an empty optional.
        QCOMPARE(constants::user().name.value_or(QString()), QStringLiteral("New"));
        QCOMPARE(constants::user().latitude.value_or(QString()), QStringLiteral("35.7"));
        // The broadcast has no longitude and the old account had none, so 51.2 can only come from
        // the stored row. This shows that the account is refreshed from the whole stored profile,
        // not just from the fields sent.
        QCOMPARE(constants::user().longitude.value_or(QString()), QStringLiteral("51.2"));

        // An array is not a valid store name, so the message fails although its city is fine. This
        // step builds on the first: memory must still hold "New", and the stored city must not
        // have become Yazd, which rules out a partial write.
        applied = bfix::apply(
            bfix::json("{\"message\":\"editStoreProfile\",\"storeName\":[1],\"city\":\"Yazd\"}"));
        QVERIFY(!applied.ok);
        QCOMPARE(constants::user().name.value_or(QString()), QStringLiteral("New"));
        QCOMPARE(bfix::value("SELECT city FROM Users"), QStringLiteral("تهران"));
    }
};

// Generates a main() with a QCoreApplication, so the tests need no display. The .moc include below
// is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(BroadcastsStockCatalogueTest)
#include "broadcasts_stock_catalogue_test.moc"
