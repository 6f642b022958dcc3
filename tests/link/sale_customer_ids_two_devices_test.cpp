#include <QtTest>

#include "db/db.h"
#include "db/product_store.h"
#include "db/sale_invoice_store.h"
#include "db/settings_store.h"
#include "platform/clock.h"
#include "providers/connecting_state.h"
#include "providers/statistics_provider.h"
#include "server/test_server.h"
#include "services/searched_barcode_state.h"
#include "support/broadcast_fixture.h"
#include "support/last_broadcast.h"
#include "support/online_two_devices.h"

// Two devices make a customer each in the same second, with the server's answer held back as a
// server over the internet holds it: the other device's phone reaches the server first, while
// this device has already saved its own phone under the id of that second. Every device and the
// double end with one id per phone, and a club prize and a profile edit given to the other
// device's customer reach that customer everywhere.

namespace {

constexpr qint64 kCoffee = 1;
const QString kTheirPhone = QStringLiteral("09125550001");
const QString kOurPhone = QStringLiteral("09125550002");
const QDateTime kSecond(QDate(2025, 3, 7), QTime(9, 10, 0));

bool seedStore() {
    return DB::instance().exec(
               QStringLiteral("UPDATE Users SET deviceCode = 'D1', status = 'کافه'")) &&
           SettingsStore(DB::instance()).updateOnlineApp(true) == WriteResult::Written &&
           bfix::seedProduct(kCoffee, 40, 1500, 900, QStringLiteral("قهوه"));
}

// A counter sale of the other device, as its counter sends it.
QVariantMap theirSale() {
    return {{"type", "addMainOrder"},
            {"payId", "D2-1"},
            {"allOrders",
             QVariantList{QVariantMap{{"productId", kCoffee}, {"basePrice", 1500}, {"count", 1}}}},
            {"off", 0},
            {"clubOff", 0},
            {"user", kTheirPhone},
            {"userName", "سارا"},
            {"hasDept", false},
            {"debt", 0},
            {"deviceId", TwoDevices::kOtherDevice},
            {"deviceCode", "D2"},
            {"seqId", 1},
            {"turn", 0},
            {"date", kSecond.date().toString(Qt::ISODate)},
            {"time", kSecond.time().toString(QStringLiteral("HH:mm:ss"))}};
}

}  // namespace

class SaleCustomerIdsTwoDevicesTest : public QObject {
    Q_OBJECT
    OnlineTwoDevices _online;
    StatisticsProvider _statistics;

    TwoDevices& devices() { return _online.devices(); }
    TestServer& server() { return devices().server(); }
    qint64 lastNumber() { return lastBroadcastNumber(devices()); }

    // phone => "id lottery name address" on this device, the other one, and the double's ids.
    static QString customersOf(const QList<QVariantMap>& rows) {
        QStringList lines;
        for (const QVariantMap& row : rows) {
            lines << QStringLiteral("%1=%2 %3 %4 %5")
                         .arg(row.value("phone").toString(), row.value("id").toString(),
                              row.value("lottery").toString(), row.value("name").toString(),
                              row.value("address").toString());
        }
        return lines.join(QLatin1String("; "));
    }
    static inline const QString kCustomers =
        QStringLiteral("SELECT phone, id, lottery, name, address FROM StoreUsers ORDER BY phone");

private slots:
    void init() {
        QVERIFY2(_online.start(seedStore, {{kCoffee, 40}}), qPrintable(_online.error()));
    }
    void cleanup() { _online.end(); }

    void oneIdPerPhoneOnEveryDevice_data() {
        QTest::addColumn<int>("counterWaitMs");
        QTest::newRow("answer within the counter's wait") << 8000;
        QTest::newRow("answer after the counter kept the sale") << 800;
    }
    void oneIdPerPhoneOnEveryDevice() {
        QFETCH(int, counterWaitMs);
        server().setAnswerDelay(QStringLiteral("addMainOrder"), 2500);

        // The other device's sale reaches the server first; its answer is held back.
        QVERIFY(devices().send(theirSale()) > 0);
        // This device sells to a new phone in the same second, before that answer comes.
        FakeClock clock(kSecond);
        {
            CounterServices services;
            services.connection = &_online.connection();
            services.statistics = &_statistics;
            services.responseTimeoutMs = counterWaitMs;
            services.clock = &clock;
            SearchedBarcodeState state(services);
            state.getData();
            QVERIFY(state.addProduct(*ProductStore(DB::instance()).getProductById(kCoffee)));
            state.setCustomerPhoneText(kOurPhone);
            state.approveFactor();
            QTRY_VERIFY_WITH_TIMEOUT(state.isPrinting(), 15000);
            state.printSheetClosed();
        }
        QTRY_COMPARE_WITH_TIMEOUT(
            DB::instance()
                .selectValue(
                    QStringLiteral("SELECT COUNT(*) FROM StoreMainInvoices WHERE isRegistered = 1"))
                .toInt(),
            2, 15000);
        server().setAnswerDelay(QStringLiteral("addMainOrder"), 0);

        // The server numbered the phones in the order it took the sales.
        const qint64 second = kSecond.toSecsSinceEpoch();
        const QVariantMap ids = server().storeMemory(TwoDevices::kStore).value("customers").toMap();
        QCOMPARE(ids.value(QString::number(second)).toString(), kTheirPhone);
        QCOMPARE(ids.value(QString::number(second + 1)).toString(), kOurPhone);

        // A prize and a profile edit of the other device's customer, as its club and profile
        // send them (by the id the server and that device hold).
        QVERIFY(devices().send({{"type", "updateWinnersLottery"},
                                {"deviceId", TwoDevices::kOtherDevice},
                                {"details", QVariantList{QVariantMap{{"userId", second},
                                                                     {"phone", kTheirPhone},
                                                                     {"discount", 1000}}}}}) > 0);
        QVERIFY(devices().send({{"type", "editStoreUser"},
                                {"deviceId", TwoDevices::kOtherDevice},
                                {"userId", second},
                                {"name", "سارا کریمی"},
                                {"address", "شیراز"}}) > 0);
        QVERIFY(devices().waitAppliedHere(lastNumber()));
        QVERIFY2(devices().waitAppliedOnOther(lastNumber()), qPrintable(devices().otherOutput()));

        const QString expected =
            QStringLiteral("%1=%2 1000 سارا کریمی شیراز; %3=%4 0  ")
                .arg(kTheirPhone, QString::number(second), kOurPhone, QString::number(second + 1));
        QCOMPARE(customersOf(DB::instance().selectRows(kCustomers)), expected);
        bool ok = false;
        const QList<QVariantMap> there = devices().otherRows(kCustomers, {}, &ok);
        QVERIFY(ok);
        QCOMPARE(customersOf(there), expected);
    }
};

QTEST_MAIN(SaleCustomerIdsTwoDevicesTest)
#include "sale_customer_ids_two_devices_test.moc"
