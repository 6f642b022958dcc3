#include "main.h"

#include "components/dialog_backdrop.h"
#include "components/wheel_focus_guard.h"
#include "constants.h"
#include "db/customer_search.h"
#include "db/db.h"
#include "db/invoice_queue_store.h"
#include "db/session_store.h"
#include "link/db_link_database.h"
#include "link/device_identity.h"
#include "link/server_link.h"
#include "platform/notification_service.h"
#include "platform/platform_services.h"
#include "services/whole_period_book.h"
#include "theme/app_fonts.h"
#include "ui/desktop_notification_service.h"
#include "ui/persian_locale.h"
#include "ui/preparing_store_view.h"
#include "ui/root_view.h"
#include "ui/startup_failure.h"
#include "util/worker_result.h"

#include <QDebug>
#include <QMainWindow>
#include <QSqlDatabase>
#include <QSslConfiguration>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

namespace {

// Loads the SQLite driver into the process once before the database file is opened.
bool loadSqliteDriver() {
    const QString probe = QStringLiteral("solvanta-driver-probe");
    bool loaded = false;
    {
        QSqlDatabase memory = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), probe);
        memory.setDatabaseName(QStringLiteral(":memory:"));
        loaded = memory.open();
        memory.close();
    }
    QSqlDatabase::removeDatabase(probe);
    return loaded;
}

// A signed-in store's link makes its first attempt ahead of the first frame's paint (it is queued
// before the window shows), and that attempt loaded and set up the TLS back-end on the UI thread:
// its plug-in, OpenSSL's libraries, its ciphers and the certificates' folder, 15-20 ms. A worker
// does that meanwhile instead. Without an account no attempt is made, and the worker's loading
// would only compete with the start.
void prepareTlsInBackground(DB& db) {
    const ReadResult<std::optional<QVariantMap>> account = SessionStore(db).firstAccount();
    if (!account.ok || !account.value) {
        return;
    }
    // Nothing waits for it: the link's own first use of TLS waits for it where it has not ended.
    static_cast<void>(QtConcurrent::run([] { QSslConfiguration::defaultConfiguration(); }));
}

void initializeNotifications() {
    static DesktopNotificationService desktop;
    // The service the host registered, when it did; otherwise one of our own.
    NotificationService* service = PlatformServices::instance().get<NotificationService>(
        QString::fromLatin1(platform_service_names::notifications));
    if (!service) {
        service = &desktop;
    }
    NotificationService::setInstance(service);
    QString error;
    const bool ready = service->initialize(NotificationService::Settings{}, &error);
#ifdef Q_OS_WIN
    if (!ready) {
        qWarning().noquote() << "Windows notifications init error: " + error;
    }
#else
    // Notifications are a Windows feature; elsewhere the tray shows them where it can, and a
    // desktop without one is no error worth a line at every start.
    Q_UNUSED(ready);
#endif
}

// Everything after the database: the device, notifications, the live link and the pages.
void startWithDatabase(QMainWindow* window) {
    const DeviceIdentity& identity = DeviceIdentity::initialize();
    constants::setDeviceId(identity.deviceId);

    initializeNotifications();

    try {
        static DbLinkDatabase linkDatabase;
        initDesktopWebSocket(linkDatabase, identity.deviceId);
    } catch (const std::exception& error) {
        qWarning().noquote() << "Desktop WebSocket init error: " + QString::fromUtf8(error.what());
    }

    MyApp* root = showRootView(window);
    // The management pages' whole-period figures: their book made or brought up to date in the
    // background, so the pages find it; from the first frame on, which that work slowed.
    QObject::connect(root, &MyApp::windowPainted, root,
                     [] { WholePeriodBook::prepareInBackground(DB::instance().filePath()); });
}

// A store from before the customer search index has it made before the pages start, as its
// sold lines are: a small one at once, a large one on a worker while the window shows that it
// is getting ready. Were the pages live meanwhile, a write of theirs would wait for the build.
void startWhenCustomersSearchable(QMainWindow* window) {
    DB& db = DB::instance();
    if (customersearch::isWhole(db).value_or(true)) {
        startWithDatabase(window);
        return;
    }
    constexpr int kCustomersIndexedAtOnce = 2'000;
    if (customersearch::hasAtMostCustomers(db, kCustomersIndexedAtOnce)) {
        if (!customersearch::create(db)) {
            qWarning().noquote() << "The customer search index could not be made: " +
                                        db.lastError();
        }
        startWithDatabase(window);
        return;
    }
    window->setCentralWidget(createPreparingStoreView(window));
    workerresult::onResult(window, customersearch::createOnWorker(db.filePath()), [window](bool) {
        // Without it the searches scan the customers: slower, the same
        // rows.
        customersearch::recheck(DB::instance());
        startWithDatabase(window);
    });
}

// The start ends here: the reason is shown, and the program ends with code 1.
int failToStart(QMainWindow* window, const QString& text) {
    // The box is drawn in the program's own face; and the fonts' worker must have ended before
    // the program does, or it registers them in a font database being taken down.
    AppFonts::load();
    startup_failure::report(window, text);
    return 1;
}

}  // namespace

extern "C" int solvanta_app_main(QMainWindow* window, int argc, const char* const* argv) {
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    if (!window) {
        return 1;
    }
    // First: the system's font configuration and the bundled faces are read on a worker while
    // the database opens; the pages' theme waits for them where they have not ended.
    AppFonts::loadInBackground();
    installPersianLocale();
    WheelFocusGuard::install();
    DialogBackdrop::install();
    // Every HTTP request and WebSocket connection keeps Qt's standard certificate check: no
    // host and no certificate is exempted anywhere.

    if (!loadSqliteDriver()) {
        qCritical() << "The SQLite driver could not be loaded";
        return failToStart(window, startup_failure::databaseText(
                                       QString(), QStringLiteral("درایور SQLite بارگذاری نشد")));
    }
    DB& db = DB::instance();
    if (!db.open(DB::defaultFolder(), DB::SoldLinesBuild::Later)) {
        qCritical().noquote() << "The database could not be opened: " + db.lastError();
        return failToStart(window, startup_failure::databaseText(db.filePath(), db.lastError()));
    }

    prepareTlsInBackground(db);

    // A small store's lines are made at once (a new file has none): the waiting view would only
    // flash. The invoices are counted only when the lines are not current: on a large store that
    // count was 3 ms of every start.
    constexpr int kInvoicesMadeAtOnce = 20'000;
    const auto few = [&db] {
        return InvoiceQueueStore(db).invoiceCountUpTo(kInvoicesMadeAtOnce + 1) <=
               kInvoicesMadeAtOnce;
    };
    if (db.soldLinesCurrent() || few()) {
        if (!db.createSoldLines()) {
            qWarning().noquote() << "The sold lines could not be made: " + db.lastError();
        }
        startWhenCustomersSearchable(window);
        return 0;
    }
    // A file from an older build: its sold lines are made on a worker while the window shows
    // that it is getting ready. Nothing that reads or writes the invoices (the pages, the live
    // link) starts before they are whole.
    window->setCentralWidget(createPreparingStoreView(window));
    workerresult::onResult(window, db.buildSoldLinesAsync(), [window](bool built) {
        DB::instance().soldLinesBuiltElsewhere();
        if (!built) {
            // The store's own tables are right; only some look-ups answer with a read failure.
            qWarning("The sold lines could not be made; the store opens without them");
        }
        startWhenCustomersSearchable(window);
    });
    return 0;
}
