#include "platform/clock.h"

Clock& Clock::system() {
    static SystemClock clock;
    return clock;
}

QDateTime SystemClock::now() const {
    return QDateTime::currentDateTime();
}

FakeClock::FakeClock(const QDateTime& start) : _now(start) {}
