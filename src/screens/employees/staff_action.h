#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVariant>

#include <functional>

#include "bus/safe_background_service.h"

class QTimer;

// Sends a staff change to the server ("storeEmployeeAction" through the bus) and, for the forms
// that wait, follows the "storeEmployeeActionBroadcast" events until the one answering this
// device's request arrives. Another device's action, or another request of this device, does
// not end the wait.
class StaffActionWait : public QObject {
    Q_OBJECT
public:
    using Payload = QList<QPair<QString, QVariant>>;

    // How long a form waits before it reports the failure (15 s; tests shorten it).
    static void setTimeoutMilliseconds(int milliseconds);
    static int timeoutMilliseconds();

    // Sends without waiting.
    static void send(const QString& action, const Payload& payload);

    // Sends and waits. `answered` runs when this request's broadcast arrives, also after the
    // time-out as long as `owner` lives (a late answer still closes the form); `timedOut` runs
    // once when the time is up without it. Both stop with `owner`.
    static StaffActionWait* sendAndWait(QObject* owner, const QString& action,
                                        const Payload& payload, std::function<void()> answered,
                                        std::function<void()> timedOut);

private:
    StaffActionWait(QObject* owner, QString action, Payload payload, std::function<void()> answered,
                    std::function<void()> timedOut);

    QString _action;
    Payload _payload;
    std::function<void()> _answered;
    std::function<void()> _timedOut;
    BusSubscription _subscription;
    QTimer* _timer = nullptr;
};
