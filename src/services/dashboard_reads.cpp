#include "services/dashboard_reads.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace {

std::atomic<bool> gStopping{false};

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

bool stopping() {
    return gStopping.load(std::memory_order_relaxed);
}

}  // namespace dashboardreads
