#pragma once

#include <QDateTime>

// The local date and time as the program sees it. Everything that depends on "now"
// (queue-number cycles, club dates) asks a Clock so tests can set the time.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;

    // The process-wide clock: the system time, or the clock pinned by pin(). Whatever reads
    // "now" without a clock handed to it reads this one.
    static Clock& system();
    // Makes system() answer from `clock` until pin(nullptr); a test fixes "now" for every
    // screen and service at once. The caller keeps `clock` alive while it is pinned.
    static void pin(Clock* clock);
};

class SystemClock : public Clock {
public:
    QDateTime now() const override;
};

// A clock that stands still until told otherwise.
class FakeClock : public Clock {
public:
    explicit FakeClock(const QDateTime& start = QDateTime(QDate(2025, 3, 7), QTime(12, 0)));
    QDateTime now() const override { return _now; }
    void set(const QDateTime& now) { _now = now; }
    void advanceSeconds(qint64 seconds) { _now = _now.addSecs(seconds); }

private:
    QDateTime _now;
};
