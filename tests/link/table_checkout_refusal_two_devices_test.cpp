#include <QtTest>

#include "bus/bus_events.h"
#include "bus/safe_background_service.h"
#include "constants.h"
#include "db/db.h"
#include "support/broadcast_fixture.h"
#include "support/sale_messages.h"
#include "support/two_devices.h"

// A table order is sold once. An order placed on this device is checked out on the other device
// (or deleted there) while this device's checkout still shows it; this device's checkout then
// reaches the double, which refuses it: nothing is registered, the refusal comes to this device
// alone as a refused sale, and the device raises the refusal its checkout shows to the person.
// The same checkout frame arriving twice is registered once, without a refusal.
namespace {

constexpr qint64 kCoffee = 1;

bool seedStore() {
    return DB::instance().exec(QStringLiteral("UPDATE Users SET deviceCode = 'D1'")) &&
           bfix::seedProduct(kCoffee, 10, 15000, 7000, QStringLiteral("قهوه"));
}

QVariantMap checkout(qint64 order, const QString& device) {
    QVariantMap message =
        salemessages::tableCheckout(order, {salemessages::line(kCoffee, 2, 15000)}, "", 0, false);
    message.insert(QStringLiteral("deviceId"), device);
    return message;
}

}  // namespace

class TableCheckoutRefusalTwoDevicesTest : public QObject {
    Q_OBJECT

private slots:
    void aSecondCheckoutOfOneOrderIsRefused_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("sales");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("sold on the other device")
            << "sold elsewhere" << 1 << QStringLiteral("این سفارش قبلا تسویه شده است");
        QTest::newRow("deleted on the other device")
            << "deleted" << 0 << QStringLiteral("سفارش پیدا نشد");
        QTest::newRow("this device's checkout frame arriving twice")
            << "repeated" << 1 << QString();
    }
    void aSecondCheckoutOfOneOrderIsRefused() {
        QFETCH(QString, before);
        QFETCH(int, sales);
        QFETCH(QString, refusal);
        TwoDevices devices;
        QVERIFY2(devices.start(seedStore), qPrintable(devices.error()));
        const auto appliedOnBoth = [&](qint64 number) {
            return number > 0 && devices.waitAppliedHere(number) &&
                   devices.waitAppliedOnOther(number);
        };
        QStringList refusals;
        BusSubscription refused = constants::newService().on(
            busevent::wrongAddMainProductSales, [&refusals](const QVariantMap& data) {
                refusals << data.value(QStringLiteral("newMessage")).toString();
            });

        const qint64 placed =
            devices.send(salemessages::newTableOrder({{kCoffee, 2, 0}}, QStringLiteral("4")));
        QVERIFY(appliedOnBoth(placed));
        const qint64 order = devices.server()
                                 .storedBroadcasts(TwoDevices::kStore)
                                 .last()
                                 .data.value(QStringLiteral("invoiceId"))
                                 .toLongLong();
        QVERIFY(order > 0);

        if (before == QLatin1String("sold elsewhere")) {
            QVERIFY(appliedOnBoth(devices.send(checkout(order, TwoDevices::kOtherDevice))));
        } else if (before == QLatin1String("deleted")) {
            QVERIFY(appliedOnBoth(devices.send({{"type", "deleteOrder"},
                                                {"invoiceId", order},
                                                {"deviceId", TwoDevices::kOtherDevice}})));
        } else {
            QVERIFY(appliedOnBoth(devices.send(checkout(order, TwoDevices::kThisDevice))));
        }
        const qsizetype numbered = devices.server().storedBroadcasts(TwoDevices::kStore).size();

        // This device's checkout, of an order it no longer holds open.
        devices.server().clearReceived();
        QCOMPARE(devices.send(checkout(order, TwoDevices::kThisDevice), 1500), 0);
        QTRY_COMPARE(devices.server().receivedOfType(QStringLiteral("addOrderToInvoices")).size(),
                     1);
        if (refusal.isEmpty()) {
            QTest::qWait(500);
            QVERIFY(refusals.isEmpty());
        } else {
            QTRY_COMPARE(refusals, QStringList{refusal});
        }
        // Nothing registered, nothing told to the store: the sale once (or never) everywhere.
        QCOMPARE(devices.server().storedBroadcasts(TwoDevices::kStore).size(), numbered);
        const QString salesOfOrder = QStringLiteral("SELECT COUNT(*) FROM StoreMainInvoices");
        QCOMPARE(DB::instance().selectValue(salesOfOrder).toInt(), sales);
        QCOMPARE(devices.otherValue(salesOfOrder).toInt(), sales);
        QVERIFY(
            DB::instance().selectRows(QStringLiteral("SELECT id FROM WaitingInvoices")).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TableCheckoutRefusalTwoDevicesTest)
#include "table_checkout_refusal_two_devices_test.moc"
