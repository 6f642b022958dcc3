#include "services/dashboard_reads.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThreadPool>

namespace {

std::atomic<bool> gStopping{false};

// The ticket of the idle work under way, if any.
QMutex gIdleLock;
ReadTicketPtr gIdleTicket;

}  // namespace

bool ReadTicket::superseded() const {
    return _superseded.load(std::memory_order_relaxed) || dashboardreads::stopping();
}

void ReadTicket::check() const {
    if (superseded()) {
        throw ReadSuperseded();
    }
}

namespace dashboardreads {

QThreadPool& pool() {
    static QThreadPool* const threads = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(1);
        // Kept between reads: a whole-store read is seconds, a thread's start nothing beside it.
        made->setExpiryTimeout(-1);
        qAddPostRoutine([] {
            gStopping.store(true);
            pool().waitForDone();
        });
        return made;
    }();
    return *threads;
}

void yieldIdleWork() {
    const QMutexLocker locker(&gIdleLock);
    if (gIdleTicket) {
        gIdleTicket->supersede();
    }
}

void dropIdleWork() {
    const QMutexLocker locker(&gIdleLock);
    if (gIdleTicket) {
        gIdleTicket->supersede();
        gIdleTicket.reset();
    }
}

void runWhenIdle(std::function<void(const ReadTicket&)> work) {
    auto ticket = std::make_shared<ReadTicket>();
    {
        const QMutexLocker locker(&gIdleLock);
        if (gIdleTicket) {
            gIdleTicket->supersede();  // replaced: it is not queued again
        }
        gIdleTicket = ticket;
    }
    pool().start([work = std::move(work), ticket]() mutable {
        bool superseded = false;
        try {
            ticket->check();
            work(*ticket);
        } catch (const ReadSuperseded&) {
            superseded = true;
        }
        {
            const QMutexLocker locker(&gIdleLock);
            if (gIdleTicket != ticket) {
                return;  // newer idle work replaced it
            }
            if (!superseded || stopping()) {
                gIdleTicket.reset();
                return;
            }
        }
        runWhenIdle(std::move(work));  // behind the read that superseded it
    });
}

bool stopping() {
    return gStopping.load(std::memory_order_relaxed);
}

}  // namespace dashboardreads
