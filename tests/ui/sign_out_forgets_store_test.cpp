#include "constants.h"
#include "db/db.h"
#include "link/db_link_database.h"
#include "link/server_link.h"
#include "platform/documents_folder.h"
#include "platform/print_service.h"
#include "route/navigator.h"
#include "screens/auth/auth_ports.h"
#include "screens/entry_point/entry_pages.h"
#include "screens/entry_point/entry_point.h"
#include "screens/setting/settings.h"
#include "server/http_routes.h"
#include "server/second_store.h"
#include "server/store_fixtures.h"
#include "server/test_server.h"
#include "services/held_invoices_service.h"
#include "services/http_client.h"
#include "services/init_download.h"
#include "support/recording_access_gate.h"
#include "support/shown_texts.h"
#include "support/store_sign_in.h"
#include "support/test_env.h"
#include "ui/root_view.h"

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

    std::unique_ptr<TestServer> _server;
    std::unique_ptr<QMainWindow> _window;
    RecordingAccessGate _gate;
    DbLinkDatabase _linkDatabase;

    // Signs in as the sign-in screens do, the shared holders filled by the first download when
    // `fillHolders` (a sign-up fills none), then opens the shell.
    bool signIn(const StoreFixture& store, bool fillHolders) {
        InitDownloadPorts ports;
        if (fillHolders) {
            ports = defaultAuthPorts(DB::instance()).downloadPorts(_window.get());
        }
        ports.signIn = [](const userModel& account) { constants::setUser(account); };
        ports.startLink = [] { linkFollowStoredAccount(); };
        if (!storesignin::byDownload(HttpClient::instance(), store, ports)) {
            return false;
        }
        Navigator::root()->pushNamedAndRemoveAll(QStringLiteral("entry_point"));
        return QTest::qWaitFor(
            [&] { return desktopLink() && desktopLink()->desktopSocketConnected(); }, 10000);
    }

    // Opens every page of the shell's page table (the home page and its cards first), lets them
    // read, and returns what the window shows.
    QString openEveryPage() {
        auto* shell = _window->findChild<EntryPoint*>();
        if (!shell) {
            return QStringLiteral("<no shell>");
        }
        QString shown;
        for (int i = 0; i < entry_pages::kCount; ++i) {
            shell->selectPage(i);
            QTest::qWait(60);
            shown += showntexts::of(_window.get());
        }
        return shown;
    }

private slots:
    void initTestCase() {
        _gate.answer = [](AccessFlag) { return FlagAnswer::Granted; };
    }

    void init() {
        QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("sign-out-forgets"))));
        DocumentsFolder::setOverride(testenv::freshDir(QStringLiteral("sign-out-documents")));
        PrintService::setInstance(std::make_shared<RecordingPrintService>());
        HeldInvoicesService::instance().resetForTests();
        constants::clearUser();
        _server = std::make_unique<TestServer>();
        QVERIFY(_server->start(0));
        testserver::HttpState& routes = testserver::HttpState::of(*_server);
        routes.addStore(StoreFixture::small(kToday));
        routes.addStore(secondstore::fixture(kToday));
        qputenv("SOLVANTA_SITE_API", _server->baseAddress().toUtf8());
        HttpClient::instance().setBaseAddress([this] { return _server->baseAddress(); });
        initDesktopWebSocket(_linkDatabase, QStringLiteral("WIN_COUNTER-1_sara"));
        _window = std::make_unique<QMainWindow>();
        _window->resize(1280, 860);
        showRootView(_window.get());
        _window->show();
    }

    void cleanup() {
        _window.reset();
        if (ServerLink* link = desktopLink()) {
            link->closeForLogout();
        }
        HeldInvoicesService::instance().resetForTests();
        DocumentsFolder::setOverride(QString());
        PrintService::setInstance(nullptr);
        constants::clearUser();
        _server.reset();
        DB::instance().close();
    }

    void nextStoreSeesNothingOfTheFirst_data() {
        QTest::addColumn<bool>("sessionEnded");
        QTest::newRow("session ended on the server") << true;
        QTest::newRow("signed out by the person") << false;
    }
    void nextStoreSeesNothingOfTheFirst() {
        QFETCH(bool, sessionEnded);
        const StoreFixture first = StoreFixture::small(kToday);
        QVERIFY(signIn(first, true));
        QVERIFY2(!firstStoreTextsIn(openEveryPage()).isEmpty(),
                 "the first store's texts were never shown");

        if (sessionEnded) {
            // Ended from another device: the server closes this device's link.
            _server->endSessions(first.userId);
        } else {
            auto* settings = _window->findChild<Settings*>();
            QVERIFY(settings);
            settings->logout();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!constants::hasUser(), 10000);
        QTRY_VERIFY(!_window->findChild<EntryPoint*>());

        // The second store comes in as a sign-up does: nothing of its own fills the holders.
        QVERIFY(signIn(secondstore::fixture(kToday), false));
        const QStringList leaked = firstStoreTextsIn(openEveryPage());
        QVERIFY2(leaked.isEmpty(), qPrintable(leaked.join(QStringLiteral(", "))));
    }
};

QTEST_MAIN(SignOutForgetsStoreTest)
#include "sign_out_forgets_store_test.moc"
