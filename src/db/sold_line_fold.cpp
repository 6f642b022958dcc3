#include "db/sold_line_fold.h"

#include "db/db_record_helpers.h"
#include "db/worker_write_connection.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QThreadPool>

namespace {

bool isReadOnly(const QSqlDatabase& connection) {
    return connection.connectOptions().contains(QLatin1String("QSQLITE_OPEN_READONLY"));
}

// Folds every noted invoice of the file at filePath on a write connection of its own, in batches
// of `batch` invoices (each its own transaction, so a writer waits at most one batch).
bool foldAllOnOwnConnection(const QString& filePath, int batch) {
    return workerwrite::run(filePath, "the sold lines",
                            [batch](QSqlDatabase& connection, QString* failure) {
                                dbrecords::registerSoldLineFunctions(connection);
                                // Batches until one comes back short: then no note is left.
                                int count = 0;
                                do {
                                    if (!soldlinefold::foldOn(connection, batch, &count, failure)) {
                                        return false;
                                    }
                                } while (count >= batch);
                                return true;
                            });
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

void SoldLineFolder::run() {
    for (;;) {
        QString filePath;
        {
            std::unique_lock lock(_mutex);
            for (;;) {
                if (_waiting == 0) {
                    _running = false;
                    _changed.notify_all();
                    return;
                }
                const auto quietFrom = _lastWrite + kQuietTime;
                if (_waiting >= kMaxWaiting || std::chrono::steady_clock::now() >= quietFrom) {
                    break;
                }
                _changed.wait_until(lock, quietFrom);
            }
            _waiting = 0;
            filePath = _filePath;
        }
        // A failure leaves the notes for the next read or the next fold.
        foldAllOnOwnConnection(filePath, kBatch);
    }
}
