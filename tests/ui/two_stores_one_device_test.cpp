#include "constants.h"
#include "db/customer_store.h"
#include "db/db.h"
#include "db/product_store.h"
#include "link/db_link_database.h"
#include "link/server_link.h"
#include "platform/documents_folder.h"
#include "platform/print_service.h"
#include "route/navigator.h"
#include "route/view_factory.h"
#include "components/custom_modal_bottom_sheet.h"
#include "components/server_sign_out.h"
#include "screens/auth/auth_ports.h"
#include "screens/entry_point/entry_pages.h"
#include "screens/entry_point/entry_point.h"
#include "screens/invoice/counter/counter_tabs.h"
#include "screens/invoice/counter/searched_barcode.h"
#include "screens/reports/sale_detail_report.h"
#include "screens/setting/settings.h"
#include "server/http_routes.h"
#include "server/second_store.h"
#include "server/store_fixtures.h"
#include "server/test_server.h"
#include "services/held_invoices_service.h"
#include "services/http_client.h"
#include "services/init_download.h"
#include "services/product_redownload.h"
#include "support/next_dialog.h"
#include "support/recording_access_gate.h"
#include "support/recording_messages.h"
#include "support/shown_texts.h"
#include "support/store_sign_in.h"
#include "support/test_env.h"
#include "ui/root_view.h"

#include <QDialog>
#include <QDir>
#include <QMainWindow>
#include <QTimer>
#include <QtTest>

#include <memory>

// One device, two stores of the double signed in one after the other through the program's own
// window. Store 7 leaves two counter tabs (lines and a chosen customer), a parked invoice, its
// sales report read and a products re-download run; it is signed out one way or another; store 8
// (whose customer has store 7's customer's phone under another name, and a product has the id
// of a line of store 7's tab) signs in and finds nothing of store 7 anywhere, sells to that phone
// under its own customer; store 7 signs in again and finds its tabs and parked invoice whole.
namespace {

enum class SignOutPath { EndedSession, PersonSignsOut, OtherDeviceEndsSessionsAtTheCounter };

const QString kMaryam = QStringLiteral("مریم کاظمی");
const QString kMaryamPhone = QStringLiteral("09121111111");
const QString kSharedPhone = QStringLiteral("09123333333");  // «نگار» in 7, «نرگس» in 8

// Texts only store 7 has.
const QStringList kStore7Texts = {
    QStringLiteral("قهوه اسپرسو"), QStringLiteral("کیک"),       kMaryam, kMaryamPhone,
    QStringLiteral("نگار"),        QStringLiteral("رضا موسوی"),
};

QStringList store7TextsIn(const QString& shown) {
    return showntexts::foundIn(shown, kStore7Texts);
}

}  // namespace

Q_DECLARE_METATYPE(SignOutPath)

class TwoStoresOneDeviceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestServer> _server;
    std::unique_ptr<QMainWindow> _window;
    RecordingAccessGate _gate;
    DbLinkDatabase _linkDatabase;
    QString _documents;
    StoreFixture _store7;
    StoreFixture _store8;

    bool signIn(const StoreFixture& store) {
        InitDownloadPorts ports = defaultAuthPorts(DB::instance()).downloadPorts(_window.get());
        ports.startLink = [] { linkFollowStoredAccount(); };
        if (!storesignin::byDownload(HttpClient::instance(), store, ports)) {
            return false;
        }
        Navigator::root()->pushNamedAndRemoveAll(QStringLiteral("entry_point"));
        return QTest::qWaitFor(
            [&] { return desktopLink() && desktopLink()->desktopSocketConnected(); }, 10000);
    }

    EntryPoint* shell() const { return _window->findChild<EntryPoint*>(); }

    // The counter as F2 opens it over the shell.
    SearchedBarcode* openCounter() {
        QWidget* view =
            viewfactory::createPushed(DB::instance(), QStringLiteral("SearchedBarcode"), {});
        Navigator::root()->push(QStringLiteral("SearchedBarcode"), view);
        auto* counter = qobject_cast<SearchedBarcode*>(view);
        QTest::qWait(100);
        return counter;
    }

    void closeCounter() {
        Navigator::root()->pop();
        QTRY_VERIFY(!_window->findChild<SearchedBarcode*>());
    }

    bool add(SearchedBarcode* counter, qint64 productId) {
        const std::optional<StoreProducts> product =
            ProductStore(DB::instance()).getProductById(productId);
        return product && counter->state().addProduct(*product);
    }

    // The report's rows once read, as shown.
    QString reportRows() {
        for (int i = 0; i < entry_pages::kCount; ++i) {
            if (entry_pages::page(i).viewName == QLatin1String("SaleDetailReport")) {
                shell()->selectPage(i);
            }
        }
        auto* report = _window->findChild<SaleDetailReport*>();
        if (!report) {
            return QStringLiteral("<no report>");
        }
        if (!QTest::qWaitFor([report] { return !report->isLoading() && !report->isFirstLoad(); },
                             10000)) {
            return QStringLiteral("<report still loading>");
        }
        QTest::qWait(100);
        return showntexts::of(report->rowsArea());
    }

    // The settings page, as the person opens it from the side bar.
    Settings* settingsPage() {
        for (int i = 0; i < entry_pages::kCount; ++i) {
            if (entry_pages::page(i).viewName == QLatin1String("Settings")) {
                shell()->selectPage(i);
            }
        }
        QTest::qWait(50);
        return _window->findChild<Settings*>();
    }

    QString openEveryPage() {
        QString shown;
        for (int i = 0; i < entry_pages::kCount; ++i) {
            shell()->selectPage(i);
            QTest::qWait(60);
            shown += showntexts::of(_window.get());
        }
        return shown;
    }

    // The tabs file of an account as it lies in the documents folder.
    QByteArray tabsFile(qint64 account) const {
        QFile file(QDir(_documents)
                       .filePath(account > 0
                                     ? QStringLiteral("solvanta_active_tabs_%1.json").arg(account)
                                     : QStringLiteral("solvanta_active_tabs.json")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void initTestCase() {
        _gate.answer = [](AccessFlag) { return FlagAnswer::Granted; };
    }

    void init() {
        QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("two-stores"))));
        _documents = testenv::freshDir(QStringLiteral("two-stores-documents"));
        DocumentsFolder::setOverride(_documents);
        PrintService::setInstance(std::make_shared<RecordingPrintService>());
        HeldInvoicesService::instance().resetForTests();
        ProductReDownload::lastProductSync().reset();
        constants::clearUser();
        _server = std::make_unique<TestServer>();
        QVERIFY(_server->start(0));
        // The report reads the last 31 days of today: the stores' sales are today's.
        _store7 = StoreFixture::small(QDate::currentDate());
        _store8 = secondstore::fixture(QDate::currentDate());
        testserver::HttpState& routes = testserver::HttpState::of(*_server);
        routes.addStore(_store7);
        routes.addStore(_store8);
        routes.setFixedCode(QStringLiteral("4821"));
        qputenv("SOLVANTA_SITE_API", _server->baseAddress().toUtf8());
        HttpClient::instance().setBaseAddress([this] { return _server->baseAddress(); });
        initDesktopWebSocket(_linkDatabase, QStringLiteral("WIN_COUNTER-1_sara"));
        _window = std::make_unique<QMainWindow>();
        _window->resize(1400, 900);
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

    void nothingOfOneStoreReachesTheOther_data() {
        QTest::addColumn<SignOutPath>("path");
        QTest::newRow("session ended") << SignOutPath::EndedSession;
        QTest::newRow("the person signs out") << SignOutPath::PersonSignsOut;
        QTest::newRow("the other device ends the sessions at the counter")
            << SignOutPath::OtherDeviceEndsSessionsAtTheCounter;
    }
    void nothingOfOneStoreReachesTheOther() {
        QFETCH(SignOutPath, path);
        RecordingMessages messages;

        // ---- Store 7: two tabs, a customer, a parked invoice, its report, a re-download ----
        QVERIFY(signIn(_store7));
        SearchedBarcode* counter = openCounter();
        QVERIFY(counter);
        QVERIFY(add(counter, 103));  // its cake: store 8 has a product of that id
        counter->state().setCustomerPhoneText(kMaryamPhone);
        QVERIFY(counter->state().takeCustomerByExactPhone(kMaryamPhone));
        QCOMPARE(counter->state().customerName(), kMaryam);
        counter->tabs()->_addNewTab();
        QVERIFY(add(counter, 101));
        acceptNextDialog();
        counter->tabs()->_holdCurrentInvoice();
        QCOMPARE(HeldInvoicesService::instance().heldCount(), 1);
        counter->tabs()->_addNewTab();
        QVERIFY(add(counter, 102));
        QTRY_COMPARE(counter->tabs()->invoiceTabs().size(), 2);
        if (path != SignOutPath::OtherDeviceEndsSessionsAtTheCounter) {
            closeCounter();
        }
        ProductReDownload redownload(&HttpClient::instance(), nullptr);
        QSignalSpy ran(&redownload, &ProductReDownload::finished);
        redownload.start();
        QVERIFY(ran.wait(10000));
        if (path != SignOutPath::OtherDeviceEndsSessionsAtTheCounter) {
            QVERIFY2(reportRows().contains(QStringLiteral("نگار")), "store 7's report unread");
        }
        messages.shown.clear();

        // ---- The sign-out ----
        testserver::HttpState& routes = testserver::HttpState::of(*_server);
        HttpClient owner;  // the other device of store 7
        owner.setBaseAddress([this] { return _server->baseAddress(); });
        switch (path) {
            case SignOutPath::EndedSession:
                routes.storeByPhone(_store7.phone)->userCode = _server->endSessions(_store7.userId);
                break;
            case SignOutPath::PersonSignsOut: {
                auto* settings = settingsPage();
                QVERIFY(settings);
                settings->logout();
                break;
            }
            case SignOutPath::OtherDeviceEndsSessionsAtTheCounter: {
                const FormFields account = {{QStringLiteral("phone"), _store7.phone},
                                            {QStringLiteral("code"), _store7.userCode}};
                bool codeSent = false;
                owner.postForm(QStringLiteral("apis/delete-sessions-d"), account, this,
                               [&codeSent](const HttpAnswer& answer) {
                                   codeSent = answer.json.value("check").toBool();
                               });
                QTRY_VERIFY(codeSent);
                FormFields withPin = account;
                withPin.append({QStringLiteral("pin"), QStringLiteral("4821")});
                owner.postForm(QStringLiteral("apis/delete-sessions-otp-d"), withPin, this,
                               [](const HttpAnswer&) {});
                break;
            }
        }
        QTRY_VERIFY_WITH_TIMEOUT(!constants::hasUser(), 10000);
        QTRY_VERIFY(!_window->findChild<EntryPoint*>());
        QTRY_VERIFY(!_window->findChild<SearchedBarcode*>());
        _store7.userCode = routes.storeByPhone(_store7.phone)->userCode;
        // The sign-out showed no card about store 7's lines; its tabs are its own file's.
        for (const ShownMessage& shown : messages.shown) {
            QVERIFY2(store7TextsIn(shown.text).isEmpty(), qPrintable(shown.text));
        }
        QVERIFY2(tabsFile(0).isEmpty(), tabsFile(0).constData());
        QVERIFY2(tabsFile(_store7.userId).contains(kMaryamPhone.toUtf8()),
                 tabsFile(_store7.userId).constData());

        // ---- Store 8 ----
        QVERIFY(signIn(_store8));
        counter = openCounter();
        QVERIFY(counter);
        QCOMPARE(counter->tabs()->invoiceTabs().size(), 1);
        QVERIFY(counter->state().cartItems().isEmpty());
        QVERIFY(!counter->state().customerChosen());
        QVERIFY(counter->state().customerPhoneText().isEmpty());
        QCOMPARE(HeldInvoicesService::instance().heldCount(), 0);
        QVERIFY(HeldInvoicesService::instance().heldInvoices().isEmpty());
        QVERIFY2(store7TextsIn(showntexts::of(counter)).isEmpty(),
                 qPrintable(store7TextsIn(showntexts::of(counter)).join(", ")));
        for (const ShownMessage& shown : messages.shown) {
            QVERIFY2(store7TextsIn(shown.text).isEmpty(), qPrintable(shown.text));
        }
        // A sale to the shared phone is booked with store 8's own customer.
        QVERIFY(add(counter, 61));
        counter->state().setCustomerPhoneText(kSharedPhone);
        QVERIFY(counter->state().takeCustomerByExactPhone(kSharedPhone));
        QCOMPARE(counter->state().customerName(), QStringLiteral("نرگس"));
        _server->clearReceived();
        counter->state().approveFactor();
        QTRY_VERIFY_WITH_TIMEOUT(counter->printSheet(), 10000);
        const QList<QVariantMap> sent = _server->receivedOfType(QStringLiteral("addMainOrder"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().value(QStringLiteral("user")).toString(), kSharedPhone);
        QCOMPARE(sent.first().value(QStringLiteral("userName")).toString(), QStringLiteral("نرگس"));
        // Booked by the server: stored here as its broadcast came back.
        QTRY_COMPARE_WITH_TIMEOUT(
            DB::instance()
                .selectValue(QStringLiteral("SELECT COUNT(*) FROM StoreMainInvoices WHERE phone = "
                                            "? AND isRegistered = 1"),
                             {kSharedPhone})
                .toInt(),
            1, 10000);
        QVERIFY(!CustomerStore(DB::instance()).getStoreUserByPhone(kMaryamPhone));
        QCOMPARE(CustomerStore(DB::instance()).getStoreUserByPhone(kSharedPhone)->name,
                 QStringLiteral("نرگس"));
        counter->printSheet()->closeWith();
        QTRY_VERIFY(!counter->printSheet());
        closeCounter();
        const QString rows = reportRows();
        QVERIFY2(rows.contains(QStringLiteral("نرگس")), qPrintable(rows));
        QVERIFY2(!rows.contains(QStringLiteral("نگار")), qPrintable(rows));
        // Store 8 never ran the re-download: it is not made to wait for store 7's.
        QVERIFY(!ProductReDownload::lastProductSync());
        const QStringList leaked = store7TextsIn(openEveryPage());
        QVERIFY2(leaked.isEmpty(), qPrintable(leaked.join(QStringLiteral(", "))));

        // ---- Store 7 again: its tabs and its parked invoice ----
        signOutToStart(DB::instance(), _window.get());
        QTRY_VERIFY(!constants::hasUser());
        QVERIFY(signIn(_store7));
        counter = openCounter();
        QVERIFY(counter);
        QCOMPARE(counter->tabs()->invoiceTabs().size(), 2);
        QCOMPARE(HeldInvoicesService::instance().heldCount(), 1);
        const HeldInvoiceData first = counter->tabs()->invoiceTabs().first();
        QCOMPARE(first.customerPhone, kMaryamPhone);
        QCOMPARE(first.items.size(), 1);
        QCOMPARE(first.items.first().name, QStringLiteral("کیک"));
        QCOMPARE(counter->tabs()->invoiceTabs().at(1).items.size(), 1);
        QCOMPARE(HeldInvoicesService::instance().heldInvoices().first().items.first().id,
                 qint64(101));
    }
};

QTEST_MAIN(TwoStoresOneDeviceTest)
#include "two_stores_one_device_test.moc"
