#include "db/account_store.h"
#include "db/db.h"
#include "db/queue_number_store.h"
#include "db/settings_store.h"
#include "db/turn_cycle.h"
#include "platform/clock.h"
#include "server/http_routes.h"
#include "server/store_fixtures.h"
#include "server/test_server.h"
#include "services/http_client.h"
#include "support/store_sign_in.h"
#include "support/test_env.h"

#include <QJsonArray>
#include <QtTest>

#include <memory>

using testserver::HttpState;

namespace {

const QDate kToday(2025, 3, 7);
const QString kResetTime = QStringLiteral("06:30");

// A downloaded sale: "date time turn".
QJsonObject saleRow(qint64 id, const QString& entry) {
    const QStringList parts = entry.split(QLatin1Char(' '));
    return {{QStringLiteral("id"), id},
            {QStringLiteral("seqId"), id},
            {QStringLiteral("turn"), parts.value(2).toInt()},
            {QStringLiteral("name"), QString()},
            {QStringLiteral("date"), parts.value(0)},
            {QStringLiteral("time"), parts.value(1)},
            {QStringLiteral("orders"), QJsonArray{}},
            {QStringLiteral("debt"), 0},
            {QStringLiteral("hasDebt"), false},
            {QStringLiteral("device"), QStringLiteral("DV1")}};
}

QJsonObject openOrderRow(qint64 id, int turn) {
    return {{QStringLiteral("id"), id},
            {QStringLiteral("turn"), turn},
            {QStringLiteral("number"), QString::number(id)},
            {QStringLiteral("sender"), QStringLiteral("DV1")},
            {QStringLiteral("tableNumber"), QString::number(id)},
            {QStringLiteral("allOrders"), QStringLiteral("[]")},
            {QStringLiteral("approved"), 0}};
}

}  // namespace

// The queue a device holds once it has signed in, fresh or again over the settings it kept
// through a reset of ending sessions: the next number follows every number the store gave out
// since its queue's last reset (the daily one, or «ریست نوبت»), open table orders included,
// as the download states it; no number given before that reset, in a downloaded row or in the
// kept settings, raises it.
class SignInQueueTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void nextNumberAfterTheSignIn_data();
    void nextNumberAfterTheSignIn();

private:
    FakeClock _clock{QDateTime(kToday, QTime(12, 0))};
    std::unique_ptr<TestServer> _server;
    std::unique_ptr<HttpClient> _http;
};

void SignInQueueTest::init() {
    QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("sign-in-queue"))));
    DB::instance().setClock(&_clock);
    _server = std::make_unique<TestServer>();
    QVERIFY(_server->start(0));
    _http = std::make_unique<HttpClient>();
    _http->setBaseAddress([this] { return _server->baseAddress(); });
}

void SignInQueueTest::cleanup() {
    _http.reset();
    _server.reset();
    DB::instance().setClock(nullptr);
    DB::instance().close();
}

void SignInQueueTest::nextNumberAfterTheSignIn_data() {
    QTest::addColumn<int>("keptTurn");       // -1: a fresh device, nothing kept
    QTest::addColumn<QString>("keptDate");   // the kept number's cycle
    QTest::addColumn<QStringList>("sales");  // "date time turn"
    QTest::addColumn<QList<int>>("openOrders");
    QTest::addColumn<int>("storeTurn");  // the download's number since the last reset
    QTest::addColumn<int>("next");

    const QStringList beforeTheReset{"2025-03-07 09:00 19", "2025-03-07 09:30 20",
                                     "2025-03-07 10:00 21"};
    QTest::newRow("after «ریست نوبت», signed in again")
        << 21 << "2025-03-07" << beforeTheReset << QList<int>{20} << 0 << 1;
    QTest::newRow("after «ریست نوبت», fresh")
        << -1 << "" << beforeTheReset << QList<int>{20} << 0 << 1;
    QTest::newRow("after «ریست نوبت», only the kept settings hold a number")
        << 21 << "2025-03-07" << QStringList{} << QList<int>{} << 0 << 1;
    QTest::newRow("after the daily reset, kept from an earlier day, today's on open orders")
        << 30 << "2025-03-06" << QStringList{"2025-03-06 21:00 30"} << QList<int>{1, 2, 3} << 3
        << 4;
    QTest::newRow("after the daily reset, kept from an earlier day, today's on sales")
        << 30 << "2025-03-06"
        << QStringList{"2025-03-06 21:00 30", "2025-03-07 08:00 1", "2025-03-07 08:10 2"}
        << QList<int>{} << 2 << 3;
    QTest::newRow("today's numbers only on open table orders, fresh")
        << -1 << "" << QStringList{} << QList<int>{1, 2} << 2 << 3;
    QTest::newRow("today's numbers only on open table orders, signed in again")
        << 2 << "2025-03-07" << QStringList{} << QList<int>{1, 2} << 2 << 3;
    QTest::newRow("a number given before «ریست نوبت»")
        << -1 << ""
        << QStringList{"2025-03-07 09:00 21", "2025-03-07 11:00 1", "2025-03-07 11:05 2"}
        << QList<int>{21} << 2 << 3;
    QTest::newRow("a number given before the daily reset")
        << -1 << ""
        << QStringList{"2025-03-06 22:00 35", "2025-03-07 08:00 1", "2025-03-07 08:05 2"}
        << QList<int>{35} << 2 << 3;
}

void SignInQueueTest::nextNumberAfterTheSignIn() {
    QFETCH(int, keptTurn);
    QFETCH(QString, keptDate);
    QFETCH(QStringList, sales);
    QFETCH(QList<int>, openOrders);
    QFETCH(int, storeTurn);
    QFETCH(int, next);

    StoreFixture store = StoreFixture::small(kToday);
    store.account.insert(QStringLiteral("currentTurn"), storeTurn);
    store.account.insert(QStringLiteral("turnResetTime"), kResetTime);
    QJsonArray saleRows;
    for (const QString& sale : sales) {
        saleRows.append(saleRow(9000 + saleRows.size(), sale));
    }
    store.rows.insert(QStringLiteral("invoices"), saleRows);
    QJsonArray orderRows;
    for (int turn : openOrders) {
        orderRows.append(openOrderRow(800 + orderRows.size(), turn));
    }
    store.rows.insert(QStringLiteral("waiting_invoices"), orderRows);
    HttpState::of(*_server).addStore(store);

    DB& db = DB::instance();
    if (keptTurn >= 0) {
        // This device was signed in and ended the store's sessions: its whole device is kept
        // through the clearing, its queue as it stood then.
        QVERIFY(db.exec(QStringLiteral("INSERT INTO Users (id, userName, userCode) VALUES (?, ?, "
                                       "?)"),
                        {store.userId, store.phone, store.userCode}));
        QVERIFY(SettingsStore(db).insertDefaultSettings(keptTurn, kResetTime));
        QVERIFY(db.exec(QStringLiteral("UPDATE Settings SET lastTurnResetDate = ?"), {keptDate}));
        QVERIFY(AccountStore(db).clearDatabase(AccountStore::UnsentSales::Keep,
                                               AccountStore::DeviceKept::Everything));
    }
    QVERIFY(storesignin::byDownload(*_http, store));

    // What the settings page offers as «نوبت بعدی», then what the counter gives.
    QCOMPARE(turnOfCurrentCycle(db) + 1, next);
    QCOMPARE(QueueNumberStore(db).getNextTurn(), next);
    QCOMPARE(QueueNumberStore(db).getTurnResetTime(), kResetTime);
}

QTEST_GUILESS_MAIN(SignInQueueTest)
#include "sign_in_queue_test.moc"
