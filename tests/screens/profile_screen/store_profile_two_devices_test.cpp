#include "bus/bus_events.h"
#include "constants.h"
#include "db/db.h"
#include "providers/connecting_state.h"
#include "screens/profile_screen/profile_dropdown.h"
#include "screens/profile_screen/store_profile.h"
#include "screens/profile_screen/store_profile_ports.h"
#include "services/map_tile_source.h"
#include "support/bus_event_count.h"
#include "support/fake_timeline.h"
#include "support/recording_messages.h"
#include "support/recording_program_restarter.h"
#include "support/shown_message.h"
#include "support/test_env.h"
#include "support/two_devices.h"

#include <QLineEdit>
#include <QtTest>

#include <memory>

namespace {
const QString kUnknown = QStringLiteral("نامشخص");
}

// The store profile on this device with the real program as a second device of the store: a
// save made elsewhere neither closes this program nor replaces its form, and a save made here
// reaches the other device without closing it.
class StoreProfileTwoDevicesTest : public QObject {
    Q_OBJECT

private slots:
    void savesCrossBetweenDevices();
};

void StoreProfileTwoDevicesTest::savesCrossBetweenDevices() {
    TwoDevices devices;
    // A store fresh from sign-up: its trade and county are not known yet.
    QVERIFY2(devices.start([] {
        return DB::instance().exec(
            QStringLiteral("UPDATE Users SET status = ?, province = ?, city = ?, area = ?, "
                           "latitude = '35.7', longitude = '51.4' WHERE id = 7"),
            {kUnknown, QStringLiteral("تهران"), kUnknown, kUnknown});
    }),
             qPrintable(devices.error()));

    QList<ShownMessage> shown;
    FakeTimeline timeline;
    RecordingProgramRestarter restarter;
    QWidget window;
    window.resize(1200, 900);
    auto* connection = new ConnectingState(&window);
    connection->setTextMain(ConnectingState::onlineText());
    MapTileSource tiles(QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png"),
                        testenv::freshDir(QStringLiteral("two-devices-tiles")));
    StoreProfilePorts& ports = storeProfilePorts();
    ports = defaultStoreProfilePorts();  // the real bus and link of this device
    RecordingMessages messages;
    messages.onShown = [&](const ShownMessage& message) { shown.append(message); };
    ports.connectingState = [&](QWidget*) { return connection; };
    ports.after = [&](QWidget* context, int ms, std::function<void()> action) {
        timeline.schedule(context, ms, std::move(action));
    };
    ports.restarter = [&]() -> ProgramRestarter& { return restarter; };
    ports.tiles = [&] { return &tiles; };

    auto* page = new StoreProfile(DB::instance(), &window);
    page->resize(window.size());
    window.show();
    QVERIFY(page->profileIncomplete());
    page->storeNameField()->setText(QStringLiteral("نامی که هنوز ذخیره نشده"));
    const BusEventCount profileSaved(constants::newService(), busevent::approvedUpdateStoreProfile);

    // ---- Another device saves first ----
    const qint64 elsewhere = devices.server().injectBroadcast(
        TwoDevices::kStore, {{"message", "editStoreProfile"},
                             {"deviceId", TwoDevices::kOtherDevice},
                             {"province", "فارس"},
                             {"storeName", "نام از دستگاه دیگر"},
                             {"city", "شیراز"},
                             {"status", "رستوران"},
                             {"area", "منطقه 2"},
                             {"managerName", "علی"},
                             {"address", ""},
                             {"lat", 29.6},
                             {"lan", 52.5}});
    QVERIFY(devices.waitAppliedHere(elsewhere));
    QVERIFY2(devices.waitAppliedOnOther(elsewhere), qPrintable(devices.otherOutput()));
    QTRY_COMPARE(profileSaved.count(), 1);  // the page has had the event by now
    // This device: no message, no closing notice, the form as the user left it; the account
    // in memory is the stored row.
    QVERIFY(shown.isEmpty());
    QVERIFY(!page->restartNotice());
    QVERIFY(!timeline.requestedDelays().contains(3000));  // no closing scheduled
    QCOMPARE(page->storeNameField()->text(), QStringLiteral("نامی که هنوز ذخیره نشده"));
    QCOMPARE(constants::user().name.value_or(QString()), QStringLiteral("نام از دستگاه دیگر"));
    // The other device stored the same and is still running.
    const QString nameQuery = QStringLiteral("SELECT name, city, latitude FROM Users");
    bool ok = false;
    QList<QVariantMap> there = devices.otherRows(nameQuery, {}, &ok);
    QVERIFY(ok && there.size() == 1);
    QCOMPARE(there.first().value("name").toString(), QStringLiteral("نام از دستگاه دیگر"));
    QVERIFY(devices.otherRunning());

    // ---- This device saves ----
    page->provinceDropdown()->choose(QStringLiteral("تهران"));
    page->cityDropdown()->choose(QStringLiteral("ری"));
    page->statusDropdown()->choose(QStringLiteral("کافه"));
    page->areaDropdown()->choose(QStringLiteral("منطقه 5"));
    page->storeNameField()->setText(QStringLiteral("کافه خانه"));
    page->save();
    QVERIFY(page->isSaving());
    QTRY_VERIFY_WITH_TIMEOUT(!page->isSaving(), 10000);
    QCOMPARE(
        shown,
        (QList<ShownMessage>{{QStringLiteral("success"), QStringLiteral("اطلاعات ویرایش شد"), 4}}));
    QVERIFY(page->restartNotice());
    timeline.advance(3200);
    QCOMPARE(restarter.calls,
             (QStringList{QStringLiteral("startAgain"), QStringLiteral("closeProgram")}));
    // The other device took this save into its row and keeps running.
    QTRY_VERIFY_WITH_TIMEOUT(devices.otherRows(nameQuery).value(0).value("name").toString() ==
                                 QStringLiteral("کافه خانه"),
                             30000);
    there = devices.otherRows(nameQuery);
    QCOMPARE(there.first().value("city").toString(), QStringLiteral("ری"));
    // The pin this form showed was read before the other device moved the store: left as it
    // was, it is not sent, and the other device's position stays.
    QCOMPARE(there.first().value("latitude").toString().toDouble(), 29.6);
    QVERIFY(devices.otherRunning());
    storeProfilePorts() = defaultStoreProfilePorts();
}

QTEST_MAIN(StoreProfileTwoDevicesTest)
#include "store_profile_two_devices_test.moc"
