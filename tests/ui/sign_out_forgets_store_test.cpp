#include "constants.h"
#include "db/db.h"
#include "screens/auth/auth_ports.h"
#include "screens/entry_point/entry_point.h"
#include "screens/setting/settings.h"
#include "server/http_routes.h"
#include "server/second_store.h"
#include "server/store_fixtures.h"
#include "server/test_server.h"
#include "services/init_download.h"
#include "support/shown_texts.h"
#include "support/window_device.h"

#include <QMainWindow>
#include <QtTest>

#include <memory>

// The program's own window, signed in to one store, every page of the page table and the home
// cards opened; then signed out (the session ended on the server, or the person's own sign-out)
// and a second store signed in: no page shows a text of the first store.
namespace {

const QDate kToday(2025, 3, 7);

// Texts only the first store has: product names, customers' names and phones, a supplier, an
// expense.
const QStringList kFirstStoreTexts = {
    QStringLiteral("قهوه اسپرسو"), QStringLiteral("کیک"),       QStringLiteral("مریم کاظمی"),
    QStringLiteral("09121111111"), QStringLiteral("رضا موسوی"), QStringLiteral("09122222222"),
    QStringLiteral("پخش قهوه"),
};

QStringList firstStoreTextsIn(const QString& shown) {
    return showntexts::foundIn(shown, kFirstStoreTexts);
}

}  // namespace

class SignOutForgetsStoreTest : public QObject {
    Q_OBJECT

    WindowDevice _device;

    // Signs in as the sign-in screens do, the shared holders filled by the first download when
    // `fillHolders` (a sign-up fills none), then opens the shell.
    bool signIn(const StoreFixture& store, bool fillHolders) {
        InitDownloadPorts ports;
        if (fillHolders) {
            ports = defaultAuthPorts(DB::instance()).downloadPorts(_device.window());
        }
        ports.signIn = [](const userModel& account) { constants::setUser(account); };
        return _device.signIn(store, ports);
    }

private slots:
    void init() {
        QVERIFY(_device.start(QStringLiteral("sign-out-forgets")));
        testserver::HttpState& routes = testserver::HttpState::of(_device.server());
        routes.addStore(StoreFixture::small(kToday));
        routes.addStore(secondstore::fixture(kToday));
        _device.showWindow({1280, 860});
    }

    void cleanup() { _device.stop(); }

    void nextStoreSeesNothingOfTheFirst_data() {
        QTest::addColumn<bool>("sessionEnded");
        QTest::newRow("session ended on the server") << true;
        QTest::newRow("signed out by the person") << false;
    }
    void nextStoreSeesNothingOfTheFirst() {
        QFETCH(bool, sessionEnded);
        const StoreFixture first = StoreFixture::small(kToday);
        QVERIFY(signIn(first, true));
        QVERIFY2(!firstStoreTextsIn(_device.openEveryPage()).isEmpty(),
                 "the first store's texts were never shown");

        if (sessionEnded) {
            // Ended from another device: the server closes this device's link.
            _device.server().endSessions(first.userId);
        } else {
            auto* settings = _device.window()->findChild<Settings*>();
            QVERIFY(settings);
            settings->logout();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!constants::hasUser(), 10000);
        QTRY_VERIFY(!_device.window()->findChild<EntryPoint*>());

        // The second store comes in as a sign-up does: nothing of its own fills the holders.
        QVERIFY(signIn(secondstore::fixture(kToday), false));
        const QStringList leaked = firstStoreTextsIn(_device.openEveryPage());
        QVERIFY2(leaked.isEmpty(), qPrintable(leaked.join(QStringLiteral(", "))));
    }
};

QTEST_MAIN(SignOutForgetsStoreTest)
#include "sign_out_forgets_store_test.moc"
