/*
 * Sends staff changes over the bus and, for a caller that needs a reply, keeps one heap object
 * listening until a matching broadcast arrives. sendAndWait first builds the waiter, whose
 * constructor subscribes and starts the timer, and only then sends. A matching broadcast stops the
 * timer, schedules the object's deletion and runs the caller's callback. The time-out only
 * reports: it leaves the subscription and the object in place for a late answer.
 */
#include "screens/employees/staff_action.h"

#include "bus/bus_events.h"
#include "constants.h"
#include "screens/employees/staff_records.h"

#include <QTimer>

namespace {

int g_timeoutMilliseconds = 15000;

}  // namespace

void StaffActionWait::setTimeoutMilliseconds(int milliseconds) {
    g_timeoutMilliseconds = milliseconds;
}

int StaffActionWait::timeoutMilliseconds() {
    return g_timeoutMilliseconds;
}

void StaffActionWait::send(const QString& action, const Payload& payload) {
    const QString deviceId = constants::deviceId();
    constants::newService().invoke(
        busevent::sendMessage,
        {{QStringLiteral("message"), staff::actionMessage(action, payload, deviceId)},
         {QStringLiteral("deviceId"), deviceId}});
}

StaffActionWait::StaffActionWait(QObject* owner, QString action, Payload payload,
                                 std::function<void()> answered, std::function<void()> timedOut)
    : QObject(owner),
      _action(std::move(action)),
      _payload(std::move(payload)),
      _answered(std::move(answered)),
      _timedOut(std::move(timedOut)) {
    _subscription = constants::newService().on(
        busevent::storeEmployeeActionBroadcast,
        [this](const QVariantMap& event) {
            if (!staff::answersRequest(event, _action, _payload, constants::deviceId())) {
                return;
            }
            _timer->stop();
            _subscription = BusSubscription();
            // Copied to a local because the callback may destroy the owner, and with it this
            // object and its members, while it is still running.
            const auto answered = _answered;
            deleteLater();
            if (answered) {
                answered();
            }
        },
        this);
    _timer = new QTimer(this);
    _timer->setSingleShot(true);
    connect(_timer, &QTimer::timeout, this, [this] {
        if (_timedOut) {
            _timedOut();
        }
    });
    // The length is read once here, so a later setTimeoutMilliseconds changes only the waits
    // started after it.
    _timer->start(g_timeoutMilliseconds);
}

StaffActionWait* StaffActionWait::sendAndWait(QObject* owner, const QString& action,
                                              const Payload& payload,
                                              std::function<void()> answered,
                                              std::function<void()> timedOut) {
    // Listening before sending: the double may answer within the send.
    auto* wait =
        new StaffActionWait(owner, action, payload, std::move(answered), std::move(timedOut));
    send(action, payload);
    return wait;
}
