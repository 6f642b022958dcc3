#include "platform/clock.h"

#include <atomic>

namespace {

// Read from worker threads too (figures computed off the UI thread ask for "now").
std::atomic<Clock*> pinnedClock{nullptr};

}  // namespace

Clock& Clock::system() {
    static SystemClock clock;
    Clock* pinned = pinnedClock.load(std::memory_order_acquire);
    return pinned ? *pinned : clock;
}

void Clock::pin(Clock* clock) {
    pinnedClock.store(clock, std::memory_order_release);
}

QDateTime SystemClock::now() const {
    return QDateTime::currentDateTime();
}

FakeClock::FakeClock(const QDateTime& start) : _now(start) {}
