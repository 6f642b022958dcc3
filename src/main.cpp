#include "main.h"

#include "constants.h"
#include "db/db.h"
#include "link/db_link_database.h"
#include "link/device_identity.h"
#include "link/server_link.h"
#include "platform/notification_service.h"
#include "ui/desktop_notification_service.h"

#include <QDebug>
#include <QLabel>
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
    NotificationService::setInstance(&desktop);
    QString error;
    if (!desktop.initialize(NotificationService::Settings{}, &error)) {
        qWarning().noquote() << "Windows notifications init error: " + error;
    }
}

// Shows the root view in the window. The root view with its shared holders comes with the
// application shell; until then the window shows the product name.
void showRootView(QMainWindow* window) {
    auto* placeholder = new QLabel(QStringLiteral("سولوانتا"), window);
    placeholder->setAlignment(Qt::AlignCenter);
    window->setCentralWidget(placeholder);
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
        return 1;
    }
    if (!DB::instance().open(DB::defaultFolder())) {
        qCritical().noquote() << "The database could not be opened: " + DB::instance().lastError();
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
