#pragma once

#include <QtGlobal>

#include <atomic>

// How far a long task on a worker has come, and whether the user asked it to stop. The worker
// writes the count and reads the request; the UI thread reads the count and writes the request.
class WorkProgress {
public:
    void setTotal(qint64 total) { _total.store(total, std::memory_order_relaxed); }
    void setDone(qint64 done) { _done.store(done, std::memory_order_relaxed); }
    qint64 total() const { return _total.load(std::memory_order_relaxed); }
    qint64 done() const { return _done.load(std::memory_order_relaxed); }

    void cancel() { _cancelled.store(true, std::memory_order_relaxed); }
    bool isCancelled() const { return _cancelled.load(std::memory_order_relaxed); }

private:
    std::atomic<qint64> _total{0};
    std::atomic<qint64> _done{0};
    std::atomic<bool> _cancelled{false};
};
