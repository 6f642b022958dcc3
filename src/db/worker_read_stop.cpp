#include "db/worker_read_stop.h"

#include "db/sqlite_api.h"

#include <QSqlDatabase>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace workerreadstop {

// One registered connection and whether its reads are to stop.
struct OpenRead {
    void* handle = nullptr;
    std::atomic<bool> stopped{false};
};

namespace {

// Steps of a statement between two looks at its stop: a few microseconds of work.
constexpr int kProgressSteps = 10000;

struct Registry {
    std::mutex mutex;
    std::vector<OpenRead*> open;
    int stops = 0;
};

Registry& registry() {
    static Registry* const made = new Registry;
    return *made;
}

int onProgress(void* entry) {
    return static_cast<OpenRead*>(entry)->stopped.load(std::memory_order_relaxed) ? 1 : 0;
}

}  // namespace

Registration::Registration(const QSqlDatabase& connection) {
    Registry& reads = registry();
    const std::lock_guard lock(reads.mutex);
    if (reads.stops > 0) {
        return;
    }
    _entry = new OpenRead;
    const SqliteApi* api = SqliteApi::get();
    _entry->handle = SqliteApi::handle(connection);
    if (api != nullptr && _entry->handle != nullptr) {
        api->progressHandler(_entry->handle, kProgressSteps, &onProgress, _entry);
    }
    reads.open.push_back(_entry);
}

Registration::~Registration() {
    if (_entry == nullptr) {
        return;
    }
    Registry& reads = registry();
    {
        const std::lock_guard lock(reads.mutex);
        reads.open.erase(std::remove(reads.open.begin(), reads.open.end(), _entry),
                         reads.open.end());
    }
    const SqliteApi* api = SqliteApi::get();
    if (api != nullptr && _entry->handle != nullptr) {
        api->progressHandler(_entry->handle, 0, nullptr, nullptr);
    }
    delete _entry;
}

StopAll::StopAll() {
    Registry& reads = registry();
    const SqliteApi* api = SqliteApi::get();
    // Under the lock: a connection leaves the list before it closes, so each handle is live here.
    const std::lock_guard lock(reads.mutex);
    ++reads.stops;
    for (OpenRead* entry : reads.open) {
        entry->stopped.store(true, std::memory_order_relaxed);
        if (api != nullptr && entry->handle != nullptr) {
            api->interrupt(entry->handle);
        }
        ++_stopped;
    }
}

StopAll::~StopAll() {
    Registry& reads = registry();
    const std::lock_guard lock(reads.mutex);
    --reads.stops;
}

}  // namespace workerreadstop
