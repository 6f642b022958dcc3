#pragma once

#include "platform/notification_service.h"

class QSystemTrayIcon;

// Notifications through the system tray. Where there is no tray (a headless machine), it says so
// at initialisation and every notification then fails quietly into the log.
class DesktopNotificationService : public NotificationService {
public:
    DesktopNotificationService();
    ~DesktopNotificationService() override;

    bool initialize(const Settings& settings, QString* errorText = nullptr) override;

protected:
    bool show(qint64 id, const QString& title, const QString& body, QString* errorText) override;

private:
    QSystemTrayIcon* _tray = nullptr;
    Settings _settings;
};
