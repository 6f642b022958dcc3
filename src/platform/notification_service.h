#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

// Desktop notifications: a new table order taken on another device, an SMS sent for the store.
class NotificationService {
public:
    struct Settings {
        QString appName = QStringLiteral("سولوانتا");
        QString appUserModelId = QStringLiteral("com.example.solvanta");
        QString activatorGuid = QStringLiteral("12345678-1234-1234-1234-123456789abc");
    };

    virtual ~NotificationService() = default;

    // False (with the reason in errorText) when notifications cannot be shown here.
    virtual bool initialize(const Settings& settings, QString* errorText = nullptr) = 0;

    // Shows one notification; a failure (uninitialised included) is logged as
    // "Windows notification error: " and nothing else happens.
    void showAndroidNotification(const QString& title, const QString& body);
    // Title "ارسال پیامک", body "شماره: <phone>\nپیام: <message>".
    void showSmsNotification(const QString& phone, const QString& message);

    // Notification id: the whole seconds since the epoch at the moment of showing.
    void setClock(std::function<qint64()> nowSeconds) { _nowSeconds = std::move(nowSeconds); }

    // The process's service: the one installed at start-up (the tray form of the UI layer), or
    // one that only logs when none was installed.
    static NotificationService& instance();
    static void setInstance(NotificationService* service);

protected:
    // Shows it, or returns false with the reason.
    virtual bool show(qint64 id, const QString& title, const QString& body, QString* errorText) = 0;

private:
    std::function<qint64()> _nowSeconds;
};

// Records what would have been shown, for tests.
class RecordingNotificationService : public NotificationService {
public:
    struct Shown {
        qint64 id = 0;
        QString title;
        QString body;
    };
    QList<Shown> shown;
    bool initialized = false;
    bool failShowing = false;

    bool initialize(const Settings& settings, QString* errorText = nullptr) override;

protected:
    bool show(qint64 id, const QString& title, const QString& body, QString* errorText) override;
};
