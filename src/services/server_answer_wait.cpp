/*
 * Arms a single-shot timer with the caller's handler, which runs once unless `end` comes first;
 * the time-out length is one value shared by every wait in the process.
 */
#include "services/server_answer_wait.h"

namespace {

int g_timeoutMilliseconds = 20000;

}  // namespace

ServerAnswerWait::ServerAnswerWait(QObject* owner) : QObject(owner) {
    _timer.setSingleShot(true);
    connect(&_timer, &QTimer::timeout, this, [this] {
        _timedOut = true;
        // The form may start a new wait from its handler.
        const std::function<void()> timedOut = std::move(_onTimeout);
        // Moving from a std::function leaves it in an unspecified state, so it is emptied by hand.
        _onTimeout = nullptr;
        if (timedOut) {
            timedOut();
        }
    });
}

void ServerAnswerWait::start(std::function<void()> timedOut) {
    _onTimeout = std::move(timedOut);
    _timedOut = false;
    _timer.start(g_timeoutMilliseconds);
}

void ServerAnswerWait::end() {
    _timer.stop();
    _onTimeout = nullptr;
    _timedOut = false;
}

int ServerAnswerWait::timeoutMilliseconds() {
    return g_timeoutMilliseconds;
}

// A wait already running keeps its length; the next `start` reads the new one.
void ServerAnswerWait::setTimeoutMilliseconds(int milliseconds) {
    g_timeoutMilliseconds = milliseconds;
}

QString ServerAnswerWait::linkDownText() {
    return QStringLiteral("اتصال با سرور بر قرار نیست");
}

QString ServerAnswerWait::timedOutText() {
    return QStringLiteral("پاسخی از سرور نرسید. پیش از ارسال دوباره، بررسی کنید که ثبت نشده باشد.");
}
