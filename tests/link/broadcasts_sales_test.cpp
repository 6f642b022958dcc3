/*
 * Feeds server broadcasts, as JSON text, into a freshly opened SQLite database and compares the
 * rows left behind, the success flag and the raised events with what each case expects. The large
 * table runs through one shared check; the slots after it cover what a row cannot express, such as
 * event payloads, a broadcast applied twice, several broadcasts in sequence or a second database.
 * The receiver acts as device-A: a counter sale under device-B is stored as well but raises no
 * approval. Stock of 10 and 4 and a clock standing at 09:05:03 on 2025-03-07 are set up again for
 * every case, so expected numbers can be worked out from those.
 */
#include <QtTest>

#include "db/db.h"
#include "link/broadcast_reading.h"
#include "platform/clock.h"
#include "platform/notification_service.h"
#include "server/broadcast_answers.h"
#include "services/sync_service.h"
#include "support/broadcast_fixture.h"

#include <QJsonDocument>
#include <QJsonObject>

// Broadcasts of sales, table orders, queue numbers and payments: each row seeds the database,
// applies one broadcast and checks rows ("SQL => expected text") and the events raised.
class BroadcastsSalesTest : public QObject {
    Q_OBJECT
    FakeClock _clock{QDateTime(QDate(2025, 3, 7), QTime(9, 5, 3))};

private slots:
    // Qt Test calls this before each data row as well as before each plain slot, so nothing one
    // row writes or renames can reach the next. If a check fails here, the row's own body is not
    // run.
    void init() {
        QVERIFY(bfix::openFresh(QStringLiteral("broadcasts_sales")));
        DB::instance().setClock(&_clock);
        // Product 1 starts with 10 in stock and the fixture's default price, which the checkout
        // rows show to be 10000 (two pieces total 20000). Product 2 starts with 4 at 5000.
        // Changing any of these shifts expected stock and totals throughout the table.
        QVERIFY(bfix::seedProduct(1, 10));
        QVERIFY(bfix::seedProduct(2, 4, 5000));
    }
    // Runs after a failed row too. The database object is shared by the whole process while the
    // clock is a member of this test, so the pointer is withdrawn before the clock can go away.
    void cleanup() { DB::instance().setClock(nullptr); }

    // Each row streams five values in the order the columns are declared: setup SQL, the
    // broadcast, whether applying it succeeds, the events, and the checks. Setup statements depend
    // on their order, since some rows insert an order and then rename its table. An empty event
    // list is an expectation as well: nothing may be raised.
    void kinds_data() {
        bfix::addKindColumns();

        // Numbers arrive in mixed forms on purpose: seqId, turn and one stock count are text, the
        // other count is a fraction. The second line has no count and so adds nothing to the
        // total. The stock entries carry the new totals of the products, not differences, so
        // applying them sets the stock whatever it was before.
        const QString sale =
            "{\"message\":\"addMainOrder\",\"deviceId\":\"device-A\",\"invoiceId\":501,\"off\":0,"
            "\"phone\":\"0912\",\"debt\":10000,\"hasDebt\":true,\"seqId\":\"3\",\"turn\":\"7\","
            "\"deviceCode\":\"D1\",\"sendFactor\":true,"
            "\"allOrders\":[{\"basePrice\":12000,\"count\":2},{\"basePrice\":5000}],"
            "\"allNewProductCount\":[{\"productId\":1,\"count\":\"8\"},{\"productId\":2,\"count\":"
            "3.5}]}";
        // 12000 x 2 gives the final price 24000, and the 10000 given as debt leaves 14000 in
        // remindPrice. Stock becomes 8 and 3.5 with one changeProductCount for each product,
        // before the approval. The turn counter follows the sale from 2 up to 7, so a number drawn
        // here next does not repeat one already given out. Without a pay id, paymentItems is
        // stored as an empty object.
        QTest::newRow("addMainOrder stores sale, sets stock")
            << QStringList{"INSERT INTO Settings (id, currentTurn) VALUES (1, 2)"} << sale << true
            << QStringList{"changeProductCount", "changeProductCount",
                           "approvedAddMainProductSales"}
            << QStringList{"SELECT finalPrice FROM StoreMainInvoices WHERE id=501 => 24000",
                           "SELECT remindPrice FROM StoreMainInvoices WHERE id=501 => 14000",
                           "SELECT turn FROM StoreMainInvoices WHERE id=501 => 7",
                           "SELECT seqId FROM StoreMainInvoices WHERE id=501 => 3",
                           "SELECT isRegistered FROM StoreMainInvoices WHERE id=501 => 1",
                           "SELECT paymentItems FROM StoreMainInvoices WHERE id=501 => {}",
                           "SELECT count FROM StoreProducts WHERE id=1 => 8",
                           "SELECT count FROM StoreProducts WHERE id=2 => 3.5",
                           "SELECT currentTurn FROM Settings => 7"};
        // The club discount the sale took is spent from its customer's credit, so the counter
        // does not offer it again; another customer's credit stays.
        QTest::newRow("addMainOrder spends the club discount it took")
            << QStringList{"INSERT INTO StoreUsers (id, seqId, name, phone, lottery) VALUES "
                           "(3, 1, 'Sara', '0912', 1500), (4, 2, 'Ali', '0935', 1500)"}
            << QString(sale).replace("\"off\":0,", "\"off\":0,\"clubOff\":1000,") << true
            << QStringList{"changeProductCount", "changeProductCount",
                           "approvedAddMainProductSales"}
            << QStringList{"SELECT clubOff FROM StoreMainInvoices WHERE id=501 => 1000",
                           "SELECT lottery FROM StoreUsers WHERE id=3 => 500",
                           "SELECT lottery FROM StoreUsers WHERE id=4 => 1500"};
        // The selling device's counter keeps a new phone as a customer; every other device
        // keeps it too, named as the sale names it, or its debtors' lists would miss them. A
        // customer already stored keeps their row and name.
        QTest::newRow("addMainOrder of a new phone keeps its customer")
            << QStringList{}
            << QString(sale)
                   .replace("device-A", "device-B")
                   .replace("\"off\":0,", "\"off\":0,\"userName\":\"Sara\",")
            << true << QStringList{"changeProductCount", "changeProductCount"}
            << QStringList{"SELECT COUNT(*) FROM StoreUsers WHERE phone='0912' => 1",
                           "SELECT name FROM StoreUsers WHERE phone='0912' => Sara"};
        // The stored customer is matched by phone alone: the sale says Sara, the row says Ali, and
        // Ali stays. A second row or a renamed customer would both show up in these two checks.
        QTest::newRow("addMainOrder of a stored customer adds none")
            << QStringList{"INSERT INTO StoreUsers (id, seqId, name, phone, lottery) VALUES "
                           "(3, 1, 'Ali', '0912', 0)"}
            << QString(sale).replace("device-A", "device-B").replace(
                   "\"off\":0,", "\"off\":0,\"userName\":\"Sara\",")
            << true << QStringList{"changeProductCount", "changeProductCount"}
            << QStringList{"SELECT COUNT(*) FROM StoreUsers => 1",
                           "SELECT name FROM StoreUsers WHERE id=3 => Ali"};
        // The sale and the stock are taken over exactly as for an own sale. The approval is left
        // out because it answers the device that sent the sale.
        QTest::newRow("addMainOrder other device: no approval")
            << QStringList{} << QString(sale).replace("device-A", "device-B") << true
            << QStringList{"changeProductCount", "changeProductCount"}
            << QStringList{"SELECT COUNT(*) FROM StoreMainInvoices => 1"};
        // Missing date and time come from the clock, and a turn that is not a number is replaced
        // by one drawn here, which is 1 as no counter is stored yet. The lines come as JSON text
        // inside the JSON and are stored as plain JSON, not as a quoted string. An empty phone is
        // accepted. With no hasDebt, remindPrice is 0 even though the lines total 100.
        QTest::newRow("addMainOrder without date/time/turn falls back")
            << QStringList{}
            << "{\"message\":\"addMainOrder\",\"invoiceId\":9,\"off\":0,\"phone\":\"\",\"debt\":0,"
               "\"allOrders\":\"[{\\\"basePrice\\\":100,\\\"count\\\":1}]\",\"allNewProductCount\":"
               "[],"
               "\"turn\":\"abc\"}"
            << true << QStringList{}
            << QStringList{"SELECT date FROM StoreMainInvoices WHERE id=9 => 2025-03-07",
                           "SELECT time FROM StoreMainInvoices WHERE id=9 => 09:05:03",
                           "SELECT turn FROM StoreMainInvoices WHERE id=9 => 1",
                           "SELECT remindPrice FROM StoreMainInvoices WHERE id=9 => 0",
                           "SELECT allOrders FROM StoreMainInvoices WHERE id=9 => "
                           "[{\"basePrice\":100,\"count\":1}]"};
        // Weighed lines add up as decimals do: three times 0.7 kg at 1 toman is 2.1, not the
        // 2.0999999999999996 of a sum of reals.
        QTest::newRow("addMainOrder sums weighed lines exactly")
            << QStringList{}
            << "{\"message\":\"addMainOrder\",\"invoiceId\":10,\"off\":0,\"phone\":\"\",\"debt\":1,"
               "\"hasDebt\":true,\"allOrders\":[{\"basePrice\":1,\"count\":0.7},{\"basePrice\":1,"
               "\"count\":0.7},{\"basePrice\":1,\"count\":0.7}],\"allNewProductCount\":[]}"
            << true << QStringList{}
            << QStringList{"SELECT finalPrice FROM StoreMainInvoices WHERE id=10 => 2.1",
                           "SELECT remindPrice FROM StoreMainInvoices WHERE id=10 => 1.1",
                           // The lines themselves are kept as they came.
                           "SELECT allOrders FROM StoreMainInvoices WHERE id=10 => "
                           "[{\"basePrice\":1,\"count\":0.7},{\"basePrice\":1,\"count\":0.7},"
                           "{\"basePrice\":1,\"count\":0.7}]"};
        // Yesterday this device gave out up to 40; another device's numbers of today's cycle
        // move it into that cycle, so its own next number follows them instead of repeating 1.
        const QString yesterday40 =
            "INSERT INTO Settings (id, currentTurn, lastTurnResetDate) VALUES (1, 40, "
            "'2025-03-06')";
        // The counter goes from 40 down to 2, which is right only because the sale belongs to a
        // later cycle than the stored one. Count and cycle date have to move together: with the
        // old date kept, the next draw here would look like the first of a new day and give out 1
        // again.
        QTest::newRow("addMainOrder of the new cycle carries its cycle date")
            << QStringList{yesterday40}
            << "{\"message\":\"addMainOrder\",\"invoiceId\":12,\"off\":0,\"phone\":\"\","
               "\"debt\":0,\"allOrders\":[],\"allNewProductCount\":[],\"turn\":2,"
               "\"date\":\"2025-03-07\",\"time\":\"08:40\"}"
            << true << QStringList{}
            << QStringList{"SELECT currentTurn FROM Settings => 2",
                           "SELECT lastTurnResetDate FROM Settings => 2025-03-07"};
        // Here the sale belongs to the stored cycle, so the count rises from 40 to 41 and the date
        // stays. Moving the date on because the clock already says the 7th would mark today's
        // cycle as begun at 41.
        QTest::newRow("addMainOrder of yesterday's cycle leaves the cycle date")
            << QStringList{yesterday40}
            << "{\"message\":\"addMainOrder\",\"invoiceId\":13,\"off\":0,\"phone\":\"\","
               "\"debt\":0,\"allOrders\":[],\"allNewProductCount\":[],\"turn\":41,"
               "\"date\":\"2025-03-06\",\"time\":\"22:10\"}"
            << true << QStringList{}
            << QStringList{"SELECT currentTurn FROM Settings => 41",
                           "SELECT lastTurnResetDate FROM Settings => 2025-03-06"};
        // A table order carries no date or time, so its cycle is the one the clock falls in,
        // today's. Turn 3 then replaces 40 just as a sale's turn does. The line has no addCount,
        // yet changeProductCount is raised for its product.
        QTest::newRow("addOrder of the new cycle carries its cycle date")
            << QStringList{yesterday40}
            << "{\"message\":\"addOrder\",\"invoiceId\":44,\"sender\":\"w\",\"turn\":3,"
               "\"orders\":[{\"productId\":2,\"count\":1}]}"
            << true << QStringList{"changeProductCount", "addSomeOrder"}
            << QStringList{"SELECT currentTurn FROM Settings => 3",
                           "SELECT lastTurnResetDate FROM Settings => 2025-03-07"};
        // With check set to false the broadcast is a refusal: it counts as applied, since there is
        // nothing to try again, but leaves no sale. None of the sale's fields are needed in that
        // case.
        QTest::newRow("addMainOrder rejected")
            << QStringList{}
            << "{\"message\":\"addMainOrder\",\"check\":false,\"newMessage\":\"no\"}" << true
            << QStringList{"wrongAddMainProductSales"}
            << QStringList{"SELECT COUNT(*) FROM StoreMainInvoices => 0"};
        // The first item is valid and would set product 1 to 2, the second cannot be read as a
        // number. Both the stock and the sale must return to what they were, and no
        // changeProductCount may be raised for the item that had gone through.
        QTest::newRow("addMainOrder bad stock item rolls back")
            << QStringList{}
            << "{\"message\":\"addMainOrder\",\"invoiceId\":9,\"off\":0,\"phone\":\"\",\"debt\":0,"
               "\"allOrders\":[],\"allNewProductCount\":[{\"productId\":1,\"count\":\"2\"},"
               "{\"productId\":2,\"count\":\"x\"}]}"
            << false << QStringList{}
            << QStringList{"SELECT count FROM StoreProducts WHERE id=1 => 10",
                           "SELECT COUNT(*) FROM StoreMainInvoices => 0"};
        // A phone that is absent is an error, unlike the empty phone of the rows above, which
        // stands for a sale without a customer.
        QTest::newRow("addMainOrder missing phone fails")
            << QStringList{}
            << "{\"message\":\"addMainOrder\",\"invoiceId\":9,\"off\":0,\"debt\":0,"
               "\"allOrders\":[],\"allNewProductCount\":[]}"
            << false << QStringList{} << QStringList{"SELECT COUNT(*) FROM StoreMainInvoices => 0"};

        // The answer of a counter sale that was stored offline while it waited: the kept row
        // (same pay id, sequence and device) takes the server's id; no second row.
        const QString offlineCopy =
            "INSERT INTO StoreMainInvoices (id, seqId, turn, off, phone, paymentItems, date, time, "
            "allOrders, debt, hasDebt, finalPrice, remindPrice, isRegistered, deviceCode) VALUES "
            "(1709795103000000, '3', 4, 0, '', 'ABC-123456-1', '2024-03-07', '09:05:03', '[]', 0, "
            "0, 24000, 0, 0, 'D1')";
        // The pay id is what ties an answer to the copy stored offline, where it is kept in
        // paymentItems. The rest of the broadcast is the same as the plain sale, so the rows below
        // differ from the first one by this key alone.
        const QString lateSale = QString(sale).replace(
            "\"sendFactor\":true,", "\"sendFactor\":true,\"payId\":\"ABC-123456-1\",");
        // The row's id changes from the local 1709795103000000 to 501 and isRegistered becomes 1.
        // Turn 4 and time 09:05:03 stay as they were when the sale was made, although the answer
        // says turn 7. Stock is still set to the server's count of 8, because other sales may be
        // included in it.
        QTest::newRow("addMainOrder late answer registers the offline copy")
            << QStringList{offlineCopy} << lateSale << true
            << QStringList{"changeProductCount", "changeProductCount",
                           "approvedAddMainProductSales"}
            << QStringList{"SELECT COUNT(*) FROM StoreMainInvoices => 1",
                           "SELECT isRegistered || '/' || turn || '/' || time FROM "
                           "StoreMainInvoices WHERE id=501 => 1/4/09:05:03",
                           "SELECT count FROM StoreProducts WHERE id=1 => 8"};
        // The same pay id and sequence under device code D9 belong to another till's sale.
        // Matching without the device code would register that foreign row and lose this sale, so
        // a second row is inserted and the D9 row stays unregistered.
        QTest::newRow("addMainOrder late answer of another device's copy inserts")
            << QStringList{QString(offlineCopy).replace("'D1')", "'D9')")} << lateSale << true
            << QStringList{"changeProductCount", "changeProductCount",
                           "approvedAddMainProductSales"}
            << QStringList{"SELECT COUNT(*) FROM StoreMainInvoices => 2",
                           "SELECT COUNT(*) FROM StoreMainInvoices WHERE isRegistered = 0 => 1"};
        // Id 501 is already stored and registered, so the repeat leaves turn, total and stock
        // alone: product 1 stays at 10 and is not set to 8. The approval is still raised, so a
        // sender waiting for its answer gets one.
        QTest::newRow("addMainOrder already registered changes nothing")
            << QStringList{"INSERT INTO StoreMainInvoices (id, seqId, turn, off, phone, "
                           "paymentItems, date, time, allOrders, debt, hasDebt, finalPrice, "
                           "remindPrice, isRegistered, deviceCode) VALUES (501, '3', 4, 0, '', "
                           "'{}', '2024-03-07', '09:05:03', '[]', 0, 0, 24000, 0, 1, 'D1')"}
            << lateSale << true << QStringList{"approvedAddMainProductSales"}
            << QStringList{"SELECT COUNT(*) FROM StoreMainInvoices => 1",
                           "SELECT turn || '/' || finalPrice FROM StoreMainInvoices => 4/24000",
                           "SELECT count FROM StoreProducts WHERE id=1 => 10"};
        QTest::newRow("addMainOrder refusal names its sale")
            << QStringList{}
            << "{\"message\":\"addMainOrder\",\"check\":false,\"newMessage\":\"no\","
               "\"payId\":\"P-1\"}"
            << true << QStringList{"wrongAddMainProductSales"}
            << QStringList{"SELECT COUNT(*) FROM StoreMainInvoices => 0"};

        // The counter goes to 0, not 1, as it holds the last number given out; the next draw is
        // then 1.
        QTest::newRow("resetTurn")
            << QStringList{"INSERT INTO Settings (id, currentTurn) VALUES (1, 12)"}
            << "{\"message\":\"resetTurn\"}" << true << QStringList{"turnReset"}
            << QStringList{"SELECT currentTurn FROM Settings => 0"};
        // Spaces around the time are cut off before it is stored. No Settings row is seeded here,
        // so the handler has to create one and cannot rely on an update finding it.
        QTest::newRow("updateTurnResetTime")
            << QStringList{} << "{\"message\":\"updateTurnResetTime\",\"resetTime\":\" 06:30 \"}"
            << true << QStringList{"turnResetTimeUpdated"}
            << QStringList{"SELECT turnResetTime FROM Settings => 06:30"};
        // A missing time is passed over: the broadcast succeeds and no event is raised, so
        // listeners are not told of a change that did not happen.
        QTest::newRow("updateTurnResetTime without time")
            << QStringList{} << "{\"message\":\"updateTurnResetTime\"}" << true << QStringList{}
            << QStringList{};

        // Both ids come as text and the lines as an object with named keys. The product name holds
        // a quote and a time with a colon, characters that would break SQL put together from text
        // or a loose rewriting of the JSON. Stock is lowered by addCount, the part added by this
        // broadcast, and not by count.
        const QString order =
            "{\"message\":\"addOrder\",\"deviceId\":\"device-A\",\"invoiceId\":\"40\","
            "\"sender\":\"waiter\",\"storeId\":\"7\",\"tableNumber\":3,\"number\":\"Ali\","
            "\"orders\":{\"a\":{\"productId\":1,\"count\":2,\"addCount\":2,\"name\":\"Joe's "
            "12:30\"}}}";
        // Without a turn in the broadcast the order draws one here, 1 on an empty counter. It
        // starts unapproved, and stock goes from 10 to 8 by its addCount of 2. The last event is
        // present because the broadcast names this device.
        QTest::newRow("addOrder new order lowers stock, draws a turn")
            << QStringList{} << order << true
            << QStringList{"changeProductCount", "addSomeOrder", "approveAddNewWaitingInvoice"}
            << QStringList{"SELECT tableNumber FROM WaitingInvoices WHERE id=40 => 3",
                           "SELECT turn FROM WaitingInvoices WHERE id=40 => 1",
                           "SELECT approved FROM WaitingInvoices WHERE id=40 => 0",
                           "SELECT count FROM StoreProducts WHERE id=1 => 8"};
        // The order is already stored, so its turn 4, table 5 and approval survive, although the
        // broadcast says table 3. The counter stays at 9; drawing again would skip a number for
        // each change to an order. Stock still drops by addCount, since the added pieces are new.
        // The INSERT has no column list, so it depends on the column order of the table: the
        // fourth value is the table, the fifth the lines, the sixth the approval and the eighth
        // the turn.
        QTest::newRow("addOrder existing order keeps turn, draws none")
            << QStringList{"INSERT INTO WaitingInvoices VALUES (40,'w','n','5','{}',1,'',4)",
                           "INSERT INTO Settings (id, currentTurn, lastTurnResetDate) VALUES (1, "
                           "9, "
                           "'2025-03-07')"}
            << order << true
            << QStringList{"changeProductCount", "addSomeOrder", "approveAddNewWaitingInvoice"}
            << QStringList{"SELECT turn FROM WaitingInvoices WHERE id=40 => 4",
                           "SELECT approved FROM WaitingInvoices WHERE id=40 => 1",
                           "SELECT tableNumber FROM WaitingInvoices WHERE id=40 => 5",
                           "SELECT currentTurn FROM Settings => 9",
                           "SELECT count FROM StoreProducts WHERE id=1 => 8"};
        // The sender is the text "7" and the store id the number 7, so the two must be compared by
        // value and not by type. The broadcast still counts as applied.
        QTest::newRow("addOrder from the store itself is ignored")
            << QStringList{}
            << "{\"message\":\"addOrder\",\"invoiceId\":41,\"sender\":\"7\",\"storeId\":7}" << true
            << QStringList{} << QStringList{"SELECT COUNT(*) FROM WaitingInvoices => 0"};
        // The list becomes an object whose keys are the positions, here "0", which gives both
        // forms of order the same shape in the table. Keys come out sorted, so count stands before
        // productId. The line has no addCount, so product 2 stays at 4 even though its change
        // event is raised.
        QTest::newRow("addOrder list lines stored by position")
            << QStringList{}
            << "{\"message\":\"addOrder\",\"invoiceId\":42,\"sender\":\"w\",\"turn\":5,"
               "\"orders\":[{\"productId\":2,\"count\":1}]}"
            << true << QStringList{"changeProductCount", "addSomeOrder"}
            << QStringList{
                   "SELECT allOrders FROM WaitingInvoices WHERE id=42 => "
                   "{\"0\":{\"count\":1,\"productId\":2}}",
                   "SELECT turn FROM WaitingInvoices WHERE id=42 => 5",
                   "SELECT count FROM StoreProducts WHERE id=2 => 4"};

        // The placeholder sits inside a JSON string, so whatever replaces it must already be
        // escaped for JSON. That is why the quotes of the cut-off text below carry a backslash of
        // their own.
        const QString textOrder =
            "{\"message\":\"addOrder\",\"invoiceId\":43,\"sender\":\"w\",\"turn\":5,"
            "\"orders\":\"%1\"}";
        // None of these texts is a set of lines: nothing, null, a bare number and a list that
        // stops halfway. Null and the number are valid JSON, so checking that the text parses is
        // not enough; the result has to be an object or a list.
        for (const auto& [name, text] :
             {std::pair{"empty", ""}, std::pair{"null", "null"}, std::pair{"a number", "-0"},
              std::pair{"cut off", "[{\\\"productId\\\":1,"}}) {
            // The broadcast must fail rather than store an order without lines, because that order
            // could later be neither checked out nor given back to stock. An empty object, by
            // contrast, is accepted, as the notification test shows.
            QTest::addRow("addOrder lines text %s refused", name)
                << QStringList{} << textOrder.arg(QString::fromUtf8(text)) << false << QStringList{}
                << QStringList{"SELECT COUNT(*) FROM WaitingInvoices => 0",
                               "SELECT count FROM StoreProducts WHERE id=1 => 10"};
        }
        // Keys without quotes are not strict JSON, yet they are read well enough to lower product
        // 1 from 10 to 8. The text itself goes into the table unchanged, so everything that reads
        // stored orders must accept this form too.
        QTest::newRow("addOrder relaxed lines text kept as sent, stock follows")
            << QStringList{} << textOrder.arg("{a: {productId: 1, addCount: 2}}") << true
            << QStringList{"changeProductCount", "addSomeOrder"}
            << QStringList{
                   "SELECT allOrders FROM WaitingInvoices WHERE id=43 => "
                   "{a: {productId: 1, addCount: 2}}",
                   "SELECT count FROM StoreProducts WHERE id=1 => 8"};

        // Approval touches the flag alone: no stock event is expected, since the pieces were taken
        // when the order was placed.
        QTest::newRow("approveOrder")
            << QStringList{"INSERT INTO WaitingInvoices VALUES (40,'w','n','5','{}',0,'',4)"}
            << "{\"message\":\"approveOrder\",\"invoiceId\":40}" << true
            << QStringList{"approveInvoice"}
            << QStringList{"SELECT approved FROM WaitingInvoices WHERE id=40 => 1"};
        // The whole count goes back, 10 + 3 = 13, as deleting undoes everything the order took and
        // not just its last addition. The doubled quote is SQL escaping, so the stored name is
        // Joe's. The lines must be read before the row is deleted, as they are the one source of
        // what to give back.
        QTest::newRow("deleteOrder gives stock back (quote and time in the text)")
            << QStringList{"INSERT INTO WaitingInvoices VALUES (12,'w','n','5','{\"a\":{\"productId\":"
                           "1,\"count\":3,\"name\":\"Joe''s at 12:30\"}}',0,'',4)"}
            << "{\"message\":\"deleteOrder\",\"invoiceId\":\"12\"}" << true
            << QStringList{"changeProductCount", "removeInvoice"}
            << QStringList{"SELECT count FROM StoreProducts WHERE id=1 => 13",
                           "SELECT COUNT(*) FROM WaitingInvoices => 0"};
        // An order kept in the form without quoted keys gives its stock back as well: 4 + 1 = 5.
        QTest::newRow("deleteOrder relaxed lines")
            << QStringList{"INSERT INTO WaitingInvoices VALUES (12,'w','n','5','{a: {productId: 2, "
                           "count: 1}}',0,'',4)"}
            << "{\"message\":\"deleteOrder\",\"invoiceId\":12}" << true
            << QStringList{"changeProductCount", "removeInvoice"}
            << QStringList{"SELECT count FROM StoreProducts WHERE id=2 => 5"};
        // An id that is not a number reads as 0, which names no order. The broadcast passes
        // without any event, not even removeInvoice.
        QTest::newRow("deleteOrder id 0 does nothing")
            << QStringList{} << "{\"message\":\"deleteOrder\",\"invoiceId\":\"abc\"}" << true
            << QStringList{} << QStringList{};
        // A real id that is not stored still raises removeInvoice, so a view showing the order can
        // drop it. There are no lines here to give back, hence no stock event.
        QTest::newRow("deleteOrder not stored still raises")
            << QStringList{} << "{\"message\":\"deleteOrder\",\"invoiceId\":77}" << true
            << QStringList{"removeInvoice"} << QStringList{};

        // This checkout carries no lines of its own, so the sale has to be built from the stored
        // order and the catalogue. The rows below change what those two hold.
        const QString checkout =
            "{\"message\":\"addOrderToInvoices\",\"deviceId\":\"device-A\",\"newInvoiceId\":900,"
            "\"invoiceId\":12,\"phone\":\"0912\",\"userDbId\":3,\"newUserPhone\":\"0912\","
            "\"newInvoiceOff\":0,\"debt\":0,\"sendFactor\":false}";
        // Product 99 is not in the catalogue, so its line is left out and the sale is 2 x 10000 =
        // 20000. Turn 6 comes from the order. Stock stays at 10 with no change event: the pieces
        // were taken when the order was placed, and taking them again here would count them twice.
        QTest::newRow("addOrderToInvoices drops a deleted product")
            << QStringList{"INSERT INTO WaitingInvoices VALUES (12,'w','n','5','{\"a\":{\"productId\":"
                           "1,\"count\":2},\"b\":{\"productId\":99,\"count\":1}}',1,'',6)"}
            << checkout << true << QStringList{"removeInvoice", "approvedAddMainProductSales"}
            << QStringList{"SELECT finalPrice FROM StoreMainInvoices WHERE id=900 => 20000",
                           "SELECT turn FROM StoreMainInvoices WHERE id=900 => 6",
                           "SELECT COUNT(*) FROM WaitingInvoices => 0",
                           "SELECT count FROM StoreProducts WHERE id=1 => 10"};
        // The checkout raised one line and deleted another: the sale keeps the lines sold, and
        // the stock moves by sold minus what the order had reserved.
        QTest::newRow("addOrderToInvoices stores the sold lines")
            << QStringList{"INSERT INTO WaitingInvoices VALUES (12,'w','n','5','{\"0\":{\"productId\":"
                           "1,\"count\":2.0},\"1\":{\"productId\":2,\"count\":1.0}}',1,'',6)"}
            << "{\"message\":\"addOrderToInvoices\",\"deviceId\":\"device-A\",\"newInvoiceId\":900,"
               "\"invoiceId\":12,\"phone\":\"0912\",\"userDbId\":3,\"newUserPhone\":\"0912\","
               "\"newInvoiceOff\":0,\"debt\":0,\"sendFactor\":false,\"allOrders\":[{\"count\":3.0,"
               "\"name\":\"x\",\"productId\":1,\"basePrice\":9000,\"off\":0,\"productionPrice\":1}]}"
            << true
            << QStringList{"changeProductCount", "changeProductCount", "removeInvoice",
                           "approvedAddMainProductSales"}
            << QStringList{"SELECT finalPrice FROM StoreMainInvoices WHERE id=900 => 27000",
                           "SELECT json_extract(allOrders, '$[0].count') FROM StoreMainInvoices "
                           "WHERE id=900 => 3",
                           "SELECT json_array_length(allOrders) FROM StoreMainInvoices WHERE id=900 "
                           "=> 1",
                           "SELECT count FROM StoreProducts WHERE id=1 => 9",
                           "SELECT count FROM StoreProducts WHERE id=2 => 5"};
        // Lines that cannot be read give no total and no stock to settle. Failing keeps the
        // waiting order, whereas going on would delete it in exchange for an empty sale.
        QTest::newRow("addOrderToInvoices unreadable lines keeps the order")
            << QStringList{"INSERT INTO WaitingInvoices VALUES (12,'w','n','5','garbage',1,'',6)"}
            << checkout << false << QStringList{}
            << QStringList{"SELECT COUNT(*) FROM WaitingInvoices => 1",
                           "SELECT COUNT(*) FROM StoreMainInvoices => 0"};
        // Without sold lines the sale's lines are the order's, which a device without the order
        // cannot know: nothing is stored.
        QTest::newRow("addOrderToInvoices order not here, no sold lines")
            << QStringList{} << checkout << true << QStringList{}
            << QStringList{"SELECT COUNT(*) FROM StoreMainInvoices => 0"};
        // Without sold lines the catalogue prices them, totalled exactly as every other sale
        // (1.5 at 33,333 is 49,999.5, not 49,999).
        QTest::newRow("addOrderToInvoices without sold lines totals exactly")
            << QStringList{"UPDATE StoreProducts SET price=33333 WHERE id=2",
                           "INSERT INTO WaitingInvoices VALUES (12,'w','n','5','{\"a\":{"
                           "\"productId\":2,\"count\":1.5},\"b\":{\"productId\":1,"
                           "\"count\":0.7}}',1,'',6)"}
            << checkout << true << QStringList{"removeInvoice", "approvedAddMainProductSales"}
            << QStringList{"SELECT finalPrice FROM StoreMainInvoices WHERE id=900 => 56999.5"};
        // An order that cannot be read is not an order already gone: the broadcast fails and is
        // applied again later, rather than passing with nothing stored or given back.
        const QString order12 =
            "INSERT INTO WaitingInvoices VALUES (12,'w','n','5','{\"a\":{"
            "\"productId\":1,\"count\":2}}',1,'',6)";
        // Renaming the table makes each query on it fail, which is different from a query that
        // finds no row. It has to run after the insert above, and the checks then look for the
        // order under the new name.
        const QString hideOrders = "ALTER TABLE WaitingInvoices RENAME TO Unreadable";
        QTest::newRow("addOrderToInvoices unreadable order fails")
            << QStringList{order12, hideOrders} << checkout << false << QStringList{}
            << QStringList{"SELECT COUNT(*) FROM StoreMainInvoices => 0",
                           "SELECT COUNT(*) FROM Unreadable => 1"};
        // With the catalogue out of reach the lines cannot be priced. Treating that as products
        // deleted would drop each line and store a sale of 0, so the checkout fails and the order
        // stays.
        QTest::newRow("addOrderToInvoices unreadable products fail")
            << QStringList{order12, "ALTER TABLE StoreProducts RENAME TO Unreadable"} << checkout
            << false << QStringList{}
            << QStringList{"SELECT COUNT(*) FROM StoreMainInvoices => 0",
                           "SELECT COUNT(*) FROM WaitingInvoices => 1"};
        // Compare the row for an order not stored, which passes and raises removeInvoice. Here the
        // order exists but cannot be read, and passing would lose the 2 pieces it holds.
        QTest::newRow("deleteOrder unreadable order fails")
            << QStringList{order12, hideOrders} << "{\"message\":\"deleteOrder\",\"invoiceId\":12}"
            << false << QStringList{}
            << QStringList{"SELECT count FROM StoreProducts WHERE id=1 => 10",
                           "SELECT COUNT(*) FROM Unreadable => 1"};

        // Total and remainder are worked out again from the new lines: 3000 x 2 = 6000, less 1000
        // leaves 5000. The off of 100 is not taken from either. Payment items are replaced as a
        // whole, and stock is set to the given 6, as for a new sale.
        QTest::newRow("editMainOrder")
            << QStringList{"INSERT INTO StoreMainInvoices (id, off, phone, paymentItems, date, time, "
                           "allOrders, debt, hasDebt, finalPrice, remindPrice) VALUES (5, 0, '', '{}', "
                           "'2025-03-01', '10:00', '[]', 0, 0, 0, 0)"}
            << "{\"message\":\"editMainOrder\",\"invoiceId\":5,\"off\":100,\"phone\":\"0912\","
               "\"debt\":1000,\"hasDebt\":true,\"paymentItems\":[{\"a\":1}],"
               "\"allOrders\":[{\"basePrice\":3000,\"count\":2}],"
               "\"allNewProductCount\":[{\"productId\":1,\"count\":6}]}"
            << true << QStringList{"changeProductCount", "editMainProductSalesApprove"}
            << QStringList{"SELECT finalPrice FROM StoreMainInvoices WHERE id=5 => 6000",
                           "SELECT remindPrice FROM StoreMainInvoices WHERE id=5 => 5000",
                           "SELECT paymentItems FROM StoreMainInvoices WHERE id=5 => [{\"a\":1}]",
                           "SELECT count FROM StoreProducts WHERE id=1 => 6"};
        // The stock item is valid, but the lines are not, so product 1 must stay at 10. Stock and
        // sale succeed or fail together, whichever of them is handled first.
        QTest::newRow("editMainOrder bad lines leaves stock")
            << QStringList{}
            << "{\"message\":\"editMainOrder\",\"invoiceId\":5,\"off\":0,\"phone\":\"\",\"debt\":0,"
               "\"allOrders\":\"x\",\"allNewProductCount\":[{\"productId\":1,\"count\":6}]}"
            << false << QStringList{}
            << QStringList{"SELECT count FROM StoreProducts WHERE id=1 => 10"};

        // Product 2 goes from 4 to 3 by addCount 1; using the count of 3 would take pieces that
        // were already reserved. The product id is text and still finds its product. Strictly
        // valid text is written back with sorted keys, while the type of each value is kept.
        QTest::newRow("editInvoiceOrders lowers by addCount")
            << QStringList{"INSERT INTO WaitingInvoices VALUES (12,'w','n','5','{}',1,'',6)"}
            << "{\"message\":\"editInvoiceOrders\",\"invoiceId\":12,\"isNew\":true,\"allOrders\":"
               "\"{\\\"a\\\":{\\\"productId\\\":\\\"2\\\",\\\"count\\\":3,\\\"addCount\\\":1}}\"}"
            << true << QStringList{"changeProductCount", "approveEditInvoiceOrder"}
            << QStringList{"SELECT count FROM StoreProducts WHERE id=2 => 3",
                           "SELECT allOrders FROM WaitingInvoices WHERE id=12 => "
                           "{\"a\":{\"addCount\":1,\"count\":3,\"productId\":\"2\"}}"};

        // The stored lines are the thing to protect in the rows below, so they are short and easy
        // to compare in full.
        const QString orderRow =
            "INSERT INTO WaitingInvoices VALUES "
            "(12,'w','n','5','{\"a\":{\"productId\":1}}',1,'',6)";
        // Unlike the text order above, the placeholder here stands outside any string and takes a
        // whole member with its leading comma. An empty replacement therefore gives a broadcast
        // without allOrders.
        const QString editLines = "{\"message\":\"editInvoiceOrders\",\"invoiceId\":12%1}";
        for (const auto& [name, lines] :
             {std::pair{"absent", ""}, std::pair{"null", ",\"allOrders\":null"},
              std::pair{"number", ",\"allOrders\":5"},
              std::pair{"text null", ",\"allOrders\":\"null\""}}) {
            // An edit without usable lines fails and leaves the old ones in place. Writing null or
            // 5 over them would make the order unreadable for a later checkout or deletion, and
            // the pieces it reserved could no longer be given back.
            QTest::addRow("editInvoiceOrders lines %s keep the order readable", name)
                << QStringList{orderRow} << editLines.arg(QString::fromUtf8(lines)) << false
                << QStringList{}
                << QStringList{
                       "SELECT allOrders FROM WaitingInvoices WHERE id=12 => "
                       "{\"a\":{\"productId\":1}}"};
        }
        // An edit keeps a list as a list, where a new order turns it into an object keyed by
        // position, so readers of allOrders must take both. Stock stays at 4 despite the addCount
        // of 1, and no stock event is raised; this broadcast also has no isNew, unlike the edit
        // that lowers stock.
        QTest::newRow("editInvoiceOrders list lines stored as sent")
            << QStringList{orderRow}
            << editLines.arg(",\"allOrders\":[{\"productId\":2,\"addCount\":1}]") << true
            << QStringList{"approveEditInvoiceOrder"}
            << QStringList{
                   "SELECT allOrders FROM WaitingInvoices WHERE id=12 => "
                   "[{\"addCount\":1,\"productId\":2}]",
                   "SELECT count FROM StoreProducts WHERE id=2 => 4"};

        // The placeholder is the id, so several sales can be seeded from one text. Each starts
        // with hasDebt 1 and a debt of 500, which lets the payment rows see the flag turn to 0.
        const QString storedSale =
            "INSERT INTO StoreMainInvoices (id, off, phone, paymentItems, date, time, allOrders, "
            "debt, hasDebt, finalPrice, remindPrice) VALUES (%1, 0, '0912', '{}', '2025-03-01', "
            "'10:00', '[]', 500, 1, 0, 0)";
        // The count of 12 is the new total and not an amount to add. The text item and the item
        // with product id 0 are passed over without failing the rest, in contrast to a new sale,
        // where one bad stock item undoes everything. One change event is raised, for the one
        // usable item.
        QTest::newRow("deleteMainStoreInvoice skips bad items")
            << QStringList{storedSale.arg(5)}
            << "{\"message\":\"deleteMainStoreInvoice\",\"invoiceId\":\"5\",\"productCount\":"
               "[{\"productId\":1,\"count\":\"12\"},\"junk\",{\"productId\":0,\"count\":1}]}"
            << true << QStringList{"changeProductCount", "approvedDeleteMainStoreInvoice"}
            << QStringList{"SELECT COUNT(*) FROM StoreMainInvoices => 0",
                           "SELECT count FROM StoreProducts WHERE id=1 => 12"};
        // A missing id deletes nothing, and the seeded sale proves that 0 does not act as a match
        // for everything. The approval is raised all the same, unlike deleteOrder, which stays
        // silent for id 0.
        QTest::newRow("deleteMainStoreInvoice id 0")
            << QStringList{storedSale.arg(5)} << "{\"message\":\"deleteMainStoreInvoice\"}" << true
            << QStringList{"approvedDeleteMainStoreInvoice"}
            << QStringList{"SELECT COUNT(*) FROM StoreMainInvoices => 1"};
        // Paying clears hasDebt and replaces the payment items with the list from the broadcast,
        // kept as compact JSON text.
        QTest::newRow("payMainStoreInvoice")
            << QStringList{storedSale.arg(5)}
            << "{\"message\":\"payMainStoreInvoice\",\"invoiceId\":5,\"paymentItems\":[1,2]}"
            << true << QStringList{"approvedPayMainStoreInvoice"}
            << QStringList{"SELECT hasDebt FROM StoreMainInvoices WHERE id=5 => 0",
                           "SELECT paymentItems FROM StoreMainInvoices WHERE id=5 => [1,2]"};
        // A write the database refuses fails the broadcast (nothing stored, no event), where an
        // invoice this device never had is simply nothing to change.
        const QString refuseUpdate =
            "CREATE TRIGGER refuse BEFORE UPDATE ON StoreMainInvoices "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END";
        // RAISE(ABORT) makes the statement itself fail, so the handler sees an error instead of a
        // count of zero rows. The trigger needs a row to fire on, which is why these rows seed
        // sale 5 first.
        const QString refuseDelete =
            "CREATE TRIGGER refuse BEFORE DELETE ON StoreMainInvoices "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END";
        // The approval must not appear: it would tell the sender that the debt is paid while
        // hasDebt is still 1.
        QTest::newRow("payMainStoreInvoice refused write")
            << QStringList{storedSale.arg(5), refuseUpdate}
            << "{\"message\":\"payMainStoreInvoice\",\"invoiceId\":5,\"paymentItems\":[1,2]}"
            << false << QStringList{}
            << QStringList{"SELECT hasDebt FROM StoreMainInvoices WHERE id=5 => 1"};
        // The same refusal reaches the payment of several invoices at once; a single failing
        // update fails the broadcast.
        QTest::newRow("payMultiInvoice refused write")
            << QStringList{storedSale.arg(5), refuseUpdate}
            << "{\"message\":\"payMultiInvoice\",\"invoices\":[5]}" << false << QStringList{}
            << QStringList{"SELECT hasDebt FROM StoreMainInvoices WHERE id=5 => 1"};
        // The sale is still there after the refused delete, and no approval claims otherwise.
        QTest::newRow("deleteMainStoreInvoice refused delete")
            << QStringList{storedSale.arg(5), refuseDelete}
            << "{\"message\":\"deleteMainStoreInvoice\",\"invoiceId\":5}" << false << QStringList{}
            << QStringList{"SELECT COUNT(*) FROM StoreMainInvoices => 1"};
        // A delete that finds no row is a success, since the wished state already holds, and the
        // approval is raised.
        QTest::newRow("deleteMainStoreInvoice not held here")
            << QStringList{} << "{\"message\":\"deleteMainStoreInvoice\",\"invoiceId\":9}" << true
            << QStringList{"approvedDeleteMainStoreInvoice"} << QStringList{};
        // Both seeded sales have hasDebt 1, so a sum of 0 shows that every id in the list was
        // handled, not just the first.
        QTest::newRow("payMultiInvoice")
            << QStringList{storedSale.arg(5), storedSale.arg(6)}
            << "{\"message\":\"payMultiInvoice\",\"invoices\":[5,6]}" << true
            << QStringList{"approvedPayMultiInvoice"}
            << QStringList{"SELECT SUM(hasDebt) FROM StoreMainInvoices => 0"};
        // An empty list is valid and gets its approval, so the sender is not left waiting.
        QTest::newRow("payMultiInvoice empty")
            << QStringList{} << "{\"message\":\"payMultiInvoice\",\"invoices\":[]}" << true
            << QStringList{"approvedPayMultiInvoice"} << QStringList{};
        // Sale 5 is paid in full and its flag goes to 0. Sale 7 is paid in part, so the flag stays
        // 1 and the debt becomes the 200 named in the broadcast, in place of 500. Sale 6 is not
        // stored here; skipping it must not stop 7, which follows it, nor the transaction of 900.
        QTest::newRow("payDocument skips a sale not held here")
            << QStringList{storedSale.arg(5), storedSale.arg(7)}
            << "{\"message\":\"payDocument\",\"deviceId\":\"device-A\",\"details\":{\"id\":70,"
               "\"phone\":\"0912\",\"date\":\"2025-03-07\",\"amount\":900,\"transactionType\":"
               "\"document\",\"invoice_ids\":[{\"id\":5,\"type\":\"full\"},{\"id\":6,\"type\":"
               "\"full\"},{\"id\":7,\"type\":\"partial\",\"debt\":200}]}}"
            << true << QStringList{"approvedPayDocument"}
            << QStringList{"SELECT hasDebt FROM StoreMainInvoices WHERE id=5 => 0",
                           "SELECT hasDebt FROM StoreMainInvoices WHERE id=7 => 1",
                           "SELECT debt FROM StoreMainInvoices WHERE id=7 => 200",
                           "SELECT amount FROM StoreUserTransactions WHERE id=70 => 900"};
        // Here the transaction's fields stand at the top level of the broadcast, where payDocument
        // wraps them in details.
        QTest::newRow("addStoreUserTransaction")
            << QStringList{}
            << "{\"message\":\"addStoreUserTransaction\",\"id\":71,\"phone\":\"0912\",\"date\":"
               "\"2025-03-07\",\"amount\":500,\"transactionType\":\"document\"}"
            << true << QStringList{"transactionSynced"}
            << QStringList{"SELECT amount FROM StoreUserTransactions WHERE id=71 => 500"};
        // An SMS leaves no row and raises no event; what it shows to the user is checked in the
        // notification test at the end.
        QTest::newRow("sendSMS") << QStringList{}
                                 << "{\"message\":\"sendSMS\",\"details\":{\"phone\":\"0912\","
                                    "\"body\":\"hi\"}}"
                                 << true << QStringList{} << QStringList{};
        // The print request is passed on as an event. No sale with id 1 is seeded, so raising it
        // does not depend on the invoice being stored.
        QTest::newRow("printInPc") << QStringList{} << "{\"message\":\"printInPc\",\"invoiceId\":1}"
                                   << true << QStringList{"printInPc"} << QStringList{};
    }

    // Runs once for each row added above. The shared check fetches the columns declared by
    // addKindColumns, so those two helpers and the order of values in the rows have to change
    // together.
    void kinds() { bfix::checkKindRow(); }

    // The counter's sale raises its approval with sendFactor as text, the checkout's as a flag.
    void approvalPayloads() {
        // The broadcast has no sendFactor at all. The payload must then hold the literal text
        // null, not an empty string, which is what an absent value would turn into. The sequence
        // and the server's id travel along, so the sender can tell which sale was approved.
        auto a = bfix::apply(bfix::json(
            "{\"message\":\"addMainOrder\",\"deviceId\":\"device-A\",\"invoiceId\":1,\"off\":0,"
            "\"phone\":\"\",\"debt\":0,\"allOrders\":[],\"allNewProductCount\":[],\"seqId\":4}"));
        QVERIFY(a.ok);
        const QVariantMap p = a.payload("approvedAddMainProductSales");
        QCOMPARE(p.value("sendFactor").toString(), QString("null"));
        QCOMPARE(p.value("seqId").toLongLong(), 4);
        QCOMPARE(p.value("invoiceId").toLongLong(), 1);
    }

    // Sales of the same minute fall in the cycle their store's reset time gives, also when the
    // reset time moved between them: 05:00 is yesterday's cycle under a reset at 06:00 and
    // today's under one at 00:00 (the clock says 09:05).
    void saleCycleFollowsTheResetTimeOfItsMoment() {
        // The stored state is yesterday's cycle at 40, the starting point for both rounds below.
        QVERIFY(
            bfix::exec("INSERT INTO Settings (id, currentTurn, lastTurnResetDate) VALUES (1, "
                       "40, '2025-03-06')"));
        // Both sales carry the same date and time and differ in id and turn, so a different cycle
        // can come from nothing but the reset time. The chained arg calls fill the lowest
        // remaining placeholder each time, hence id first and turn second.
        auto saleAtFive = [](int id, int turn) {
            return bfix::json(QStringLiteral("{\"message\":\"addMainOrder\",\"invoiceId\":%1,"
                                             "\"off\":0,\"phone\":\"\",\"debt\":0,"
                                             "\"allOrders\":[],\"allNewProductCount\":[],"
                                             "\"turn\":%2,\"date\":\"2025-03-07\","
                                             "\"time\":\"05:00\"}")
                                  .arg(id)
                                  .arg(turn));
        };
        // The order of the rounds matters. The first needs the stored 40 to rise to 41 within
        // yesterday's cycle, and the second needs that state to show the fall from 41 to 2 when
        // the sale counts as today's.
        const struct {
            const char* resetTime;
            int turn;
            const char* currentTurn;
            const char* cycleDate;
        } rounds[] = {
            {"06:00", 41, "41", "2025-03-06"},  // yesterday's cycle: the count only rises
            {"00:00", 2, "2", "2025-03-07"},    // today's: the count starts from its number
        };
        // Each round gets a new id, 71 and then 72. With the same id the second sale would be
        // taken as already registered and would leave the counter alone.
        int id = 70;
        for (const auto& round : rounds) {
            QVERIFY(bfix::apply(bfix::json(QStringLiteral("{\"message\":\"updateTurnResetTime\","
                                                          "\"resetTime\":\"%1\"}")
                                               .arg(QLatin1String(round.resetTime))))
                        .ok);
            // The new reset time is already stored when this sale arrives, so its cycle is judged
            // by the setting in force at that moment. Swapping the two broadcasts would test the
            // previous setting.
            QVERIFY(bfix::apply(saleAtFive(++id, round.turn)).ok);
            // Count and cycle date are both compared, as either one alone could look right while
            // the next number drawn would be wrong.
            QCOMPARE(bfix::value("SELECT currentTurn FROM Settings"),
                     QString::fromLatin1(round.currentTurn));
            QCOMPARE(bfix::value("SELECT lastTurnResetDate FROM Settings"),
                     QString::fromLatin1(round.cycleDate));
        }
    }

    // A late confirmation of an offline sale registers the row kept here, whoever the broadcast
    // names as sender; it never makes a second row, and a repeat changes nothing.
    void offlineSaleReconciled_data() {
        // The sender is the one thing that varies. The copy is recognised by pay id, sequence and
        // device code, none of which depends on the deviceId the broadcast names.
        QTest::addColumn<QString>("sender");
        QTest::newRow("this device") << "device-A";
        QTest::newRow("identity changed since") << "device-OLD";
    }
    void offlineSaleReconciled() {
        QFETCH(QString, sender);
        QVERIFY(bfix::exec(
            "INSERT INTO StoreMainInvoices (id, seqId, off, phone, paymentItems, date, time, "
            "allOrders, debt, hasDebt, finalPrice, remindPrice, isRegistered, deviceCode) VALUES "
            "(123456, '8', 0, '', 'ABC-123456-1', '2025-03-07', '09:00:00', '[]', 0, 0, 700, 0, 0, "
            "'D1')"));
        // The offline sale of one piece has already lowered the stock here from 10 to 9. The
        // confirmation brings the total 5, so subtracting the sale once more, to 8 or 4, would be
        // noticed.
        QVERIFY(bfix::exec("UPDATE StoreProducts SET count = 9 WHERE id = 1"));
        // The sequence comes as the number 8 while the stored one is text, and they still have to
        // match. The placeholder is split over two adjacent literals, which the compiler joins
        // before arg sees them.
        const QString text = QString(
                                 "{\"message\":\"addPreMainInvoiceToMainInvoices\",\"deviceId\":\"%"
                                 "1\",\"invoiceId\":"
                                 "600,\"payId\":\"ABC-123456-1\",\"seqId\":8,\"deviceCode\":\"D1\","
                                 "\"off\":0,\"phone\":"
                                 "\"\",\"debt\":0,\"allOrders\":[{\"productId\":1,"
                                 "\"basePrice\":700,\"count\":1}],\"allNewProductCount\":[{"
                                 "\"productId\":1,\"count\":5}]}")
                                 .arg(sender);
        // The second round finds the row under its new id 600 and already registered, and must end
        // with the same values as the first.
        for (int round = 0; round < 2; ++round) {
            const auto a = bfix::apply(bfix::json(text));
            QVERIFY2(a.ok, qPrintable(a.error));
            // The event names the pay id, so only the sheet that sent this sale takes it.
            if (round == 0) {
                // Events and payloads run in parallel, so the position of the name gives its
                // payload. The position is checked before use, as a missing event gives -1, which
                // is no valid index.
                const qsizetype approved =
                    a.events.indexOf("approveAddPreMainInvoiceToMainInvoices");
                QVERIFY(approved >= 0);
                QCOMPARE(a.payloads.at(approved).value("payId"), QVariant("ABC-123456-1"));
            }
            // A single row proves that the copy was renumbered from 123456 to 600 rather than
            // stored next to a new one.
            QCOMPARE(bfix::rowCount("StoreMainInvoices"), 1);
            QCOMPARE(bfix::value("SELECT isRegistered FROM StoreMainInvoices WHERE id=600"),
                     QString("1"));
            QCOMPARE(bfix::value("SELECT finalPrice FROM StoreMainInvoices WHERE id=600"),
                     QString("700"));
            // The server's count, which now includes the sale.
            QCOMPARE(bfix::value("SELECT count FROM StoreProducts WHERE id=1"), QString("5"));
        }
    }

    // An upload whose copy this device does not hold is kept: another device's, or this
    // device's own once it was signed in again (its copy went with the rest of the store).
    void offlineSaleWithoutCopy_data() {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QStringList>("events");
        // The approval is missing for a foreign sender, but the stock event is raised in both
        // rows.
        QTest::newRow("another device") << "device-B" << QStringList{"changeProductCount"};
        QTest::newRow("this device, signed in again")
            << "device-A"
            << QStringList{"changeProductCount", "approveAddPreMainInvoiceToMainInvoices"};
    }
    // No offline copy is seeded, so there is nothing to register and the sale has to be built from
    // the broadcast alone: 10 x 3 = 30.
    void offlineSaleWithoutCopy() {
        QFETCH(QString, sender);
        QFETCH(QStringList, events);
        const QString text =
            QString(
                "{\"message\":\"addPreMainInvoiceToMainInvoices\",\"deviceId\":\"%1\","
                "\"invoiceId\":"
                "600,\"payId\":\"ABC-1\",\"seqId\":8,\"deviceCode\":\"D2\",\"off\":0,"
                "\"phone\":\"\",\"debt\":0,\"allOrders\":[{\"basePrice\":10,\"count\":3}],"
                "\"allNewProductCount\":[{\"productId\":1,\"count\":5}]}")
                .arg(sender);
        auto a = bfix::apply(bfix::json(text));
        QVERIFY2(a.ok, qPrintable(a.error));
        // The whole list is compared, so an additional approval on another device fails the test
        // just as a missing one does.
        QCOMPARE(a.events, events);
        QCOMPARE(bfix::value("SELECT finalPrice FROM StoreMainInvoices WHERE id=600"),
                 QString("30"));
        QCOMPARE(bfix::value("SELECT count FROM StoreProducts WHERE id=1"), QString("5"));
        // Applied twice: still one row.
        QVERIFY(bfix::apply(bfix::json(text)).ok);
        QCOMPARE(bfix::rowCount("StoreMainInvoices"), 1);
    }

    // A table order this device never held (its download came without it) is checked out on
    // another device: the sale is stored from the lines the broadcast carries, exactly as the
    // device that held the order stores it, and the stock stays as the download brought it
    // (it already counts what the order reserved). Applied again, nothing changes: the club
    // credit is spent once.
    void checkoutOfAnOrderNeverHeld() {
        const QString customer =
            "INSERT INTO StoreUsers (id, seqId, name, phone, lottery) VALUES "
            "(3, 1, 'Sara', '0912', 1500)";
        // The lines come to 2 x 9000 + 0.5 x 5000 = 20500. Date, time, turn, sequence and device
        // code are all in the message, so neither device has to fill in a value of its own and the
        // two rows can be compared in full.
        const QString checkout =
            "{\"message\":\"addOrderToInvoices\",\"deviceId\":\"device-B\",\"newInvoiceId\":900,"
            "\"invoiceId\":12,\"phone\":\"0912\",\"userDbId\":3,\"newUserPhone\":\"0912\","
            "\"newInvoiceOff\":500,\"clubOff\":1000,\"debt\":0,\"sendFactor\":false,"
            "\"seqId\":4,\"turn\":9,\"deviceCode\":\"D2\",\"date\":\"2025-03-07\","
            "\"time\":\"12:30:00\",\"allOrders\":[{\"count\":2.0,\"name\":\"x\","
            "\"productId\":1,\"basePrice\":9000,\"off\":0,\"productionPrice\":1},"
            "{\"count\":0.5,\"name\":\"y\",\"productId\":2,\"basePrice\":5000,\"off\":0,"
            "\"productionPrice\":1}]}";
        // Joining the columns gives one text for the whole sale, so one comparison covers them
        // all, the id and the stored lines included. In SQL a null in any column makes the joined
        // text null, so each column listed here has to be filled. A new column that a checkout
        // writes belongs in this list.
        const QString saleRow =
            "SELECT id || '|' || seqId || '|' || turn || '|' || off || '|' || clubOff || '|' || "
            "phone || '|' || deviceCode || '|' || date || '|' || time || '|' || finalPrice || '|' "
            "|| remindPrice || '|' || isRegistered || '|' || allOrders FROM StoreMainInvoices";
        // The %g format prints 8 and 8.0 alike, since one device reaches the stock by subtraction
        // and the other by seeding. The inner ORDER BY fixes which product comes first in the
        // list.
        const QString stockAndCredit =
            "SELECT (SELECT group_concat(printf('%g', count), ',') FROM (SELECT count FROM StoreProducts ORDER "
            "BY id)) || '|' || (SELECT lottery FROM StoreUsers WHERE id=3)";

        // The device that held the order: it reserved 2 and 0.5 when the order was placed.
        QVERIFY(bfix::exec(customer));
        // Placing the order takes its addCount from the stock: 10 - 2 = 8 and 4 - 0.5 = 3.5. The
        // counts equal the ones sold later, so the checkout has no difference to settle.
        const auto placed = bfix::apply(bfix::json(
            "{\"message\":\"addOrder\",\"invoiceId\":12,\"sender\":\"w\",\"tableNumber\":"
            "\"5\",\"turn\":9,\"orders\":{\"0\":{\"productId\":1,\"count\":2,\"addCount\":2},"
            "\"1\":{\"productId\":2,\"count\":0.5,\"addCount\":0.5}}}"));
        QVERIFY2(placed.ok, qPrintable(placed.error));
        // The checkout leaves the stock alone and spends 1000 of Sara's 1500 club credit, which
        // gives 8, 3.5 and 500.
        const auto held = bfix::apply(bfix::json(checkout));
        QVERIFY2(held.ok, qPrintable(held.error));
        // Both texts are read now, because opening a fresh database below leaves nothing of this
        // device's state to query.
        const QString heldSale = bfix::value(saleRow);
        const QString heldStock = bfix::value(stockAndCredit);
        QCOMPARE(heldStock, QString("8,3.5|500"));

        // The late device: its download brought the stock the order left and no order.
        QVERIFY(bfix::openFresh(QStringLiteral("broadcasts_sales_late")));
        // The seeds are the stock after the order was placed, 8 and 3.5, not the usual 10 and 4.
        // Lowering them by the sold lines would give 6 and 3, which the comparison with the first
        // device would catch.
        QVERIFY(bfix::seedProduct(1, 8));
        QVERIFY(bfix::seedProduct(2, 3.5, 5000));
        QVERIFY(bfix::exec(customer));
        // The first pass stores the sale, the second must find it and stop. Without that check the
        // credit would fall from 500 to below zero or be refused, and a second sale could appear.
        for (int time = 0; time < 2; ++time) {
            const auto late = bfix::apply(bfix::json(checkout));
            QVERIFY2(late.ok, qPrintable(late.error));
            // No approval is expected, as the message comes from device-B, and no stock event
            // either. removeInvoice is raised though the order was not stored here; the repeat
            // raises nothing at all.
            QCOMPARE(late.events, time == 0 ? QStringList{"removeInvoice"} : QStringList{});
            QCOMPARE(bfix::rowCount("StoreMainInvoices"), 1);
            QCOMPARE(bfix::value(saleRow), heldSale);
            QCOMPARE(bfix::value(stockAndCredit), heldStock);
        }
    }

    // The uploader's message, as the double broadcasts it, stores the whole sale on another
    // device: the customer and the credit flag travel under the names the sender writes ("user",
    // "hasDept", "newSeqId") and come back under the names the branches read.
    void sentSaleReachesAnotherDeviceWhole_data() {
        QTest::addColumn<QString>("message");
        // This is a sale as it lies in the local table: lines as text, hasDebt as the number 1 and
        // the pay id in paymentItems. The upload has to turn these into the message's own names
        // and forms.
        QVariantMap offline{{"phone", "0912"},
                            {"allOrders", "[{\"basePrice\":1000,\"count\":3}]"},
                            {"off", 0},
                            {"debt", 400},
                            {"hasDebt", 1},
                            {"clubOff", 0},
                            {"deviceCode", "D2"},
                            {"seqId", 8},
                            {"turn", 5},
                            {"paymentItems", "ABC-123456-1"},
                            {"date", "2025-03-06"},
                            {"time", "18:30:00"}};
        // The message comes from the production code, so a key renamed there is tested here
        // against the answers and the branches together.
        QTest::newRow("offline upload")
            << SyncService::uploadMessage(offline, QStringLiteral("Ali"), "device-B");
        // The counter's message is written out by hand, with the lines as a real list and the flag
        // as a boolean. It describes the same sale as the offline one, so both rows end in the
        // same stored values.
        QTest::newRow("counter sale")
            << "{\"user\":\"0912\",\"userName\":\"Ali\",\"name\":\"Ali\",\"activeSMS\":false,"
               "\"allOrders\":[{\"basePrice\":1000,\"count\":3.0}],\"off\":0,\"debt\":400,"
               "\"hasDept\":true,\"clubOff\":0,\"deviceId\":\"device-B\",\"newSeqId\":8,"
               "\"turn\":5,\"deviceCode\":\"D2\",\"type\":\"addMainOrder\"}";
    }
    void sentSaleReachesAnotherDeviceWhole() {
        QFETCH(QString, message);
        QVariantMap memory;
        testserver::AnswerContext context{7, memory};
        // The double turns the sent message into the broadcasts that the server would send out for
        // it, which links the sender's names to the receiver's without a network.
        const auto answers = testserver::answerFor(bfix::json(message), context);
        // The sale, then the customer's debt the server books for it.
        QCOMPARE(answers.size(), 2);
        QCOMPARE(answers.at(1).broadcast.value("type").toString(),
                 QString("addStoreUserTransaction"));
        // Over the wire, as the devices read it.
        const QVariantMap broadcast = bfix::json(
            QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(answers.first().broadcast))
                                  .toJson(QJsonDocument::Compact)));
        // The answer went through JSON text first, so its values have the types a receiving device
        // gets, not those the double happened to use in memory.
        const auto applied = bfix::apply(broadcast);
        QVERIFY2(applied.ok, qPrintable(applied.error));
        // The total is 1000 x 3 = 3000, and the debt of 400 leaves 2600. A lost customer or credit
        // flag would show as an empty phone, or as 0 in the flag and the remainder.
        QCOMPARE(
            bfix::value("SELECT phone || '|' || hasDebt || '|' || debt || '|' || finalPrice || "
                        "'|' || remindPrice || '|' || seqId || '|' || turn FROM "
                        "StoreMainInvoices"),
            QString("0912|1|400|3000|2600|8|5"));
    }

    // A new table order and a sent SMS reach the process's notification service; a broadcast
    // that fails shows nothing.
    void notificationsReachTheService() {
        RecordingNotificationService shown;
        shown.initialized = true;
        NotificationService::setInstance(&shown);
        // The recorder lives on the stack, so the global pointer to it must be cleared on every
        // way out, also when a failed check returns early. The guard is declared after the
        // recorder and is therefore destroyed first.
        auto restore = qScopeGuard([] { NotificationService::setInstance(nullptr); });

        QVERIFY(bfix::apply(bfix::json("{\"message\":\"sendSMS\",\"details\":{\"phone\":"
                                       "\"0912\",\"body\":\"hello\"}}"))
                    .ok);
        // An order with an empty object of lines is accepted and announced, unlike the texts that
        // hold no lines at all.
        QVERIFY(bfix::apply(bfix::json("{\"message\":\"addOrder\",\"invoiceId\":44,"
                                       "\"sender\":\"w\",\"turn\":2,\"tableNumber\":\"3\","
                                       "\"number\":\"Ali\",\"orders\":{}}"))
                    .ok);
        // An SMS without phone and text fails, and it comes last so that the count below also
        // proves it added no notification.
        QVERIFY(!bfix::apply(bfix::json("{\"message\":\"sendSMS\",\"details\":{}}")).ok);

        QCOMPARE(shown.shown.size(), 2);
        QCOMPARE(shown.shown.at(0).title, QStringLiteral("ارسال پیامک"));
        // The Persian text reads "Number: 0912" and, on a second line, "Message: hello". The title
        // above means "Sending SMS" and the one below "New order registered".
        QCOMPARE(shown.shown.at(0).body, QStringLiteral("شماره: 0912\nپیام: hello"));
        QCOMPARE(shown.shown.at(1).title, QStringLiteral("ثبت سفارش جدید"));
        // The order's body is checked just for its table number, so the rest of its wording can
        // change without touching this test.
        QVERIFY(shown.shown.at(1).body.contains(QStringLiteral("میز شماره 3")));
    }
};

// Starts a core application without a GUI, so the tests run with no display. The class with
// Q_OBJECT is defined in a source file, so the generated moc file has to be included below it.
QTEST_GUILESS_MAIN(BroadcastsSalesTest)
#include "broadcasts_sales_test.moc"
