/*
 * Counts whole seconds down and emits changed() after start() and after each tick, so a listener
 * can redraw from the getters.
 */
#include "screens/auth/code_countdown.h"

CodeCountdown::CodeCountdown(QObject* parent) : QObject(parent) {
    _timer.setInterval(1000);
    connect(&_timer, &QTimer::timeout, this, &CodeCountdown::tick);
}

void CodeCountdown::start() {
    _secondsLeft = kSeconds;
    _resendAllowed = false;
    _timer.start();
    emit changed();
}

void CodeCountdown::stop() {
    _timer.stop();
}

void CodeCountdown::tick() {
    if (_secondsLeft > 0) {
        --_secondsLeft;
    } else {
        // From 120, the 120th tick brings the count to 0 and the 121st lands here.
        _resendAllowed = true;
        _timer.stop();
    }
    emit changed();
}

QString CodeCountdown::timerText() const {
    return formatSeconds(_secondsLeft);
}

QString CodeCountdown::formatSeconds(int seconds) {
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}
