#include "db/sold_line_fold.h"

#include "db/db.h"
#include "db/db_record_helpers.h"
#include "db/worker_write_connection.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QThreadPool>

#include <algorithm>

namespace {

bool isReadOnly(const QSqlDatabase& connection) {
    return connection.connectOptions().contains(QLatin1String("QSQLITE_OPEN_READONLY"));
}

// Whether the calling thread is inside a transaction of the store's own connection (DB). That
// connection is used on the application's thread and counts its transactions there; another
// thread is never inside them, and must not read the count.
bool insideStoreTransaction() {
    const QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() != app->thread()) {
        return false;
    }
    return DB::instance().transactionDepth() > 0;
}

}  // namespace

SoldLinesCaughtUp::SoldLinesCaughtUp(QSqlDatabase connection) : _connection(connection) {
    const bool readOnly = isReadOnly(connection);
    // The check and the read see the same commits.
    _inTransaction = readOnly && connection.transaction();
    bool noted = false;
    {
        QSqlQuery check(connection);
        check.setForwardOnly(true);
        // Without the notes' table the sold lines are not built either: the read itself says so.
        noted =
            check.exec(QStringLiteral("SELECT 1 FROM SoldLinesPending LIMIT 1")) && check.next();
    }
    if (!noted) {
        return;
    }
    if (!readOnly) {
        QString reason;
        if (!soldlinefold::foldOn(connection, 0, nullptr, &reason)) {
            _error = reason.isEmpty()
                         ? QStringLiteral("the sold lines could not be brought up to date")
                         : reason;
        }
        return;
    }
    {
        // A read inside another's: the outer one's views serve both.
        QSqlQuery outer(connection);
        if (outer.exec(QStringLiteral(
                "SELECT 1 FROM sqlite_temp_master WHERE type = 'view' AND name = 'SoldLines'")) &&
            outer.next()) {
            return;
        }
    }
    dbrecords::registerSoldLineFunctions(connection);
    for (const QString& view : soldlinefold::caughtUpViews()) {
        QSqlQuery create(connection);
        if (!create.exec(view)) {
            _error = create.lastError().text();
            return;
        }
        _views = true;
    }
}

SoldLinesCaughtUp::~SoldLinesCaughtUp() {
    if (_views) {
        for (const char* view :
             {"DROP VIEW IF EXISTS temp.SoldLines", "DROP VIEW IF EXISTS temp.SoldProductTotals"}) {
            QSqlQuery drop(_connection);
            drop.exec(QLatin1String(view));
        }
    }
    if (_inTransaction) {
        _connection.commit();
    }
}

SoldLineFolder& SoldLineFolder::instance() {
    static SoldLineFolder folder;
    return folder;
}

SoldLineFolder::SoldLineFolder() : _pool(new QThreadPool) {
    _pool->setMaxThreadCount(1);
}

SoldLineFolder::~SoldLineFolder() {
    {
        std::lock_guard lock(_mutex);
        _enabled = false;
        _waiting = 0;
    }
    _changed.notify_all();
    _pool->waitForDone();
    delete _pool;
}

void SoldLineFolder::noteWrites(const QString& filePath, int writes) {
    if (filePath.isEmpty() || writes <= 0) {
        return;
    }
    {
        std::lock_guard lock(_mutex);
        if (!_enabled) {
            return;
        }
        if (filePath != _filePath) {
            _filePath = filePath;
        }
        _lastWrite = std::chrono::steady_clock::now();
        _waiting += writes;
        if (_running) {
            _changed.notify_all();
            return;
        }
        _running = true;
    }
    _pool->start([this] { run(); });
}

void SoldLineFolder::setEnabled(bool enabled) {
    {
        std::lock_guard lock(_mutex);
        _enabled = enabled;
        if (!enabled) {
            _waiting = 0;
        }
    }
    _changed.notify_all();
}

bool SoldLineFolder::waitUntilIdle(int timeoutMs) {
    std::unique_lock lock(_mutex);
    return _changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [this] { return !_running; });
}

std::unique_lock<std::mutex> SoldLineFolder::writerTurn() {
    // A batch holds the turn while it waits for the store's write lock, which a transaction of
    // the store's connection holds (or may take first): waiting here would stall the writer until
    // the batch's wait ran out, and fail the batch. The writer goes on; the batch follows.
    if (insideStoreTransaction()) {
        return {};
    }
    return std::unique_lock<std::mutex>(_turn);
}

bool SoldLineFolder::writesSince(std::chrono::steady_clock::time_point start) {
    std::lock_guard lock(_mutex);
    // Switched off (tests, the process ending) counts as a write: the fold stops.
    return _lastWrite > start || !_enabled;
}

void SoldLineFolder::run() {
    for (;;) {
        QString filePath;
        {
            std::unique_lock lock(_mutex);
            for (;;) {
                if (_waiting == 0 || !_enabled) {
                    _waiting = 0;
                    _running = false;
                    _changed.notify_all();
                    return;
                }
                const auto quietFrom = _lastWrite + kQuietTime;
                if (std::chrono::steady_clock::now() >= quietFrom) {
                    break;
                }
                _changed.wait_until(lock, quietFrom);
            }
            _waiting = 0;
            filePath = _filePath;
        }
        const auto started = std::chrono::steady_clock::now();
        bool interrupted = false;
        // A failure leaves the notes for the next read or the next pause.
        workerwrite::run(filePath, "the sold lines", [&](QSqlDatabase& connection, QString* error) {
            dbrecords::registerSoldLineFunctions(connection);
            // As the main connection writes: a fold's commit need not wait for the disk, which
            // would keep a writer waiting for its turn.
            QSqlQuery(connection).exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
            int count = 0;
            do {
                // Writes resumed (or one is under way): they go first, the rest waits for their
                // next pause.
                const std::unique_lock turn(_turn, std::try_to_lock);
                if (!turn.owns_lock() || writesSince(started)) {
                    interrupted = true;
                    return true;
                }
                if (!soldlinefold::foldOn(connection, kBatch, &count, error)) {
                    return false;
                }
            } while (count >= kBatch);
            return true;
        });
        if (interrupted) {
            std::lock_guard lock(_mutex);
            // Switched off: the notes wait for the next read.
            if (_enabled) {
                _waiting = std::max(_waiting, 1);
            }
        }
    }
}
