#include "services/dashboard_reads.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThreadPool>

namespace {

std::atomic<bool> gStopping{false};

// The ticket of the background work queued or under way, if any.
QMutex gBackgroundLock;
ReadTicketPtr gBackgroundTicket;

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

namespace {

QThreadPool& pagesPool() {
    static QThreadPool* const threads = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(1);
        // Kept between reads: a whole-store read is seconds, a thread's start nothing beside it.
        made->setExpiryTimeout(-1);
        qAddPostRoutine([] {
            gStopping.store(true);
            pagesPool().waitForDone();
        });
        return made;
    }();
    return *threads;
}

// The book's thread: its making, and the reads that may wait for it, one at a time.
QThreadPool& bookPool() {
    static QThreadPool* const threads = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(1);
        made->setExpiryTimeout(-1);
        qAddPostRoutine([] {
            gStopping.store(true);
            bookPool().waitForDone();
        });
        return made;
    }();
    return *threads;
}

}  // namespace

QThreadPool& pool(Lane lane) {
    return lane == Lane::Book ? bookPool() : pagesPool();
}

void dropBackgroundWork() {
    const QMutexLocker locker(&gBackgroundLock);
    if (gBackgroundTicket) {
        gBackgroundTicket->supersede();
        gBackgroundTicket.reset();
    }
}

void runInBackground(std::function<void(const ReadTicket&)> work) {
    auto ticket = std::make_shared<ReadTicket>();
    {
        const QMutexLocker locker(&gBackgroundLock);
        if (gBackgroundTicket) {
            gBackgroundTicket->supersede();  // replaced by the newer work
        }
        gBackgroundTicket = ticket;
    }
    bookPool().start([work = std::move(work), ticket] {
        try {
            ticket->check();
            work(*ticket);
        } catch (const ReadSuperseded&) {
            // dropped, replaced, or the application ends
        }
        const QMutexLocker locker(&gBackgroundLock);
        if (gBackgroundTicket == ticket) {
            gBackgroundTicket.reset();
        }
    });
}

bool stopping() {
    return gStopping.load(std::memory_order_relaxed);
}

}  // namespace dashboardreads
