#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

// Delayed actions for tests: kept until the test moves the time on, then run in time order
// (a context that is gone drops its action), as real timers would run them.
class FakeTimeline {
public:
    void schedule(QWidget* context, int milliseconds, std::function<void()> action);
    // Moves the time on and runs every action that falls due, including ones scheduled by the
    // actions run.
    void advance(int milliseconds);
    qint64 now() const { return _now; }
    int pendingCount() const { return int(_pending.size()); }
    // The delays asked for, in the order they were asked.
    const QList<int>& requestedDelays() const { return _delays; }

private:
    struct Entry {
        qint64 due = 0;
        quint64 order = 0;
        QPointer<QWidget> context;
        bool hasContext = false;
        std::function<void()> action;
    };
    QList<Entry> _pending;
    QList<int> _delays;
    qint64 _now = 0;
    quint64 _nextOrder = 0;
};
