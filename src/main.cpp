#include "main.h"

#include "constants.h"
#include "db/db.h"
#include "link/db_link_database.h"
#include "link/device_identity.h"
#include "link/server_link.h"
#include "platform/notification_service.h"
#include "platform/platform_services.h"
#include "ui/desktop_notification_service.h"
#include "ui/root_view.h"
#include "ui/startup_failure.h"

#include <QDebug>
#include <QMainWindow>
#include <QSqlDatabase>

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
    if (!service->initialize(NotificationService::Settings{}, &error)) {
        qWarning().noquote() << "Windows notifications init error: " + error;
    }
}

}  // namespace

extern "C" int solvanta_app_main(QMainWindow* window, int argc, const char* const* argv) {
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    if (!window) {
        return 1;
    }
    // Every HTTP request and WebSocket connection keeps Qt's standard certificate check: no
    // host and no certificate is exempted anywhere.

    if (!loadSqliteDriver()) {
        qCritical() << "The SQLite driver could not be loaded";
        startup_failure::report(
            window,
            startup_failure::databaseText(QString(), QStringLiteral("درایور SQLite بارگذاری نشد")));
        return 1;
    }
    DB& db = DB::instance();
    if (!db.open(DB::defaultFolder())) {
        qCritical().noquote() << "The database could not be opened: " + db.lastError();
        startup_failure::report(window,
                                startup_failure::databaseText(db.filePath(), db.lastError()));
        return 1;
    }

    const DeviceIdentity& identity = DeviceIdentity::initialize();
    constants::setDeviceId(identity.deviceId);

    initializeNotifications();

    try {
        static DbLinkDatabase linkDatabase;
        initDesktopWebSocket(linkDatabase, identity.deviceId);
    } catch (const std::exception& error) {
        qWarning().noquote() << "Desktop WebSocket init error: " + QString::fromUtf8(error.what());
    }

    showRootView(window);
    return 0;
}
