/*
 * Runs store broadcasts through their registered handlers against the shared database and gives
 * tests the means to seed it and inspect the outcome. A test opens a fresh database, seeds rows,
 * turns JSON text into a map and applies it; the handler's events are recorded on the way instead
 * of reaching a real outlet. The result can then be checked with single-value queries, or as a
 * text dump of the store's tables. Everything works on DB::instance(), so one open database is
 * shared by all the helpers, and the sample broadcasts rely on the ids that the store seed
 * inserts.
 */
#include "support/broadcast_fixture.h"

#include "db/db.h"
#include "link/broadcast_kinds.h"
#include "support/test_env.h"
#include "db/settings_store.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <exception>

namespace bfix {

namespace {

// Stands in for the real outlet and keeps what a handler sends. Both lists grow together in
// invoke, so the same index gives an event's name and its data; payload() on the result depends on
// that pairing.
class RecordingOutlet : public EventOutlet {
public:
    void invoke(const QString& name, const QVariantMap& data) override {
        names.append(name);
        payloads.append(data);
    }
    QStringList names;
    QList<QVariantMap> payloads;
};

}  // namespace

// Looks up the first event of that name; later ones with the same name are reachable only through
// the lists. An event that never fired and one sent with empty data both give an empty map, so
// check events to tell them apart.
QVariantMap Applied::payload(const QString& event) const {
    const int i = events.indexOf(event);
    return i < 0 ? QVariantMap() : payloads.at(i);
}

bool openFresh(const QString& name) {
    return DB::instance().open(testenv::freshDir(name));
}

// Text that does not parse, or whose top level is not an object, gives an empty map and no error.
// Callers that need to know must test for emptiness, as checkKindRow does.
QVariantMap json(const QString& text) {
    return QJsonDocument::fromJson(text.toUtf8()).object().toVariantMap();
}

// Finds the handler for the broadcast's kind, runs it inside one transaction and reports the
// outcome. Exceptions derived from std::exception are turned into a failed result, so a test can
// expect a failure without catching anything itself.
Applied apply(const QVariantMap& broadcast, const QString& deviceId) {
    Applied out;
    QString kind = broadcast.value(QStringLiteral("message")).toString();
    // The type field is used only where message is absent or null; a broadcast with both goes by
    // message.
    if (broadcast.value(QStringLiteral("message")).isNull())
        kind = broadcast.value(QStringLiteral("type")).toString();
    broadcast::Branch branch = nullptr;
    for (const auto& k : broadcast::broadcastKinds()) {
        if (k.name == kind) {
            branch = k.branch;
            break;
        }
    }
    // Returns before the transaction starts, so an unknown kind touches neither the database nor
    // an outlet.
    if (!branch) {
        out.error = QStringLiteral("unknown kind");
        return out;
    }
    RecordingOutlet outlet;
    const broadcast::BroadcastContext ctx{broadcast, outlet, deviceId, false, kind};
    broadcast::BranchResult result = broadcast::BranchResult::NotApplied;
    try {
        // The lambda returns true whatever the handler answered. A handler that returns NotApplied
        // therefore does not make the transaction fail: ok can be true while markerWanted is
        // false. A failure comes from an exception or from the transaction itself.
        out.ok = DB::instance().transaction([&] {
            result = branch(ctx);
            return true;
        });
    } catch (const std::exception& e) {
        out.ok = false;
        out.error = QString::fromUtf8(e.what());
    }
    // Events are copied only on success. A handler may have invoked the outlet before it threw,
    // and those events must not look as if they belonged to a completed broadcast.
    if (out.ok) {
        out.markerWanted = result == broadcast::BranchResult::Applied;
        out.events = outlet.names;
        out.payloads = outlet.payloads;
    }
    return out;
}

bool exec(const QString& sql) {
    return DB::instance().exec(sql);
}

QString value(const QString& sql) {
    bool ok = false;
    const auto row = DB::instance().selectFirst(sql, {}, &ok);
    if (!row || row->isEmpty())
        return QStringLiteral("<none>");
    const QVariant v = row->first();
    return v.isNull() ? QStringLiteral("NULL") : v.toString();
}

// The table name is joined into the SQL because a name cannot be bound as a parameter, so pass a
// plain table name.
int rowCount(const QString& table) {
    return value(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
}

// An existing product with this id is replaced as a whole, which also resets its sale counts and
// past prices to 0. The count is bound twice, for count and for pCount, so both start equal.
bool seedProduct(qint64 id, double count, qint64 price, qint64 productionPrice,
                 const QString& name) {
    return DB::instance().exec(
        "INSERT OR REPLACE INTO StoreProducts (id, name, items, count, pCount, unit, expired, "
        "price, off, productionPrice, finalPrice, saleCount, pSaleCount, kID, image, pastProductionPrice, pastPrice) VALUES (?, ?, '{}', ?, ?, 'عدد', '', ?, 0, ?, 0, 0, 0, '', '', 0, 0)",
        {id, name, count, count, price, productionPrice});
}

bool seedAccount() {
    return DB::instance().exec(
        "INSERT OR REPLACE INTO Users (id, userName, userCode, name, city, latitude, longitude) VALUES (7, '09120000000', 'secret', 'فروشگاه', 'تهران', '35.1', '51.2')");
}

// Writes one line for each row: the table name, a colon and the cells as column=value joined by
// bars. The expense from seedStore gives a line that starts with Expenses: and has name=rent among
// its cells. Tables come in the order of the list and rows by id, so the order of insertion does
// not affect the text and two dumps can be compared as strings.
QString dump() {
    // The store's replicated tables; the replay marker and per-device settings are left out.
    static const QStringList tables = {"StoreProducts",
                                       "WaitingInvoices",
                                       "StoreMainInvoices",
                                       "Expenses",
                                       "StoreUsers",
                                       "InvoiceModels",
                                       "StoreCheck",
                                       "StoreProviders",
                                       "Reminders",
                                       "StoreInitProducts",
                                       "StoreInitProductFormula",
                                       "StoreUserTransactions",
                                       "StoreEmployees",
                                       "EmployeeAttendance",
                                       "EmployeeSalarySlips",
                                       "Users"};
    QStringList lines;
    for (const QString& table : tables) {
        QSqlQuery q(DB::instance().database());
        // A table whose query fails is passed over and adds no lines, just like an empty one. The
        // ordering needs an id column in each listed table.
        if (!q.exec(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" ORDER BY id")))
            continue;
        while (q.next()) {
            QStringList cells;
            const QSqlRecord rec = q.record();
            for (int i = 0; i < rec.count(); ++i) {
                // The time a purchase was recorded is this device's own clock.
                if (rec.fieldName(i) == QStringLiteral("addedDate") && table == "StoreCheck")
                    continue;
                // The column name is part of the cell, so a renamed column changes the dump too.
                // NULL and empty text look the same here, with nothing after the equals sign.
                cells.append(rec.fieldName(i) + "=" + q.value(i).toString());
            }
            lines.append(table + ": " + cells.join(QStringLiteral("|")));
        }
    }
    return lines.join(u'\n');
}

// Fills the database with the rows that the sample broadcasts aim at. Products and the account
// replace rows with the same id, but the other rows go in by plain INSERT, so start from a freshly
// opened database.
bool seedStore() {
    // The ids are shared with sampleBroadcasts: waiting invoice 12, sales 5 to 7, checks 70 and
    // 72, reminder 8, customer 3, supplier 4 and raw materials 30 and 31. Change them in both
    // places. The INSERTs without a column list depend on the table's column order and count.
    // Neighbouring literals join into one statement, and a comma ends it.
    const QStringList statements = {
        "INSERT INTO StoreInitProducts (id, name, price, count, unit) VALUES "
        "(30, 'flour', 100, 1.5, 'kg'), (31, 'milk', 50, 10, 'l')",
        "INSERT INTO StoreUsers (id, seqId, name, phone, selected, lottery, address) VALUES "
        "(3, 41, 'Sara', '0912', 0, 50000, 'Tehran')",
        "INSERT INTO StoreProviders VALUES (4, 'old')",
        "INSERT INTO WaitingInvoices VALUES (12, 'w', 'n', '5', "
        "'{\"a\":{\"productId\":1,\"count\":2},\"b\":{\"productId\":2,\"count\":1}}', 1, '', 6)",
        "INSERT INTO StoreMainInvoices (id, off, phone, paymentItems, date, time, allOrders, "
        "debt, hasDebt, finalPrice, remindPrice) VALUES "
        "(5, 0, '0912', '{}', '2025-03-01', '10:00', '[]', 500, 1, 0, 0), "
        "(6, 0, '0912', '{}', '2025-03-02', '11:00', '[]', 300, 1, 0, 0), "
        "(7, 0, '0912', '{}', '2025-03-03', '12:00', '[]', 900, 1, 0, 0)",
        "INSERT INTO StoreCheck (id, storeProviderId, price, factorCode, code, description, "
        "allLogs, date, addedDate, isPassed, checkType) VALUES "
        "(70, 4, 1, 'f', 'c', 'd', '[]', '2025/1/1', 'x', 1, 'main'), "
        "(72, 4, 1, 'f', 'c', 'd', '[]', '2025/1/1', 'x', 0, 'init')",
        "INSERT INTO Expenses (id, name, date, price) VALUES (5, 'rent', '2025-03-01', '900')",
        "INSERT INTO Reminders VALUES (8, 't', 'd', '2025-03-07', '2025-03-01')",
    };
    // Evaluated from left to right and stopped at the first failure, so the first-run value is
    // written only once the default settings are in.
    if (!seedProduct(1, 10, 10000, 8000) || !seedProduct(2, 4, 5000, 3000) ||
        !seedProduct(3, 20, 2000, 1000, QStringLiteral("third")) || !seedAccount() ||
        !SettingsStore(DB::instance()).insertDefaultSettings() ||
        SettingsStore(DB::instance()).updateFirstRun(0) != WriteResult::Written)
        return false;
    for (const QString& sql : statements) {
        if (!exec(sql))
            return false;
    }
    return true;
}

// Gives the samples in an order that matters when they are applied one after another, because
// later ones use rows that earlier ones add. Check 73 is added, then has its situation changed and
// is later edited; raw material 32 is added before saveFormula names it; expense 56, reminder 9
// and product 9 are added and later deleted. Put a new sample after those it builds on.
QList<QVariantMap> sampleBroadcasts() {
    // The same kind of field comes in different forms on purpose of coverage: ids and counts as
    // numbers or as strings, and order lists as JSON or as a string holding JSON. Some entries
    // name ids that seedStore does not insert, such as product 99 and customer 99. Keep this
    // variety when editing a sample.
    static const char* const texts[] = {
        // Sales, table orders, queue numbers and payments.
        R"({"message":"addMainOrder","deviceId":"device-A","invoiceId":501,"off":0,"phone":"0912","debt":10000,"hasDebt":true,"seqId":"3","turn":"7","deviceCode":"D1","date":"2025-03-07","time":"09:10","allOrders":[{"basePrice":12000,"count":2},{"basePrice":5000}],"allNewProductCount":[{"productId":1,"count":"8"},{"productId":2,"count":3.5}]})",
        R"({"message":"addOrder","deviceId":"device-B","invoiceId":"40","sender":"waiter","storeId":"7","tableNumber":3,"number":"Ali","orders":{"a":{"productId":1,"count":2,"addCount":2,"name":"Joe's 12:30"}}})",
        R"({"message":"approveOrder","invoiceId":40})",
        R"({"message":"editInvoiceOrders","invoiceId":12,"isNew":true,"allOrders":"{\"a\":{\"productId\":\"2\",\"count\":3,\"addCount\":1}}"})",
        R"({"message":"addCheck","checkId":73,"checkDate":"2025/3/9","checkDescription":"d","checkSerial":"s","checkPrice":"12000","factorCode":"f","providerId":4,"isPassed":1,"allLogs":[{"productId":1,"count":2.5},{"productId":99,"count":1}]})",
        R"({"message":"resetTurn"})",
        R"({"message":"addOrderToInvoices","deviceId":"device-B","newInvoiceId":900,"invoiceId":12,"phone":"0912","userDbId":3,"newUserPhone":"0912","newInvoiceOff":0,"debt":0,"sendFactor":false})",
        R"({"message":"updateTurnResetTime","resetTime":" 06:30 "})",
        R"({"message":"addOrder","invoiceId":41,"sender":"w","turn":5,"orders":[{"productId":2,"count":1}]})",
        R"({"message":"addNewExpense","id":56,"name":"gas","price":"1200","date":["2025",3,7],"deviceCode":"D2"})",
        R"({"message":"deleteOrder","invoiceId":"41"})",
        R"({"message":"addPreMainInvoiceToMainInvoices","deviceId":"device-C","invoiceId":600,"payId":"ABC-123456-1","seqId":8,"deviceCode":"D3","off":0,"phone":"","debt":0,"date":"2025-03-07","time":"08:00","allOrders":[{"basePrice":10,"count":3}],"allNewProductCount":[{"productId":3,"count":17}]})",
        R"({"message":"editMainOrder","invoiceId":5,"off":100,"phone":"0912","debt":1000,"hasDebt":true,"paymentItems":[{"a":1}],"allOrders":[{"basePrice":3000,"count":2}],"allNewProductCount":[{"productId":1,"count":6}]})",
        R"({"message":"payMainStoreInvoice","invoiceId":5,"paymentItems":[1,2]})",
        R"({"message":"addProvider","providerId":8,"name":"bakery"})",
        R"({"message":"payMultiInvoice","invoices":["6"]})",
        R"({"message":"payDocument","deviceId":"device-B","details":{"id":70,"phone":"0912","date":"2025-03-07","amount":900,"transactionType":"document","invoice_ids":[{"id":7,"type":"partial","debt":200}]}})",
        R"({"message":"deleteMainStoreInvoice","invoiceId":"6","productCount":[{"productId":1,"count":"12"}]})",
        R"({"message":"sendSMS","details":{"phone":"0912","body":"thanks"}})",
        R"({"message":"addStoreUserTransaction","id":71,"phone":"0912","date":"2025-03-07","amount":500,"transactionType":"document"})",
        R"({"message":"printInPc","invoiceId":501})",
        // Purchases, suppliers, raw materials and stock.
        R"({"message":"editCheck","checkId":70,"checkDate":"2025/3/9","checkDescription":"d2","checkSerial":"s2","checkPrice":500,"factorCode":"f2","providerId":8,"items":[],"productCount":[{"productId":1,"count":-3},{"productId":99,"count":1}]})",
        R"({"message":"addNewProviderOrder","invoiceId":3,"logo":"l","firstProduct":"x","provider":"bakery","finalPrice":900,"date":"2025-03-07","situation":"در انتظار تایید"})",
        R"({"message":"changeCheckSituation","checkId":73})",
        R"({"message":"updateProviderName","providerId":4,"newName":"mill"})",
        R"({"message":"deleteCheck","checkId":70,"newCount":[{"productId":2,"count":"3"}]})",
        R"({"message":"addInitStoreProduct","productId":32,"name":"sugar","price":"7","unit":"kg","count":3})",
        R"({"message":"updateInitStoreProduct","productId":31,"name":"milk","price":60,"unit":"l","count":"12.5"})",
        R"({"message":"saveFormula","mainProductId":1,"allInitProduct":[{"initProductId":30,"count":0.5},{"initProductId":32,"count":1}]})",
        R"({"message":"addInitFactorCheck","checkId":74,"checkDescription":"d","checkPrice":"300","factorCode":"f","providerId":4,"situation":0,"allLogs":"[{\"productId\":32,\"count\":2}]"})",
        R"({"message":"deleteInitCheck","checkId":72,"newCount":[{"productId":30,"count":4}]})",
        R"({"message":"editFactorCheck","checkId":73,"checkPrice":"800","allLogs":"[{\"productId\":2,\"count\":1}]","oldLogs":[{"productId":2,"count":2}],"checkDate":"a","checkDescription":"b","checkSerial":"c","factorCode":12,"providerId":4})",
        R"({"message":"editStoreProductCountByFormula","storeProductId":1,"newCount":"15","changeType":"min","initProducts":[{"productId":30,"count":2.0},{"productId":31,"count":2}]})",
        R"({"message":"editStoreProductCount","storeProductId":2,"newCount":1,"changeType":"min","isExpense":"1","expenseId":55,"expenseName":"broken","expenseDate":"2025-03-07","expensePrice":"5000"})",
        // Catalogue, customers, expenses, reminders, staff and profile.
        R"({"message":"storeEmployeeActionBroadcast","action":"add","payload":{"name":"Reza"},"result":{"check":true,"id":6,"employee":{"id":6,"name":"Reza","phone":"0935"}}})",
        R"({"message":"updateStoreProduct","productId":1,"name":"tea","category":"","off":"","price":12000,"productionPrice":"","serial":"","unitName":"","productImage":"a.jpg","expiredDate":"2025-03-07"})",
        R"({"message":"addStoreProduct","deviceId":"device-B","productId":9,"name":"cake","count":"2.5","price":"15000","serial":"k9","productionPrice":12000,"unitName":"u","expiredDate":"","off":0,"items":{"size":"L"},"category":"sweets"})",
        R"({"message":"addNewReminder","id":9,"title":"order milk","description":"","date":"2025-03-09","addedDate":"2025-03-07"})",
        R"({"message":"updateReminder","id":8,"title":"T","description":"D","date":"2025-03-08","addedDate":"2025-03-01"})",
        R"({"message":"deleteReminder","id":9})",
        R"({"message":"addNewStoreUser","id":4,"name":"Ali","phone":"0936","address":"Karaj"})",
        R"({"message":"deleteExpense","expenseId":56})",
        R"({"message":"storeEmployeeActionBroadcast","action":"add_attendance","payload":{"id":6,"date":"2025-03-07","checkIn":"08:00","checkOut":"16:00"},"result":{"check":true,"id":20}})",
        R"({"message":"deleteStoreProduct","productId":9})",
        R"({"message":"deleteMultipleStoreProducts","productIds":["3"]})",
        R"({"message":"bulkIncreasePrice","updatedProducts":[{"id":"2","price":"21000"}]})",
        R"({"message":"editStoreUser","userId":3,"name":"Sara K","address":"Tehran 2"})",
        R"({"message":"editStoreProfile","storeName":"New name","city":"Shiraz","lat":35.7})",
        R"({"message":"updateProductSerial","productId":2,"serial":"777"})",
        R"({"message":"updateWinnersLottery","details":[{"userId":3,"discount":1000},{"userId":99,"discount":5}]})",
    };
    QList<QVariantMap> broadcasts;
    // One sample holds Persian text, so the bytes must be decoded as UTF-8. A sample with a JSON
    // mistake would end up as an empty map in the list.
    for (const char* text : texts) broadcasts.append(json(QString::fromUtf8(text)));
    return broadcasts;
}

// Declares the columns of a data-driven test. The names and types must match the QFETCH lines in
// checkKindRow, and each row must supply its values in this order.
void addKindColumns() {
    QTest::addColumn<QStringList>("seed");
    QTest::addColumn<QString>("broadcast");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QStringList>("checks");
}

// Runs one data row: seed, apply, then compare the result, the events and the database. A failed
// QVERIFY2 or QCOMPARE returns from this function only, so statements placed after the call in a
// test would still run.
void checkKindRow() {
    QFETCH(QStringList, seed);
    QFETCH(QString, broadcast);
    QFETCH(bool, ok);
    QFETCH(QStringList, events);
    QFETCH(QStringList, checks);
    for (const QString& sql : seed) QVERIFY2(exec(sql), qPrintable(sql));
    const auto data = json(broadcast);
    // Malformed text would become an empty map, which apply reports as an unknown kind. Without
    // this line, a row that expects ok to be false could pass because of a typing mistake.
    QVERIFY2(!data.isEmpty(), qPrintable(broadcast));
    const Applied applied = apply(data);
    QVERIFY2(applied.ok == ok, qPrintable(applied.error));
    // Compares names and order. Since apply leaves the events empty on failure, a row that expects
    // ok to be false must list none.
    QCOMPARE(applied.events, events);
    for (const QString& check : checks) {
        const QStringList parts = check.split(QStringLiteral(" => "));
        QCOMPARE(value(parts.at(0)), parts.at(1));
    }
}

}  // namespace bfix
