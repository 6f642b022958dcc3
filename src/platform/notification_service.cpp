/*
 * Sends notifications through one process-wide service. The public calls build the text and id,
 * the subclass's show() does the work, and a failure ends in the log. Without an installed service
 * a recording one steps in.
 */
#include "platform/notification_service.h"

#include <QDateTime>
#include <QDebug>

namespace {

NotificationService*& installed() {
    static NotificationService* service = nullptr;
    return service;
}

}  // namespace

void NotificationService::showAndroidNotification(const QString& title, const QString& body) {
    // Two notifications within the same second get the same id.
    const qint64 id = _nowSeconds ? _nowSeconds() : QDateTime::currentSecsSinceEpoch();
    QString error;
    if (!show(id, title, body, &error)) {
        qWarning().noquote() << "Windows notification error: " + error;
    }
}

void NotificationService::showSmsNotification(const QString& phone, const QString& message) {
    showAndroidNotification(
        QStringLiteral("ارسال پیامک"),
        QStringLiteral("شماره: ") + phone + QLatin1Char('\n') + QStringLiteral("پیام: ") + message);
}

NotificationService& NotificationService::instance() {
    if (!installed()) {
        // Nothing installed: every notification fails into the log.
        static RecordingNotificationService none;
        // Never initialised here, so its show() refuses and the caller logs "not available".
        installed() = &none;
    }
    return *installed();
}

// Takes no ownership: the service must outlive its use. Null makes the next instance() fall back
// again.
void NotificationService::setInstance(NotificationService* service) {
    installed() = service;
}

bool RecordingNotificationService::initialize(const Settings&, QString*) {
    initialized = true;
    return true;
}

bool RecordingNotificationService::show(qint64 id, const QString& title, const QString& body,
                                        QString* errorText) {
    // A refused notification isn't added to `shown`.
    if (failShowing || !initialized) {
        *errorText = QStringLiteral("not available");
        return false;
    }
    shown << Shown{id, title, body};
    return true;
}
