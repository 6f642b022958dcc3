#include <QtTest>

#include "constants.h"
#include "db/db.h"
#include "models/debt_rules.h"
#include "models/order_lines.h"
#include "server/store_books.h"
#include "server/test_server.h"
#include "support/double_form_post.h"
#include "support/store_devices.h"
#include "support/sale_messages.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

// A café's day on three devices of the demo store and the double, then devices that sign in
// later. A is this process; B and C are real programs that start from A's first download. The
// day's changes are the messages the screens send (sales with every kind of discount and a
// weighed line, two table orders placed, edited and checked out, a purchase that changes a
// price, a bulk change, a credit sale to a new phone and its part payment, a club prize to that
// customer, a sale deleted). Then a fresh device D signs in (its download, then the backlog), and
// A signs out and in again. Every table the store shares must then hold the same rows on every
// device, compared column by column, and agree with the double's books; also when the whole
// backlog reaches every device twice more.

namespace {

constexpr qint64 kStore = StoreDevices::kStore;
constexpr qint64 kEspresso = 101;
constexpr qint64 kSugar = 102;  // sold by the kilo
constexpr qint64 kCake = 103;
const QString kMember = QStringLiteral("09121111111");  // club credit 5,000
const QString kNegar = QStringLiteral("09123333333");
const QString kNewPhone = QStringLiteral("09124444444");

const QString kDeviceA = StoreDevices::kThisDevice;
const QString kDeviceB = QStringLiteral("WIN_DeviceB_tester");
const QString kDeviceC = QStringLiteral("WIN_DeviceC_tester");

// The tables every device of the store holds alike, each with its key, and the columns that are
// each device's own: a customer's `seqId` counts the customers in the order this device came to
// hold them (its download, then the day); a product's `pCount` is the counter's cart (the stock
// left once the line in the cart is taken), which only the download sets to the stock.
struct SharedTable {
    const char* name;
    const char* key;
    QStringList ownColumns;
};
const QList<SharedTable> kShared = {
    {"StoreProducts", "id", {QStringLiteral("pCount")}},
    {"StoreMainInvoices", "id", {}},
    {"StoreUsers", "id", {QStringLiteral("seqId")}},
    {"StoreUserTransactions", "id", {}},
    {"WaitingInvoices", "id", {}},
    {"InvoiceModels", "id", {}},
};

QVariantMap objectOf(const QString& text) {
    return QJsonDocument::fromJson(text.toUtf8()).object().toVariantMap();
}

// A counter sale as the counter sends it.
QVariantMap counterSale(const QString& device, const QString& payId, const QVariantList& lines,
                        qint64 off, qint64 clubOff, const QString& phone, bool credit = false,
                        qint64 cash = 0, const QString& name = QString()) {
    const QDateTime now = QDateTime::currentDateTime();
    static int turn = 100;  // the number the selling counter drew
    return {{"type", "addMainOrder"},
            {"payId", payId},
            {"allOrders", lines},
            {"off", off},
            {"clubOff", clubOff},
            {"user", phone},
            {"userName", name},
            {"hasDept", credit},
            {"debt", cash},
            {"activeSMS", false},
            {"deviceId", device},
            {"deviceCode", QStringLiteral("DV9")},
            {"newSeqId", 1},
            {"turn", ++turn},
            {"date", now.date().toString(Qt::ISODate)},
            {"time", now.time().toString(QStringLiteral("HH:mm:ss"))}};
}

// A device's rows of a table, by key, each row as text per column.
using TableRows = QMap<QString, QVariantMap>;

}  // namespace

class LateDeviceDayTest : public QObject {
    Q_OBJECT

    std::unique_ptr<StoreDevices> _devices;

    // ---- Devices ----

    // This process signs in to the store on the database in `name`: the download, then the SMS
    // credit.
    bool signInHere(const QString& name, bool fresh) {
        if (!_devices->signInHere(name, fresh))
            return false;
        // The credit the home check reads at sign-in.
        constants::setSmsCount(doublehttp::postForm(_devices->server(), "apis/init",
                                                    {{"code", _devices->store().userCode},
                                                     {"phone", _devices->store().phone},
                                                     {"sync_type", "summary"}})
                                   .value("smsCount")
                                   .toInt(-1));
        return true;
    }

    QList<QVariantMap> rowsOn(const QString& device, const QString& sql) {
        return _devices->rowsOn(device, sql);
    }

    // Every device has applied every broadcast the double numbered.
    bool allCaughtUp() { return _devices->allCaughtUp(); }

    // Sends a message as a screen of A does, in the name of `device`; the running number of its
    // answer (0 when none came).
    qint64 send(const QVariantMap& message, const QString& device = kDeviceA) {
        return _devices->send(message, device);
    }
    QVariantMap answerOf(qint64 number) const { return _devices->answerOf(number); }

    // ---- Comparison ----

    TableRows tableOn(const QString& device, const SharedTable& table) {
        TableRows rows;
        for (QVariantMap row :
             rowsOn(device, QStringLiteral("SELECT * FROM %1").arg(QLatin1String(table.name)))) {
            for (const QString& own : table.ownColumns) row.remove(own);
            rows.insert(row.value(QLatin1String(table.key)).toString(), row);
        }
        return rows;
    }

    // Every shared table of `device` equals A's, row for row and column by column.
    void compareWithA(const QString& device) {
        for (const SharedTable& table : kShared) {
            const TableRows here = tableOn(QStringLiteral("A"), table);
            const TableRows there = tableOn(device, table);
            QStringList differences;
            QSet<QString> keys(here.keyBegin(), here.keyEnd());
            for (auto it = there.cbegin(); it != there.cend(); ++it) keys.insert(it.key());
            for (const QString& key : std::as_const(keys)) {
                if (!here.contains(key) || !there.contains(key)) {
                    differences << QStringLiteral("%1 %2 only on %3")
                                       .arg(QLatin1String(table.name), key,
                                            here.contains(key) ? QStringLiteral("A") : device);
                    continue;
                }
                const QVariantMap& a = here.value(key);
                const QVariantMap& b = there.value(key);
                for (auto column = a.cbegin(); column != a.cend(); ++column) {
                    if (column.value().toString() != b.value(column.key()).toString())
                        differences << QStringLiteral("%1 %2 %3: A %4, %5 %6")
                                           .arg(QLatin1String(table.name), key, column.key(),
                                                column.value().toString(), device,
                                                b.value(column.key()).toString());
                }
            }
            QVERIFY2(differences.isEmpty(), qPrintable(differences.join(QLatin1Char('\n'))));
        }
    }

    // A's shared figures equal the double's books: each product's stock and prices, each sale
    // and its discounts, paid part and credit flag, each customer's club credit, the debts, and
    // the store's SMS credit as every device holds it.
    void compareWithBooks() {
        const QVariantMap& memory = _devices->server().storeMemory(kStore);
        const QJsonObject books = testserver::storeBooks(memory);
        QStringList differences;
        const auto differ = [&](const QString& what, const QVariant& device, const QVariant& kept) {
            if (device.toDouble() != kept.toDouble())
                differences << QStringLiteral("%1: A %2, the double %3")
                                   .arg(what, device.toString(), kept.toString());
        };
        const QJsonObject stock = books.value("stock").toObject();
        for (const QVariantMap& row : rowsOn(
                 "A", "SELECT id, count, price, pastPrice, productionPrice FROM StoreProducts")) {
            const QString id = row.value("id").toString();
            differ("stock of " + id, row.value("count"), stock.value(id).toVariant());
            const QVariantMap held = memory.value("products").toMap().value(id).toMap();
            differ("price of " + id, row.value("price"), held.value("price"));
            if (held.contains("pastPrice"))
                differ("previous price of " + id, row.value("pastPrice"), held.value("pastPrice"));
        }
        const QJsonObject credit = books.value("clubCredit").toObject();
        for (const QVariantMap& row : rowsOn("A", "SELECT phone, lottery FROM StoreUsers"))
            differ("club credit of " + row.value("phone").toString(), row.value("lottery"),
                   credit.value(row.value("phone").toString()).toVariant());
        int customers = 0;
        for (const QJsonValue& value :
             testserver::rowsNow("users", _devices->store().rows.value("users"), memory)) {
            ++customers;
            differ("customer " + value.toObject().value("phone").toString() + " on A",
                   rowsOn("A", "SELECT COUNT(*) AS n FROM StoreUsers WHERE phone = '" +
                                   value.toObject().value("phone").toString() + "'")
                       .value(0)
                       .value("n"),
                   1);
        }
        differ("customers", rowsOn("A", "SELECT COUNT(*) AS n FROM StoreUsers").value(0).value("n"),
               customers);
        QSet<qint64> sold;
        for (const QJsonValue& value :
             testserver::rowsNow("invoices", _devices->store().rows.value("invoices"), memory)) {
            const QJsonObject sale = value.toObject();
            const QString id = QString::number(sale.value("id").toVariant().toLongLong());
            sold.insert(id.toLongLong());
            const QVariantMap row =
                rowsOn("A", "SELECT * FROM StoreMainInvoices WHERE id = " + id).value(0);
            if (row.isEmpty()) {
                differences << "sale " + id + " missing on A";
                continue;
            }
            differ("off of " + id, row.value("off"), sale.value("off").toVariant());
            differ("club discount of " + id, row.value("clubOff"),
                   sale.value("clubOff").toVariant());
            differ("paid part of " + id, row.value("debt"), sale.value("debt").toVariant());
            if (row.value("phone").toString() != sale.value("name").toString())
                differences << "customer of " + id;
        }
        differ("sales",
               rowsOn("A", "SELECT COUNT(*) AS n FROM StoreMainInvoices").value(0).value("n"),
               int(sold.size()));
        const QJsonObject summary = doublehttp::postForm(_devices->server(), "apis/init",
                                                         {{"code", _devices->store().userCode},
                                                          {"phone", _devices->store().phone},
                                                          {"sync_type", "summary"}});
        differ("SMS credit", constants::smsCount().value_or(-1),
               summary.value("smsCount").toVariant());
        QVERIFY2(differences.isEmpty(), qPrintable(differences.join(QLatin1Char('\n'))));
    }

    void compareEverywhere() {
        QVERIFY(allCaughtUp());
        for (const QString& device : _devices->devices()) {
            if (device == QLatin1String("A"))
                continue;
            compareWithA(device);
            if (QTest::currentTestFailed())
                return;
        }
        compareWithBooks();
    }

    // ---- The day ----

    void aDayOnThreeDevices() {
        // A counter sale on A: a line and an invoice discount, a weighed line, club credit.
        QVERIFY(send(counterSale(
            kDeviceA, "A-1",
            {salemessages::line(kEspresso, 2, 1500, 10), salemessages::line(kSugar, 0.5, 2000, 5)},
            200, 1000, kMember)));
        // Two table orders, B's (sugar 0.5 kg and an espresso) and C's (a cake and sugar
        // 0.375 kg); B's is edited to 0.75 kg of sugar.
        const auto placeOrder = [&](const QList<orderlines::NewLine>& lines, const QString& table,
                                    const QString& device) {
            const qint64 n = send(salemessages::newTableOrder(lines, table), device);
            return answerOf(n).value("invoiceId").toLongLong();
        };
        const qint64 first = placeOrder({{kSugar, 0.5, 0}, {kEspresso, 1, 0}}, "3", kDeviceB);
        const qint64 second = placeOrder({{kCake, 1, 0}, {kSugar, 0.375, 0}}, "4", kDeviceC);
        QVERIFY(first > 0 && second > 0);
        QVERIFY(send({{"type", "editInvoiceOrders"},
                      {"allOrders",
                       orderlines::editedLinesText({{kSugar, 0.75, 0.5, 0}, {kEspresso, 1, 1, 0}})},
                      {"invoiceId", first},
                      {"tableNumber", "3"}},
                     kDeviceB));
        // A purchase of espresso at new prices (1,500 becomes the previous price), then 10 % on
        // espresso and cake in bulk.
        QVERIFY(send({{"type", "addFactorCheck"},
                      {"allLogs", QVariantList{salemessages::purchaseLine(
                                      kEspresso, 10, QStringLiteral("قهوه اسپرسو"),
                                      QStringLiteral("عدد"), 1600, 950)}},
                      {"factorCode", "F-20"},
                      {"selectedProviderId", 0},
                      {"hasCheck", "0"},
                      {"checkSerial", ""},
                      {"checkPrice", ""},
                      {"checkDescription", ""},
                      {"checkDate", ""},
                      {"updateSerial", 0}}));
        QVERIFY(send({{"type", "bulkIncreasePrice"},
                      {"increaseType", "percentage"},
                      {"value", "10"},
                      {"productIds", QVariantList{kEspresso, kCake}}},
                     kDeviceC));
        // Both orders checked out: B's for cash, C's to نگار with her invoice SMS.
        const auto checkout = [&](qint64 order, const QVariantList& lines, qint64 off,
                                  const QString& phone, bool sms, const QString& device) {
            return send(salemessages::tableCheckout(order, lines, phone, off, sms), device);
        };
        QVERIFY(checkout(
            first,
            {salemessages::line(kSugar, 0.75, 2000, 5), salemessages::line(kEspresso, 1, 1760)}, 0,
            "", false, kDeviceB));
        QVERIFY(checkout(
            second,
            {salemessages::line(kCake, 1, 49500), salemessages::line(kSugar, 0.375, 2000, 5)}, 500,
            kNegar, true, kDeviceC));
        // C sells on credit to a new phone; A takes 1,000 of it.
        const qint64 credit =
            send(counterSale(kDeviceC, "C-1", {salemessages::line(kEspresso, 2, 1500)}, 0, 0,
                             kNewPhone, true, 0, "Test One"),
                 kDeviceC);
        QVERIFY(credit);
        const qint64 creditSale = answerOf(credit).value("invoiceId").toLongLong();
        const QList<debtrules::PaymentEntry> entries = debtrules::spreadPayment(
            DB::instance().selectRows(
                QStringLiteral("SELECT * FROM StoreMainInvoices WHERE id = ?"), {creditSale}),
            1000);
        QCOMPARE(entries.size(), 1);
        QVERIFY(send(objectOf(
            debtrules::paymentDocumentMessage(kDeviceA, "1000", entries, kNewPhone, QString()))));
        // A's club page gives the new customer a prize of 1,000.
        const qint64 customer =
            DB::instance()
                .selectValue(QStringLiteral("SELECT id FROM StoreUsers WHERE phone = ?"),
                             {kNewPhone})
                .toLongLong();
        QVERIFY(customer > 0);
        QVERIFY(send(
            {{"type", "updateWinnersLottery"},
             {"details", QVariantList{QVariantMap{{"userId", customer}, {"discount", 1000}}}}}));
        // B sells a cake, and the sale is deleted from A's invoice detail.
        const qint64 cake =
            send(counterSale(kDeviceB, "B-1", {salemessages::line(kCake, 1, 49500)}, 0, 0, ""),
                 kDeviceB);
        QVERIFY(cake);
        QVERIFY(send({{"type", "deleteMainStoreInvoice"},
                      {"invoiceId", answerOf(cake).value("invoiceId")}}));
    }

    // The whole backlog reaches every device again, twice; a broadcast after it shows when every
    // device has gone through it.
    void replayBacklogTwice() {
        const QList<TestServer::BacklogEntry> all = _devices->server().storedBroadcasts(kStore);
        _devices->server().sendBacklogFrame(kStore, all, false);
        _devices->server().sendBacklogFrame(kStore, all, false);
        _devices->server().injectBroadcast(kStore, {{"message", "replayBarrier"}});
    }

private slots:
    void init() {
        _devices = std::make_unique<StoreDevices>(QStringLiteral("late_device_day"));
        QVERIFY(_devices->started());
    }
    void cleanup() { _devices.reset(); }

    void lateDevicesHoldWhatTheOthersHold_data() {
        QTest::addColumn<bool>("replayed");
        QTest::newRow("backlog once") << false;
        QTest::newRow("backlog replayed twice") << true;
    }
    void lateDevicesHoldWhatTheOthersHold() {
        QFETCH(bool, replayed);
        QElapsedTimer took;
        took.start();

        // A signs in; B and C start from what A downloaded and follow the store from there.
        QVERIFY(signInHere("A", false));
        QVERIFY(_devices->copyHere("B") && _devices->copyHere("C"));
        QVERIFY(_devices->linkHere());
        QVERIFY(_devices->startProgram("B", "DeviceB"));
        QVERIFY(_devices->startProgram("C", "DeviceC"));
        QVERIFY(allCaughtUp());

        aDayOnThreeDevices();
        if (QTest::currentTestFailed())
            return;
        compareEverywhere();
        if (QTest::currentTestFailed())
            return;

        // D signs in fresh at the end of the day: its download, then the backlog after it.
        QVERIFY(signInHere("D", true));
        QVERIFY(_devices->openHere(QStringLiteral("A")));
        QVERIFY(_devices->linkHere());
        QVERIFY(_devices->startProgram("D", "DeviceD"));
        if (replayed)
            replayBacklogTwice();
        compareEverywhere();
        if (QTest::currentTestFailed())
            return;

        // A signs out and in again.
        QVERIFY(signInHere("A", true));
        QVERIFY(_devices->linkHere());
        if (replayed)
            replayBacklogTwice();
        compareEverywhere();
        qInfo() << "the day and the late devices took" << took.elapsed() << "ms";
    }
};

QTEST_MAIN(LateDeviceDayTest)
#include "late_device_day_test.moc"
