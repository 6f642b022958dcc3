#include "constants.h"
#include "db/db.h"
#include "providers/connecting_state.h"
#include "screens/profile_screen/store_profile.h"
#include "screens/profile_screen/store_profile_ports.h"
#include "services/map_tile_source.h"
#include "support/fake_timeline.h"
#include "support/recording_messages.h"
#include "support/recording_program_restarter.h"
#include "support/shown_message.h"
#include "support/store_devices.h"
#include "support/test_env.h"

#include <QLineEdit>
#include <QtTest>

namespace {

const QString kDeviceB = QStringLiteral("WIN_DeviceB_tester");
const QString kPlace = QStringLiteral("SELECT name, latitude, longitude FROM Users");

}  // namespace

// The store's profile saved on a device right after it signed in again: the sign-in names no
// place on the map, and the save, which changed only the name, keeps the store's position on
// every device (it used to send 0, 0, which every device stored).
class ProfileAfterSignInTwoDevicesTest : public QObject {
    Q_OBJECT

private slots:
    void firstSaveAfterASignInKeepsThePosition();
};

void ProfileAfterSignInTwoDevicesTest::firstSaveAfterASignInKeepsThePosition() {
    StoreDevices devices(QStringLiteral("profile_after_sign_in"));
    QVERIFY(devices.started());
    QVERIFY(devices.signInHere(QStringLiteral("A"), true));
    QVERIFY(devices.linkHere());
    QVERIFY(devices.signInLate(QStringLiteral("B"), QStringLiteral("DeviceB")));

    // B puts the store on the map.
    QVERIFY(devices.send({{"type", "editStoreProfile"},
                          {"province", "فارس"},
                          {"storeName", "کافه نمونه"},
                          {"city", "شیراز"},
                          {"address", ""},
                          {"managerName", "سارا احمدی"},
                          {"lat", 29.6},
                          {"lan", 52.5},
                          {"status", "کافه"},
                          {"area", "منطقه 2"}},
                         kDeviceB));
    QVERIFY(devices.allCaughtUp());
    QCOMPARE(devices.rowsOn(QStringLiteral("B"), kPlace).value(0).value("latitude").toDouble(),
             29.6);

    // A signs out and in again, and saves the profile at once with a new name only.
    QVERIFY(devices.signInHere(QStringLiteral("A"), true));
    QVERIFY(devices.linkHere());
    QWidget window;
    window.resize(1200, 900);
    auto* connection = new ConnectingState(&window);
    connection->setTextMain(ConnectingState::onlineText());
    MapTileSource tiles(QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png"),
                        testenv::freshDir(QStringLiteral("profile-after-sign-in-tiles")));
    FakeTimeline timeline;
    RecordingProgramRestarter restarter;
    QList<ShownMessage> shown;
    RecordingMessages messages;
    messages.onShown = [&](const ShownMessage& message) { shown.append(message); };
    StoreProfilePorts& ports = storeProfilePorts();
    ports = defaultStoreProfilePorts();  // the real bus and link of this device
    ports.connectingState = [&](QWidget*) { return connection; };
    ports.after = [&](QWidget* context, int ms, std::function<void()> action) {
        timeline.schedule(context, ms, std::move(action));
    };
    ports.restarter = [&]() -> ProgramRestarter& { return restarter; };
    ports.tiles = [&] { return &tiles; };

    auto* page = new StoreProfile(DB::instance(), &window);
    page->resize(window.size());
    window.show();
    page->storeNameField()->setText(QStringLiteral("کافه نمونه تازه"));
    page->save();
    QVERIFY(page->isSaving());
    QTRY_VERIFY_WITH_TIMEOUT(!page->isSaving(), 10000);
    QVERIFY(devices.allCaughtUp([&](const QString& device) {
        return devices.rowsOn(device, kPlace).value(0).value("name").toString() ==
               QStringLiteral("کافه نمونه تازه");
    }));

    // B keeps the store's position; A keeps what it held (never 0, 0).
    const QVariantMap there = devices.rowsOn(QStringLiteral("B"), kPlace).value(0);
    QCOMPARE(there.value("latitude").toDouble(), 29.6);
    QCOMPARE(there.value("longitude").toDouble(), 52.5);
    const QVariantMap here = devices.rowsOn(QStringLiteral("A"), kPlace).value(0);
    QVERIFY2(here.value("latitude").toDouble() != 0.0,
             qPrintable(here.value("latitude").toString()));
    QVERIFY2(here.value("longitude").toDouble() != 0.0,
             qPrintable(here.value("longitude").toString()));
    // The account in memory is the stored row.
    QCOMPARE(constants::user().latitude, std::optional<QString>(here.value("latitude").toString()));
    storeProfilePorts() = defaultStoreProfilePorts();
}

QTEST_MAIN(ProfileAfterSignInTwoDevicesTest)
#include "profile_after_sign_in_two_devices_test.moc"
