#include "db/db.h"
#include "db/queue_number_store.h"
#include "db/turn_cycle.h"
#include "models/order_lines.h"
#include "support/sale_messages.h"
#include "support/store_devices.h"

#include <QDateTime>
#include <QtTest>

#include <memory>

namespace {

constexpr qint64 kEspresso = 101;
const QString kDeviceB = QStringLiteral("WIN_DeviceB_tester");

// A counter sale of one espresso with the queue number its counter drew.
QVariantMap counterSale(const QString& payId, int turn) {
    const QDateTime now = QDateTime::currentDateTime();
    return {{"type", "addMainOrder"},
            {"payId", payId},
            {"allOrders", QVariantList{salemessages::line(kEspresso, 1, 1500)}},
            {"off", 0},
            {"clubOff", 0},
            {"user", ""},
            {"userName", ""},
            {"hasDept", false},
            {"debt", 0},
            {"activeSMS", false},
            {"deviceCode", QStringLiteral("DV9")},
            {"newSeqId", turn},
            {"turn", turn},
            {"date", now.date().toString(Qt::ISODate)},
            {"time", now.time().toString(QStringLiteral("HH:mm:ss"))}};
}

// A new table order at `table` with the queue number its sheet drew.
QVariantMap tableOrder(const QString& table, int turn) {
    QVariantMap order = salemessages::newTableOrder({{kEspresso, 1, 0}}, table);
    order.insert(QStringLiteral("turn"), turn);
    return order;
}

}  // namespace

// «ریست نوبت» on one device of the store, then a device that signs out and in again and a
// device that signs in fresh: each gives out 1 next, as the device that reset does, although the
// downloaded sales and an open table order carry the day's earlier numbers. A number given
// after the reset, to a sale or to an open table order, is counted by both.
class SignInQueueTwoDevicesTest : public QObject {
    Q_OBJECT

private slots:
    void signInsAfterTheQueueReset();

private:
    // The number this device's counter gives next, as the settings page offers it.
    static int nextHere() { return turnOfCurrentCycle(DB::instance()) + 1; }
    int currentOn(StoreDevices& devices, const QString& device) {
        return devices.rowsOn(device, QStringLiteral("SELECT currentTurn FROM Settings"))
            .value(0)
            .value(QStringLiteral("currentTurn"))
            .toInt();
    }
};

void SignInQueueTwoDevicesTest::signInsAfterTheQueueReset() {
    StoreDevices devices(QStringLiteral("sign_in_queue_two_devices"));
    QVERIFY(devices.started());
    QVERIFY(devices.signInHere(QStringLiteral("A"), true));
    QVERIFY(devices.linkHere());
    QVERIFY(devices.signInLate(QStringLiteral("B"), QStringLiteral("DeviceB")));

    // The day's numbers, on both devices: sales and a table order left open.
    const int first = nextHere();
    QVERIFY(devices.send(counterSale(QStringLiteral("A-1"), first)));
    QVERIFY(devices.send(counterSale(QStringLiteral("B-1"), first + 1), kDeviceB));
    QVERIFY(devices.send(tableOrder(QStringLiteral("7"), first + 2), kDeviceB));
    QVERIFY(devices.allCaughtUp());
    QCOMPARE(nextHere(), first + 3);

    // «ریست نوبت» on B: both devices read 0.
    QVERIFY(devices.send({{"type", "resetTurn"}}, kDeviceB));
    QVERIFY(devices.allCaughtUp());
    QCOMPARE(currentOn(devices, QStringLiteral("B")), 0);
    QCOMPARE(nextHere(), 1);

    // A signs out and in again, and a fresh device signs in: both give out 1 next.
    QVERIFY(devices.signInHere(QStringLiteral("A"), true));
    QCOMPARE(nextHere(), 1);
    QVERIFY(devices.signInHere(QStringLiteral("C"), true));
    QCOMPARE(nextHere(), 1);

    // After the reset B gives 1 to a sale and 2 to a table order it leaves open: a device that
    // signs in now goes on from 3.
    QVERIFY(devices.openHere(QStringLiteral("A")));
    QVERIFY(devices.linkHere());
    QVERIFY(devices.send(counterSale(QStringLiteral("B-2"), 1), kDeviceB));
    QVERIFY(devices.send(tableOrder(QStringLiteral("8"), 2), kDeviceB));
    QVERIFY(devices.allCaughtUp());
    QCOMPARE(currentOn(devices, QStringLiteral("B")), 2);
    QVERIFY(devices.signInHere(QStringLiteral("A"), true));
    QCOMPARE(nextHere(), 3);
    QVERIFY(devices.signInHere(QStringLiteral("D"), true));
    QCOMPARE(nextHere(), 3);
    QCOMPARE(QueueNumberStore(DB::instance()).getNextTurn(), 3);
}

QTEST_GUILESS_MAIN(SignInQueueTwoDevicesTest)
#include "sign_in_queue_two_devices_test.moc"
