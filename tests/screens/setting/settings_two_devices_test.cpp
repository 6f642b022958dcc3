/*
 * Runs the settings page on one device and reads the outcome from a second device's database. The
 * page's questions are answered by the ports, so no dialog waits for a person. The server's stored
 * broadcasts link the two sides: the id of the last one is the point both devices must reach
 * before their rows are compared.
 */
#include "db/db.h"
#include "screens/setting/settings.h"
#include "support/two_devices.h"
#include "db/queue_number_store.h"

#include <QtTest>

// The queue reset and the daily reset time chosen on the settings page reach the store's other
// device through the real link and the server double.
class SettingsTwoDevicesTest : public QObject {
    Q_OBJECT
private slots:
    void resetTimeAndQueueResetReachTheOtherDevice() {
        TwoDevices devices;
        // Starting at turn 5 makes the final 0 mean something, since a reset that did nothing
        // would leave 5.
        QVERIFY2(devices.start([] { return QueueNumberStore(DB::instance()).setCurrentTurn(5); }),
                 qPrintable(devices.error()));
        Settings::Ports ports;
        ports.confirmResetTurn = [](QWidget*) { return true; };
        ports.pickTime = [](QWidget*, QTime) { return std::optional<QTime>(QTime(7, 5)); };
        Settings page(DB::instance(), ports);

        // Broadcasts may already be stored, so the two new ones are counted from here.
        const qint64 before = devices.server().storedBroadcasts(TwoDevices::kStore).size();
        page.changeResetTime();
        page.resetTurn();
        QTRY_VERIFY_WITH_TIMEOUT(
            devices.server().storedBroadcasts(TwoDevices::kStore).size() >= before + 2, 10000);
        const qint64 last = devices.server().storedBroadcasts(TwoDevices::kStore).last().id;
        QVERIFY(devices.waitAppliedHere(last));
        QVERIFY2(devices.waitAppliedOnOther(last), qPrintable(devices.otherOutput()));

        const QString sql = QStringLiteral("SELECT turnResetTime, currentTurn FROM Settings");
        const QList<QVariantMap> there = devices.otherRows(sql);
        QCOMPARE(there.size(), 1);
        // QTime(7, 5) is stored with both parts padded to two digits.
        QCOMPARE(there[0].value("turnResetTime").toString(), QStringLiteral("07:05"));
        QCOMPARE(there[0].value("currentTurn").toInt(), 0);
        QCOMPARE(QueueNumberStore(DB::instance()).getTurnResetTime(), QStringLiteral("07:05"));
        QCOMPARE(QueueNumberStore(DB::instance()).getCurrentTurn(), 0);
    }
};

QTEST_MAIN(SettingsTwoDevicesTest)
#include "settings_two_devices_test.moc"
