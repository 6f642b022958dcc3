/*
 * Shows notifications as messages of a tray icon that initialize creates and this object owns.
 * show needs a successful initialize first and otherwise returns false with a reason.
 */
#include "ui/desktop_notification_service.h"

#include <QApplication>
#include <QIcon>
#include <QSystemTrayIcon>

DesktopNotificationService::DesktopNotificationService() = default;

DesktopNotificationService::~DesktopNotificationService() {
    delete _tray;
}

bool DesktopNotificationService::initialize(const Settings& settings, QString* errorText) {
    _settings = settings;
    // The application check comes first, since a tray icon needs a QApplication and not just a
    // QCoreApplication.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) ||
        !QSystemTrayIcon::isSystemTrayAvailable()) {
        if (errorText) {
            *errorText = QStringLiteral("no system tray on this desktop");
        }
        return false;
    }
    // A repeated call keeps the icon already there, so no second one appears in the tray.
    if (!_tray) {
        _tray = new QSystemTrayIcon();
        _tray->setToolTip(settings.appName);
        _tray->setIcon(QApplication::windowIcon());
        _tray->show();
    }
    return true;
}

bool DesktopNotificationService::show(qint64, const QString& title, const QString& body,
                                      QString* errorText) {
    if (!_tray) {
        *errorText = QStringLiteral("notifications are not initialised");
        return false;
    }
    if (!QSystemTrayIcon::supportsMessages()) {
        *errorText = QStringLiteral("this desktop shows no notifications");
        return false;
    }
    _tray->showMessage(title, body, QSystemTrayIcon::Information);
    return true;
}
