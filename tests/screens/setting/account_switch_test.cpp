#include "components/custom_modal_bottom_sheet.h"
#include "components/network_image_with_loader.h"
#include "components/server_sign_out.h"
#include "constants.h"
#include "db/db.h"
#include "platform/documents_folder.h"
#include "platform/print_service.h"
#include "screens/invoice/counter/product_picture.h"
#include "screens/setting/settings.h"
#include "server/http_routes.h"
#include "server/second_store.h"
#include "server/store_fixtures.h"
#include "server/test_server.h"
#include "services/held_invoices_service.h"
#include "services/http_client.h"
#include "services/init_download.h"
#include "support/store_sign_in.h"
#include "support/test_env.h"
#include "db/account_store.h"
#include "db/settings_store.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// One device, two accounts of two stores, signed in one after the other against the server
// double: what one account leaves on the device (its parked invoice, open tabs, the store's
// reminders, the rights its owner set for this device, the product pictures it saw) is
// unreadable to the other and is all there again when the first account signs in again.
namespace {

const QDate kToday(2025, 3, 7);
const QString kCustomerPhone = QStringLiteral("09351234567");

HeldInvoiceData parkedSale() {
    HeldInvoiceData parked;
    parked.id = QStringLiteral("held_1");
    parked.title = QStringLiteral("فاکتور ۱");
    parked.createdAt = QDateTime(kToday, QTime(9, 30));
    parked.customerName = QStringLiteral("مهسا");
    parked.customerPhone = kCustomerPhone;
    parked.allOrdersFinalPrice = 45000;
    parked.allOrdersCount = 3;
    return parked;
}

qint64 count(const QString& sql) {
    return DB::instance().selectValue(sql).toLongLong();
}

// Every file in the folder whose text holds the customer's phone.
QStringList filesNaming(const QString& folder, const QString& text) {
    QStringList found;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files)) {
        QFile file(info.filePath());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text.toUtf8())) {
            found << info.fileName();
        }
    }
    return found;
}

// Fetches a product picture into the counter's memory cache, as a card shown does, and into the
// other screens' image cache; true once it is in both.
bool pictureShown(const QString& url) {
    ProductPictureCache& cache = ProductPictureCache::instance();
    QObject guard;
    bool answered = false;
    cache.load(url, &guard, [&answered](const QImage&, PictureOutcome) { answered = true; });
    bool loaded = false;
    NetworkImageCache::instance().load(
        url, &guard, [&loaded](const QImage& image) { loaded = !image.isNull(); });
    return QTest::qWaitFor([&] { return answered && loaded; }, 10000) && cache.cached(url) &&
           NetworkImageCache::instance().memoryBytes() > 0;
}

// Neither memory cache of pictures holds `url` (the image cache holds nothing at all).
bool pictureForgotten(const QString& url) {
    return !ProductPictureCache::instance().cached(url) &&
           NetworkImageCache::instance().memoryBytes() == 0;
}

}  // namespace

class AccountSwitchTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestServer> _server;
    std::unique_ptr<HttpClient> _http;
    QString _documents;

    bool signIn(const StoreFixture& store) { return storesignin::byDownload(*_http, store); }

    // Signs out through the settings page: the account row, then the sheet's red button.
    bool signOutFromSettings() {
        QWidget window;
        window.resize(900, 800);
        Settings::Ports ports = Settings::defaultPorts();
        ports.restart = [](QWidget*) {};
        auto* page = new Settings(DB::instance(), ports, &window);
        page->resize(window.size());
        window.show();
        QWidget* row = nullptr;
        for (QLabel* label : page->findChildren<QLabel*>(QStringLiteral("settingsDanger"))) {
            if (label->text() == QStringLiteral("خروج از حساب کاربری")) {
                row = label->parentWidget();
            }
        }
        if (!row) {
            return false;
        }
        QTest::mouseClick(row, Qt::LeftButton);
        QCoreApplication::processEvents();
        QPushButton* confirm = nullptr;
        for (CustomModalBottomSheet* sheet : CustomModalBottomSheet::openSheets(&window)) {
            if (sheet->view()) {
                confirm =
                    sheet->view()->findChild<QPushButton*>(QStringLiteral("logoutConfirmButton"));
            }
        }
        if (!confirm) {
            return false;
        }
        confirm->click();
        return AccountStore(DB::instance()).getUser().isEmpty();
    }

private slots:
    void init() {
        QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("account-switch"))));
        _documents = testenv::freshDir(QStringLiteral("account-switch-documents"));
        DocumentsFolder::setOverride(_documents);
        PrintService::setInstance(std::make_shared<RecordingPrintService>());
        HeldInvoicesService::instance().resetForTests();
        constants::clearUser();
        _server = std::make_unique<TestServer>();
        QVERIFY(_server->start(0));
        testserver::HttpState& routes = testserver::HttpState::of(*_server);
        routes.addStore(StoreFixture::small(kToday));
        routes.addStore(secondstore::fixture(kToday));
        _http = std::make_unique<HttpClient>();
        _http->setBaseAddress([this] { return _server->baseAddress(); });
    }

    void cleanup() {
        HeldInvoicesService::instance().resetForTests();
        DocumentsFolder::setOverride(QString());
        PrintService::setInstance(nullptr);
        constants::clearUser();
        _http.reset();
        _server.reset();
        DB::instance().close();
    }

    void secondAccountFindsNothingOfTheFirst() {
        const StoreFixture first = StoreFixture::small(kToday);
        const StoreFixture second = secondstore::fixture(kToday);
        HeldInvoicesService& held = HeldInvoicesService::instance();
        DB& db = DB::instance();

        // The first account parks a sale, leaves a tab open, and its owner restricts this
        // device to selling (changes of registered invoices and purchases off).
        QVERIFY(signIn(first));
        QVERIFY(count(QStringLiteral("SELECT COUNT(*) FROM Reminders")) > 0);
        held.init();
        held.parkInvoice(parkedSale());
        QVERIFY(held.saveActiveTabs(
            0, {parkedSale().copyWith(QStringLiteral("tab_1"), QStringLiteral("تب ۱"))}));
        QCOMPARE(SettingsStore(db).updateUpdateInvoice(false), WriteResult::Written);
        QCOMPARE(SettingsStore(db).updateAddPurchaseOrder(false), WriteResult::Written);
        const QString picture = _server->baseAddress() + centralcatalogue::imagePath().mid(1);
        QVERIFY(pictureShown(picture));
        QVERIFY(signOutFromSettings());

        // The second account: none of it, in memory, on disk or in the database; its own
        // default rights.
        QVERIFY(signIn(second));
        held.init();
        QCOMPARE(held.heldInvoices().size(), 0);
        QCOMPARE(held.heldCount(), 0);
        QVERIFY(!held.loadActiveTabs().has_value());
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Reminders")), 0);
        QCOMPARE(SettingsStore(db).getUpdateInvoice(), std::optional<bool>(true));
        QCOMPARE(SettingsStore(db).getAddPurchaseOrder(), std::optional<bool>(true));
        for (const QString& name : filesNaming(_documents, kCustomerPhone)) {
            QVERIFY2(name.contains(QStringLiteral("_%1.").arg(first.userId)), qPrintable(name));
        }
        QVERIFY(pictureForgotten(picture));
        // Signed out as an ended session is: the pictures this account saw go as well.
        QVERIFY(pictureShown(picture));
        signOutToStart(DB::instance(), nullptr);
        QVERIFY(AccountStore(db).getUser().isEmpty());
        QVERIFY(pictureForgotten(picture));

        // The first account again: its parked sale, its tab, its store's reminders and the
        // rights its owner set.
        QVERIFY(signIn(first));
        held.init();
        QCOMPARE(held.heldInvoices().size(), 1);
        QCOMPARE(held.heldInvoices().first().customerPhone, kCustomerPhone);
        const auto tabs = held.loadActiveTabs();
        QVERIFY(tabs.has_value());
        QCOMPARE(tabs->second.first().id, QStringLiteral("tab_1"));
        QVERIFY(count(QStringLiteral("SELECT COUNT(*) FROM Reminders")) > 0);
        QCOMPARE(SettingsStore(db).getUpdateInvoice(), std::optional<bool>(false));
        QCOMPARE(SettingsStore(db).getAddPurchaseOrder(), std::optional<bool>(false));
        QCOMPARE(SettingsStore(db).getAddMainOrder(), std::optional<bool>(true));
    }
};

QTEST_MAIN(AccountSwitchTest)
#include "account_switch_test.moc"
