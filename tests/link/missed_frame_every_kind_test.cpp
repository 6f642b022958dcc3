/*
 * Drives a table of scenarios, each a pair of message builders, through a server double with two
 * devices, and compares the databases of both. The data function turns the position in the table
 * into a test row; the test sends what create returns, then passes the server's answer to end,
 * which is how ids given by the server reach the second message. Frames to this process are
 * dropped only between those two steps. The databases are compared once after the hole is filled
 * and once after the same frames are delivered again, and the differences of both rounds are
 * reported together. A separate test holds the kind names in the table against the handler's own
 * list, so the names must match that list exactly.
 */
#include <QtTest>

#include "bus/safe_background_service.h"
#include "constants.h"
#include "db/db.h"
#include "link/broadcast_kinds.h"
#include "link/server_link.h"
#include "models/order_lines.h"
#include "server/test_server.h"
#include "support/missed_frame.h"
#include "support/sale_messages.h"
#include "support/store_devices.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <functional>
#include <memory>

// A frame lost inside an open link, for every kind of record that a later broadcast ends or
// changes. Device A (this process) misses every frame of the message that makes the record;
// another device (not A, not B) then ends or changes it, and only that frame shows A the hole.
// A fills the hole from the backlog and applies both in the store's order: afterwards every
// table of A equals B's (a real program that got every frame live), and the record never
// stands on A as it was before it ended (an order checked out again, a deleted sale back).
// The same frames delivered again change nothing.

namespace {

constexpr qint64 kStore = StoreDevices::kStore;
constexpr qint64 kEspresso = 101;
constexpr qint64 kCake = 103;
// The device that makes and ends every record: neither this process nor the program B.
const QString kElsewhere = QStringLiteral("WIN_DeviceC_tester");

QString today() {
    return QDate::currentDate().toString(Qt::ISODate);
}

// A sale of two espressos at 1500, so 3000 in all. An empty phone also leaves the customer's name
// empty. With credit set, the debt of 0 means that nothing has been paid yet, which leaves the
// whole 3000 for the payment scenarios. The message has no deviceId; sendElsewhere adds it.
QVariantMap counterSale(const QString& payId, const QString& phone, bool credit) {
    const QDateTime now = QDateTime::currentDateTime();
    return {{"type", "addMainOrder"},
            {"payId", payId},
            {"allOrders", QVariantList{salemessages::line(kEspresso, 2, 1500)}},
            {"off", 0},
            {"clubOff", 0},
            {"user", phone},
            {"userName", phone.isEmpty() ? QString() : QStringLiteral("مشتری")},
            {"hasDept", credit},
            {"debt", 0},
            {"activeSMS", false},
            {"deviceCode", "DV9"},
            {"newSeqId", 1},
            {"turn", 41},
            {"date", now.date().toString(Qt::ISODate)},
            {"time", now.time().toString(QStringLiteral("HH:mm:ss"))}};
}

// Holds no product id: the server gives one, and the second messages read it from the answer's
// productId. The values 12, 2500 and 900 are the starting point that later changes must differ
// from to be visible.
QVariantMap newProduct() {
    return {{"type", "addStoreProduct"},
            {"name", "چای ماسالا"},
            {"count", "12"},
            {"price", "2500"},
            {"productionPrice", "900"},
            {"serial", "6260001000012"},
            {"unit", "عدد"},
            {"expired", ""},
            {"off", "0"},
            {"category", "نوشیدنی گرم"}};
}

// The check price matches the line: 10 espressos at a purchase price of 950 make 9500. The message
// type is addFactorCheck, but the broadcast that comes back is of the kind addCheck, which is why
// the scenarios name that one.
QVariantMap purchase(qint64 supplier) {
    return {{"type", "addFactorCheck"},
            {"allLogs",
             QVariantList{salemessages::purchaseLine(kEspresso, 10, QStringLiteral("قهوه اسپرسو"),
                                                     QStringLiteral("عدد"), 1600, 950)}},
            {"factorCode", "F-20"},
            {"checkPrice", "9500"},
            {"checkDate", ""},
            {"checkDescription", ""},
            {"checkSerial", ""},
            {"selectedProviderId", supplier},
            {"hasCheck", "0"},
            {"updateSerial", 0}};
}

// A customer's transaction as the server stores it; a later one of the same id replaces it.
QVariantMap transaction(qint64 amount) {
    // The id is fixed, so the calls with 1000 and 2500 speak of the same row and differ in nothing
    // but the amount.
    return {{"type", "addStoreUserTransaction"},
            {"id", 9001},
            {"phone", "09124444444"},
            {"amount", amount},
            {"transactionType", "document"},
            {"date", "2025-03-07 10:00:00"},
            {"description", ""},
            {"invoiceIds", "0"}};
}

// The cake's formula: `milk` litres of raw material 701 per cake.
QVariantMap formula(double milk) {
    // Both calls, with 0.25 and then 0.5, name the same cake and the same raw material, so the
    // second has to replace the first and not add to it.
    return {{"type", "saveFormula"},
            {"mainProductId", kCake},
            {"allInitProduct", QVariantList{QVariantMap{{"initProductId", 701}, {"count", milk}}}}};
}

// One record's life: the message that makes it (answered as the kind `creates`) and the one that
// ends or changes it (answered as `ends`), made from the broadcast that created it.
struct Scenario {
    // Compared with the kind in the server's answer to the first message; it also forms part of
    // the row's name and counts as covered in the check of all kinds.
    QString creates;
    // The kind of the second broadcast. It can differ from the type of the message that end
    // builds, as with updateStoreInitProduct, which is listed here as updateInitStoreProduct.
    QString ends;
    // A function and not a finished message, so that dates and times are taken when the row runs
    // and not when the table is built.
    std::function<QVariantMap()> create;
    // Gets the whole answer to the first message, because the key that holds the record's id
    // changes from kind to kind: invoiceId, checkId, productId, providerId or plain id.
    std::function<QVariantMap(const QVariantMap& created)> end;
};

// Built on the first call and kept for the life of the process. The data function hands out
// positions in this list and the test looks them up again, so both must see the same order.
const QList<Scenario>& scenarios() {
    static const QList<Scenario> list = {
        {"addOrder", "addOrderToInvoices",
         [] {
             // Two espressos for table 5. The other table-order scenarios start from the same
             // order, so they differ only in what happens to it afterwards.
             return salemessages::newTableOrder({{kEspresso, 2, 0}}, "5");
         },
         // Sold less than it reserved: the stock moves by the difference.
         [](const QVariantMap& created) {
             // Here two were reserved and one is sold, so a difference of one espresso has to come
             // out the same on both devices.
             return salemessages::tableCheckout(created.value("invoiceId").toLongLong(),
                                                {salemessages::line(kEspresso, 1, 1500)}, "", 0,
                                                false);
         }},
        {"addOrder", "deleteOrder",
         [] {
             return salemessages::newTableOrder({{kEspresso, 2, 0}}, "5");
         },
         [](const QVariantMap& created) {
             return QVariantMap{{"type", "deleteOrder"}, {"invoiceId", created.value("invoiceId")}};
         }},
        {"addOrder", "editInvoiceOrders",
         [] {
             return salemessages::newTableOrder({{kEspresso, 2, 0}}, "5");
         },
         [](const QVariantMap& created) {
             // Each edited line gives the new count and then the former one: espresso goes from 2
             // to 3, and the cake, not ordered before, from 0 to 1. The former count has to agree
             // with the order placed above.
             return QVariantMap{{"type", "editInvoiceOrders"},
                                {"allOrders", orderlines::editedLinesText(
                                                  {{kEspresso, 3, 2, 0}, {kCake, 1, 0, 1}})},
                                {"invoiceId", created.value("invoiceId")},
                                {"tableNumber", "5"}};
         }},
        {"addOrder", "approveOrder",
         [] {
             return salemessages::newTableOrder({{kEspresso, 2, 0}}, "5");
         },
         [](const QVariantMap& created) {
             // Approval changes the order but does not end it, so the record must still be there
             // on both devices afterwards.
             return QVariantMap{{"type", "approveOrder"},
                                {"invoiceId", created.value("invoiceId")}};
         }},
        {"addMainOrder", "deleteMainStoreInvoice", [] { return counterSale("C-1", "", false); },
         [](const QVariantMap& created) {
             return QVariantMap{{"type", "deleteMainStoreInvoice"},
                                {"invoiceId", created.value("invoiceId")}};
         }},
        {"addMainOrder", "editMainOrder", [] { return counterSale("C-2", "", false); },
         [](const QVariantMap& created) {
             // One espresso is left of two, so the sale falls from 3000 to 1500. The credit flag's
             // key is hasDebt in this message and hasDept in the sale message.
             return QVariantMap{{"type", "editMainOrder"},
                                {"invoiceId", created.value("invoiceId")},
                                {"allOrders", QVariantList{salemessages::line(kEspresso, 1, 1500)}},
                                {"off", 0},
                                {"clubOff", 0},
                                {"debt", 0},
                                {"hasDebt", false}};
         }},
        {"addMainOrder", "payMainStoreInvoice",
         [] { return counterSale("C-3", "09124444444", true); },
         [](const QVariantMap& created) {
             // The cash covers the whole sale, 2 × 1500 = 3000, and the phone is the one the sale
             // was made to.
             return QVariantMap{{"type", "payMainStoreInvoice"},
                                {"invoiceId", created.value("invoiceId")},
                                {"phone", "09124444444"},
                                {"paymentItems", QVariantMap{{"cash", 3000}}}};
         }},
        {"addPreMainInvoiceToMainInvoices", "deleteMainStoreInvoice",
         [] {
             // The upload has the same fields as a counter sale; inserting under the existing key
             // "type" replaces the value, so just the kind of message changes.
             QVariantMap upload = counterSale("C-kept-1", "", false);
             upload.insert("type", "addPreMainInvoiceToMainInvoices");
             return upload;
         },
         [](const QVariantMap& created) {
             return QVariantMap{{"type", "deleteMainStoreInvoice"},
                                {"invoiceId", created.value("invoiceId")}};
         }},
        {"addNewExpense", "deleteExpense",
         [] {
             return QVariantMap{{"type", "addNewExpense"},
                                {"name", "اجاره"},
                                {"price", "150000"},
                                {"date", today()},
                                {"deviceCode", "DV9"}};
         },
         [](const QVariantMap& created) {
             // The answer holds the new expense's id under "id", while the delete message expects
             // it under "expenseId".
             return QVariantMap{{"type", "deleteExpense"}, {"expenseId", created.value("id")}};
         }},
        {"addCheck", "deleteCheck", [] { return purchase(1); },
         [](const QVariantMap& created) {
             return QVariantMap{{"type", "deleteCheck"}, {"checkId", created.value("checkId")}};
         }},
        {"addCheck", "changeCheckSituation", [] { return purchase(1); },
         [](const QVariantMap& created) {
             // Changes a single field of the check, so a device that applied this without the
             // purchase before it would have no row to change.
             return QVariantMap{{"type", "changeCheckSituation"},
                                {"checkId", created.value("checkId")},
                                {"situation", 1}};
         }},
        {"addStoreProduct", "deleteStoreProduct", [] { return newProduct(); },
         [](const QVariantMap& created) {
             return QVariantMap{{"type", "deleteStoreProduct"},
                                {"productId", created.value("productId")}};
         }},
        {"addStoreProduct", "updateProductSerial", [] { return newProduct(); },
         [](const QVariantMap& created) {
             // The new serial differs from the one in newProduct, so a device still holding the
             // old value shows up in the comparison.
             return QVariantMap{{"type", "updateProductSerial"},
                                {"productId", created.value("productId")},
                                {"serial", "6260001000029"}};
         }},
        {"addStoreProduct", "deleteMultipleStoreProducts", [] { return newProduct(); },
         [](const QVariantMap& created) {
             // The bulk form takes a list, here with one id; the single delete has a scenario of
             // its own.
             return QVariantMap{{"type", "deleteMultipleStoreProducts"},
                                {"productIds", QVariantList{created.value("productId")}}};
         }},
        {"addMainOrder", "payMultiInvoice", [] { return counterSale("C-4", "09124444444", true); },
         [](const QVariantMap& created) {
             // Names the invoices only, with no amount, whereas payDocument below states how much
             // is paid on each.
             return QVariantMap{{"type", "payMultiInvoice"},
                                {"invoices", QVariantList{created.value("invoiceId")}}};
         }},
        {"addMainOrder", "payDocument", [] { return counterSale("C-5", "09124444444", true); },
         [](const QVariantMap& created) {
             // A part payment: 1000 of the 3000 sold on credit. The amount of the document equals
             // the sum of its entries, here the one entry with 1000. Unlike the other messages,
             // the content sits one level down, under "data".
             return QVariantMap{
                 {"type", "payDocument"},
                 {"data", QVariantMap{{"phone", "09124444444"},
                                      {"amount", 1000},
                                      {"transactionType", "document"},
                                      {"invoice_ids",
                                       QVariantList{QVariantMap{{"id", created.value("invoiceId")},
                                                                {"type", "partial"},
                                                                {"debt", 1000}}}}}}};
         }},
        {"addStoreUserTransaction", "addStoreUserTransaction", [] { return transaction(1000); },
         [](const QVariantMap&) { return transaction(2500); }},
        {"addCheck", "editFactorCheck", [] { return purchase(1); },
         [](const QVariantMap& created) {
             // Starts from the same purchase, so that only what is changed below differs from the
             // record already stored.
             QVariantMap edited = purchase(1);
             edited.insert("type", "editFactorCheck");
             edited.insert("checkId", created.value("checkId"));
             edited.remove("updateSerial");
             // toList and toMap return copies, so the changed line has to be put back into the
             // message; otherwise the count would stay at 10 and the edit would change nothing.
             QVariantMap line = edited.value("allLogs").toList().first().toMap();
             line.insert("count", 4);
             edited.insert("allLogs", QVariantList{line});
             return edited;
         }},
        {"addCheck", "editCheck", [] { return purchase(1); },
         [](const QVariantMap& created) {
             // Changes the check's own fields, the factor code from F-20 to F-12 and the price
             // from 9500 to 60000, and leaves both product lists empty.
             return QVariantMap{{"type", "editCheck"},       {"checkId", created.value("checkId")},
                                {"checkDate", "2025/04/01"}, {"checkDescription", ""},
                                {"checkSerial", "CH-9"},     {"checkPrice", 60000},
                                {"factorCode", "F-12"},      {"providerId", 1},
                                {"items", QVariantList{}},   {"productCount", QVariantList{}}};
         }},
        {"addStoreProduct", "updateStoreProduct", [] { return newProduct(); },
         [](const QVariantMap& created) {
             // This message names the product under "id", not "productId". The serial, unit and
             // category repeat the values from newProduct, while the name and both prices change,
             // the sale price from 2500 to 2700.
             return QVariantMap{{"type", "updateStoreProduct"},
                                {"id", created.value("productId")},
                                {"name", "چای ماسالا ویژه"},
                                {"category", "نوشیدنی گرم"},
                                {"off", 0},
                                {"salePrice", 2700},
                                {"productionPrice", 950},
                                {"serial", "6260001000012"},
                                {"unit", "عدد"},
                                {"changeDate", "0"},
                                {"expired", ""}};
         }},
        {"addStoreProduct", "editStoreProductCount", [] { return newProduct(); },
         [](const QVariantMap& created) {
             // Changes the stock and both prices in one message, so a device that applied just a
             // part of it would differ in at least one column.
             return QVariantMap{{"type", "editStoreProductCount"},
                                {"storeProductId", created.value("productId")},
                                {"changeType", "add"},
                                {"newCount", "3"},
                                {"newSalePrice", "2600"},
                                {"newProductionPrice", "950"}};
         }},
        {"addStoreProduct", "editStoreProductCountByFormula", [] { return newProduct(); },
         [](const QVariantMap& created) {
             // The prices repeat those of the new product, 2500 and 900, and no raw materials are
             // listed, so the count is what sets this message apart.
             return QVariantMap{{"type", "editStoreProductCountByFormula"},
                                {"storeProductId", created.value("productId")},
                                {"newCount", 4},
                                {"newSalePrice", 2500},
                                {"newProductionPrice", 900},
                                {"initProducts", QVariantList{}}};
         }},
        {"addStoreProduct", "bulkIncreasePrice", [] { return newProduct(); },
         [](const QVariantMap& created) {
             // The increase is a fixed amount and not a percentage: 500 on top of 2500 makes 3000.
             return QVariantMap{{"type", "bulkIncreasePrice"},
                                {"increaseType", "amount"},
                                {"value", "500"},
                                {"productIds", QVariantList{created.value("productId")}}};
         }},
        {"addInitFactorCheck", "deleteInitCheck",
         [] {
             // A purchase of raw material, which has its own kinds beside those for products. The
             // check price fits the line: 3 × 450 = 1350.
             return QVariantMap{
                 {"type", "addInitFactorCheck"},
                 {"allLogs",
                  QVariantList{QVariantMap{{"productId", 701}, {"count", "3"}, {"price", "450"}}}},
                 {"factorCode", "M-1"},
                 {"checkPrice", "1350"},
                 {"checkDescription", ""},
                 {"selectedProviderId", 1},
                 {"hasCheck", "0"}};
         },
         [](const QVariantMap& created) {
             return QVariantMap{{"type", "deleteInitCheck"}, {"checkId", created.value("checkId")}};
         }},
        {"saveFormula", "saveFormula", [] { return formula(0.25); },
         [](const QVariantMap&) { return formula(0.5); }},
        {"addNewStoreUser", "updateWinnersLottery",
         [] {
             return QVariantMap{{"type", "addNewStoreUser"},
                                {"name", "سارا"},
                                {"phone", "09128888888"},
                                {"address", ""}};
         },
         [](const QVariantMap& created) {
             // The customer is named by the id from the answer, not by phone, so the prize can
             // only be built once the server has created the customer.
             return QVariantMap{
                 {"type", "updateWinnersLottery"},
                 {"details",
                  QVariantList{QVariantMap{{"userId", created.value("id")}, {"discount", 1000}}}}};
         }},
        {"addNewStoreUser", "editStoreUser",
         [] {
             return QVariantMap{{"type", "addNewStoreUser"},
                                {"name", "مریم"},
                                {"phone", "09127777777"},
                                {"address", "تهران"}};
         },
         [](const QVariantMap& created) {
             // The phone is left out, as the customer is found by userId; the name and address
             // both differ from those stored first.
             return QVariantMap{{"type", "editStoreUser"},
                                {"userId", created.value("id")},
                                {"name", "مریم احمدی"},
                                {"address", "کرج"}};
         }},
        {"addNewReminder", "deleteReminder",
         [] {
             // The date is counted from the current day, so the reminder is three days ahead
             // whenever the test runs.
             return QVariantMap{{"type", "addNewReminder"},
                                {"title", "تمدید بیمه"},
                                {"description", "بیمه مغازه"},
                                {"date", QDate::currentDate().addDays(3).toString(Qt::ISODate)},
                                {"addedDate", today()}};
         },
         [](const QVariantMap& created) {
             return QVariantMap{{"type", "deleteReminder"}, {"id", created.value("id")}};
         }},
        {"addNewReminder", "updateReminder",
         [] {
             return QVariantMap{{"type", "addNewReminder"},
                                {"title", "تمدید بیمه"},
                                {"description", "بیمه مغازه"},
                                {"date", QDate::currentDate().addDays(3).toString(Qt::ISODate)},
                                {"addedDate", today()}};
         },
         [](const QVariantMap& created) {
             // Every field the user enters changes, and the date moves from three to five days
             // ahead, so a reminder left in its first state differs in several columns.
             return QVariantMap{{"type", "updateReminder"},
                                {"id", created.value("id")},
                                {"title", "تمدید بیمه ماشین"},
                                {"description", "بیمه"},
                                {"date", QDate::currentDate().addDays(5).toString(Qt::ISODate)},
                                {"addedDate", today()}};
         }},
        {"addProvider", "updateProviderName",
         [] {
             return QVariantMap{{"type", "addProvider"}, {"name", "پخش البرز"}};
         },
         [](const QVariantMap& created) {
             // The new name extends the old one, so the comparison has to look at the whole text
             // to see the change.
             return QVariantMap{{"type", "updateProviderName"},
                                {"providerId", created.value("providerId")},
                                {"newName", "پخش البرز تهران"}};
         }},
        {"addNewProviderOrder", "addNewProviderOrder",
         [] {
             return QVariantMap{{"type", "addNewProviderOrder"},
                                {"logo", ""},
                                {"firstProduct", "شکر"},
                                {"provider", "پخش البرز"},
                                {"finalPrice", 50000},
                                {"date", today()},
                                {"situation", "0"}};
         },
         // The order's newer state replaces the one before.
         [](const QVariantMap& created) {
             // Copies the answer, so the second message keeps the identity the server gave the
             // order. The temporaryId is taken out because it belongs to the first broadcast, and
             // the situation goes from 0 to 2 to make the newer state visible.
             QVariantMap newer = created;
             newer.remove("temporaryId");
             newer.insert("situation", "2");
             return newer;
         }},
        {"addInitStoreProduct", "updateInitStoreProduct",
         [] {
             return QVariantMap{{"type", "addInitStoreProduct"},
                                {"name", "شیر"},
                                {"price", "400"},
                                {"count", "5"},
                                {"unit", "لیتر"}};
         },
         [](const QVariantMap& created) {
             // Price and name change while the count stays at 5, so a difference in stock would
             // come from something other than this message.
             return QVariantMap{{"type", "updateStoreInitProduct"},
                                {"id", created.value("productId")},
                                {"name", "شیر پرچرب"},
                                {"price", "450"},
                                {"count", "5"},
                                {"unit", "لیتر"}};
         }},
        {"storeEmployeeActionBroadcast", "storeEmployeeActionBroadcast",
         [] {
             // One message type serves several employee actions, with "action" choosing between
             // them. Both steps come back as the same kind of broadcast, so this scenario has the
             // same name twice.
             return QVariantMap{{"type", "storeEmployeeAction"}, {"action", "add"},
                                {"name", "علی رضایی"},           {"phone", "09350000001"},
                                {"nationalCode", "0012345678"},  {"role", "باریستا"},
                                {"baseSalary", 12000000},        {"hireDate", "1403-01-15"}};
         },
         [](const QVariantMap& created) {
             // For employees the new id lies inside the answer's "result" map, not at the top
             // level as with the other records.
             return QVariantMap{{"type", "storeEmployeeAction"},
                                {"action", "toggle_active"},
                                {"id", created.value("result").toMap().value("id")}};
         }},
    };
    return list;
}

}  // namespace

class MissedFrameEveryKindTest : public QObject {
    Q_OBJECT

    std::unique_ptr<StoreDevices> _devices;

    // The reference is valid only between init and cleanup, since each row gets a new set of
    // devices.
    TestServer& server() { return _devices->server(); }

    // Sends a message as a screen of the other device sends it (through this process's link, in
    // its name), without waiting for this device; the running number of its first answer once
    // the double numbered it (0 when none came).
    qint64 sendElsewhere(QVariantMap message) {
        // The message is a copy, so the caller's map stays as it is. Inserting replaces a deviceId
        // the message already has, as in the provider order built from an earlier answer.
        message.insert(QStringLiteral("deviceId"), kElsewhere);
        return _devices->sendNumbered(message);
    }

    // Every device applied the last broadcast and folded the sold lines it made.
    bool caughtUp() {
        // The extra condition is asked of each device. Sold lines are folded in after the
        // broadcast itself is applied, so comparing before the pending table is empty could report
        // differences that are merely a matter of timing. A query that gives no row counts as 0
        // pending lines.
        return _devices->allCaughtUp([&](const QString& device) {
            return _devices->rowsOn(device, "SELECT COUNT(*) AS n FROM SoldLinesPending")
                       .value(0)
                       .value("n")
                       .toInt() <= 0;
        });
    }

private slots:
    // Runs before every row, so no scenario sees records of another. B is copied after A has
    // signed in and before the link opens, which gives both the same starting rows. The last wait
    // makes sure that no frame from the start-up is still on its way when the test begins to drop
    // frames.
    void init() {
        _devices = std::make_unique<StoreDevices>(QStringLiteral("missed_frame_every_kind"));
        QVERIFY(_devices->started());
        QVERIFY(_devices->signInHere("A", false));
        QVERIFY(_devices->copyHere("B"));
        QVERIFY(_devices->linkHere());
        QVERIFY(_devices->startProgram("B", "DeviceB"));
        QVERIFY(caughtUp());
    }
    void cleanup() { _devices.reset(); }

    // Every kind that makes a record a later kind ends or changes has its row; the kinds come
    // from the handler's own list, so a kind added there without a row is named here.
    void everyRecordMakingKindHasARow() {
        QSet<QString> covered;
        // A kind counts as covered whether it makes a record or ends one, so a single scenario can
        // cover two kinds.
        for (const Scenario& scenario : scenarios()) covered << scenario.creates << scenario.ends;
        QStringList missing;
        for (const broadcast::BroadcastKind& kind : broadcast::broadcastKinds()) {
            // A kind passes if it has a scenario or is listed with a reason for having none; the
            // names of all others are collected, so one run shows every gap.
            if (!covered.contains(kind.name) && !kindsWithoutRow().contains(kind.name))
                missing << kind.name;
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(", ")));
    }

    void recordEndedElsewhereNeverComesBack_data() {
        QTest::addColumn<int>("scenario");
        // Passes the position and not the scenario, because a test column needs a type known to
        // Qt's meta-type system, which an int already is.
        for (int i = 0; i < scenarios().size(); ++i) {
            const Scenario& s = scenarios().at(i);
            // The row is named after both kinds, so a failing pair can be read from the output and
            // run alone by that name.
            QTest::newRow(qPrintable(s.creates + QStringLiteral(" then ") + s.ends)) << i;
        }
    }
    void recordEndedElsewhereNeverComesBack() {
        QFETCH(int, scenario);
        const Scenario& s = scenarios().at(scenario);
        // The double numbers its links, and frames are to be lost on this process's link only; B
        // must go on receiving everything.
        const int here = missedframe::linkOfThisDevice(server());
        QVERIFY(here > 0);

        // Every frame the record's message brings is lost on the way to this device.
        server().setLostOnLink(here, [](const QVariantMap&) { return true; });
        const qint64 created = sendElsewhere(s.create());
        QVERIFY(created > 0);
        // One message can bring more than one broadcast, so the last number may be higher than
        // that of the first answer.
        const qint64 lastOfIt = _devices->lastNumber();
        // Once B has applied the last of these broadcasts, the double has sent them all. Ending
        // the loss earlier could let a late frame reach this device, and there would be no hole to
        // fill. The limit is 30 seconds.
        QVERIFY(QTest::qWaitFor([&] { return _devices->applied("B", lastOfIt); }, 30000));
        // Link 0 with an empty filter ends the loss, so the next frame arrives here as usual.
        server().setLostOnLink(0, {});
        const QVariantMap answer = _devices->answerOf(created);
        // Some answers carry their kind under "message" and not "type", so the second is used when
        // the first is absent.
        QCOMPARE(answer.value("type", answer.value("message")).toString(), s.creates);
        // Proves that the frame really was missed; if this device had applied it, the rest of the
        // test would pass without testing anything.
        QVERIFY(!_devices->applied("A", created));

        // The record is ended elsewhere; that frame shows this device the hole.
        const qint64 ended = sendElsewhere(s.end(answer));
        QVERIFY(ended > 0);
        QVERIFY(caughtUp());
        // Frames that arrive beyond a hole are held back until the missing ones are in, so the
        // databases are compared only after the holding has ended.
        QTRY_VERIFY(!desktopLink()->holdingLiveFrames());
        // The differences are kept and not checked at once, so the second round still runs and a
        // failure shows the results of both.
        QStringList differences = missedframe::storeDifferences(*_devices, "A", "B");

        // The same frames again, live and in a page, change nothing.
        QList<TestServer::BacklogEntry> again;
        for (const TestServer::BacklogEntry& entry : server().storedBroadcasts(kStore)) {
            // Takes everything from the record's first broadcast onwards, so both the making and
            // the ending are delivered again. If the record had number 120 and its end 121, both
            // would be taken and 119 left out.
            if (entry.id >= created)
                again << entry;
        }
        // First all of them as one page, then each one alone as a live frame, because the two ways
        // of delivery must both leave applied broadcasts alone.
        server().sendBacklogFrame(kStore, again, false);
        for (const TestServer::BacklogEntry& entry : std::as_const(again))
            server().sendRawText(
                kStore, QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(entry.data))
                                              .toJson(QJsonDocument::Compact)));
        // The repeated frames must not have cost this device its link; with the link gone, the
        // checks below would say nothing about how they were handled.
        QVERIFY(missedframe::linkOfThisDevice(server()) > 0);
        // These numbers were applied before, so caughtUp alone could succeed while the repeated
        // frames are still being worked through.
        QTRY_VERIFY(!desktopLink()->busyApplying());
        QVERIFY(caughtUp());
        // The prefix separates differences caused by the repetition from those left after the hole
        // was filled.
        for (const QString& difference : missedframe::storeDifferences(*_devices, "A", "B"))
            differences << QStringLiteral("after the frames came again: ") + difference;
        // Each difference gets its own line, and noquote prints it without quotation marks or
        // escaped characters, which keeps Persian text readable.
        for (const QString& difference : std::as_const(differences))
            qInfo().noquote() << difference;
        QVERIFY2(
            differences.isEmpty(),
            qPrintable(QStringLiteral("%1 differences, listed above").arg(differences.size())));
    }

private:
    // Kinds with no row, and why.
    static const QHash<QString, QString>& kindsWithoutRow() {
        // The key is the kind as the handler's list names it and the value is the reason, which is
        // there for the reader; the check looks at the keys alone.
        static const QHash<QString, QString> kinds = {
            {"resetTurn", "the queue's cycle: no record"},
            {"updateTurnResetTime", "the queue's cycle: no record"},
            {"printInPc", "a print request: nothing stored"},
            {"sendSMS", "a notice: nothing stored"},
            {"editStoreProfile", "the account row: made by sign-in, never ended"},
        };
        return kinds;
    }
};

QTEST_MAIN(MissedFrameEveryKindTest)
#include "missed_frame_every_kind_test.moc"
