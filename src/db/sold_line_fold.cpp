#include "db/sold_line_fold.h"

#include "db/db.h"
#include "db/db_record_helpers.h"
#include "db/sold_line_statements.h"
#include "db/sqlite_api.h"
#include "db/worker_write_connection.h"
#include "db/write_savepoint.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <iterator>
#include <thread>
#include <utility>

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

using soldlinesql::execOn;

// A batch of at least this many invoices is folded set-based: the lines' own triggers, which
// keep the product totals row by row, are set aside for it and the totals are summed in bulk.
// What a large fold cost most was the pages of the lines' indexes written again for every small
// batch, then the triggers' work per line.
constexpr int kSetBasedFrom = 200;

const char* const kLineTriggers[] = {"soldProductTotals_afterLineInsert",
                                     "soldProductTotals_afterLineDelete"};

// The lines of the invoices `noted` selects: the plain ones read in C++ as the one-go build reads
// them (the SQL reading of JSON cost most of a fold), the others by the triggers' SQL. `totals`
// (none where the lines' triggers keep them) adds up each product's new lines.
bool insertNotedLines(QSqlDatabase connection, const QString& noted,
                      soldlinesql::SoldTotals* totals, QString* error) {
    const SqliteApi* api = SqliteApi::get();
    void* handle = SqliteApi::handle(connection);
    const QString source =
        QStringLiteral("(SELECT id, date, allOrders FROM StoreMainInvoices WHERE id IN (%1)) i");
    if (api == nullptr || handle == nullptr) {
        return totals == nullptr &&
               execOn(connection, soldlinesql::insertSoldLines(source.arg(noted)), {}, error);
    }
    QList<qint64> others;
    if (!soldlinesql::fillPlainSoldLines(
            *api, handle,
            QStringLiteral(
                "SELECT id, date, allOrders FROM StoreMainInvoices WHERE id IN (%1) ORDER BY id")
                .arg(noted)
                .toUtf8(),
            totals, &others, error)) {
        return false;
    }
    if (others.isEmpty()) {
        return true;
    }
    QStringList ids;
    for (const qint64 id : std::as_const(others)) {
        ids.append(QString::number(id));
    }
    const QString list = QLatin1Char('[') + ids.join(QLatin1Char(',')) + QLatin1Char(']');
    const QString otherIds = QStringLiteral("SELECT value FROM json_each(?)");
    if (!execOn(connection, soldlinesql::insertSoldLines(source.arg(otherIds)), {list}, error)) {
        return false;
    }
    if (totals == nullptr) {
        return true;
    }
    QSqlQuery written(connection);
    written.setForwardOnly(true);
    if (!written.prepare(
            QStringLiteral("SELECT productId, quantity FROM SoldLines WHERE invoiceId IN (%1)")
                .arg(otherIds))) {
        *error = written.lastError().text();
        return false;
    }
    written.addBindValue(list);
    if (!written.exec()) {
        *error = written.lastError().text();
        return false;
    }
    while (written.next()) {
        if (!totals->add(written.value(0).toLongLong(), written.value(1).toDouble())) {
            *error = QStringLiteral("integer overflow");
            return false;
        }
    }
    return true;
}

// Row by row: the lines' triggers keep the product totals.
bool foldRowsOn(QSqlDatabase connection, const QString& noted, QString* error) {
    return execOn(connection,
                  QStringLiteral("DELETE FROM SoldLines WHERE invoiceId IN (%1)").arg(noted), {},
                  error) &&
           insertNotedLines(connection, noted, nullptr, error);
}

// Set-based: the product totals lose the old lines in one grouped update and gain the new ones
// summed in C++, with the lines' triggers dropped meanwhile and made again as they were (the
// readers of other connections never see them missing: it all commits together). Ends as
// foldRowsOn would, but where a total leaves 64 bits (it fails instead).
bool foldSetBasedOn(QSqlDatabase connection, const QString& noted, bool freshIndexes,
                    QString* error) {
    const SqliteApi* api = SqliteApi::get();
    void* handle = SqliteApi::handle(connection);
    if (api == nullptr || handle == nullptr) {
        return false;
    }
    bool ok = execOn(
        connection,
        QStringLiteral(
            "UPDATE SoldProductTotals SET units = units - d.goneUnits, lines = lines - d.goneLines "
            "FROM (SELECT productId, SUM(%1) AS goneUnits, COUNT(*) AS goneLines FROM SoldLines "
            "WHERE invoiceId IN (%2) GROUP BY productId) AS d "
            "WHERE SoldProductTotals.productId = d.productId")
            .arg(soldlinesql::unitsOf(QStringLiteral("quantity")), noted),
        {}, error);
    for (const char* trigger : kLineTriggers) {
        ok = ok && execOn(connection, QStringLiteral("DROP TRIGGER ") + QLatin1String(trigger), {},
                          error);
    }
    // Most of the lines go and come back: the indexes are made afresh after, as a build does.
    for (const QString& index : soldlinesql::soldLinesIndexNames()) {
        ok = ok && (!freshIndexes ||
                    execOn(connection, QStringLiteral("DROP INDEX ") + index, {}, error));
    }
    // Every line going (a backlog of the whole store): the table is emptied at once, which SQLite
    // does without visiting its rows now that no trigger is on it.
    bool everyLine = false;
    if (ok && freshIndexes) {
        QSqlQuery others(connection);
        others.setForwardOnly(true);
        ok = others.exec(QStringLiteral("SELECT EXISTS (SELECT 1 FROM SoldLines WHERE invoiceId "
                                        "NOT IN (%1))")
                             .arg(noted)) &&
             others.next();
        everyLine = ok && !others.value(0).toBool();
    }
    soldlinesql::SoldTotals totals;
    ok = ok &&
         execOn(connection,
                everyLine
                    ? QStringLiteral("DELETE FROM SoldLines")
                    : QStringLiteral("DELETE FROM SoldLines WHERE invoiceId IN (%1)").arg(noted),
                {}, error) &&
         insertNotedLines(connection, noted, &totals, error);
    if (ok && !totals.write(*api, handle, true)) {
        *error = QString::fromUtf8(api->errorMessage(handle));
        ok = false;
    }
    for (const QString& index : soldlinesql::soldLinesIndexes()) {
        ok = ok && (!freshIndexes || execOn(connection, index, {}, error));
    }
    for (const QString& trigger : soldlinesql::soldLineTriggers()) {
        const QString name = trigger.section(QLatin1Char(' '), 2, 2);
        if (std::find(std::begin(kLineTriggers), std::end(kLineTriggers), name) !=
            std::end(kLineTriggers)) {
            ok = ok && execOn(connection, trigger, {}, error);
        }
    }
    return ok;
}

// A set-based batch touches pages all over the lines' indexes: with the default cache they were
// read and written again and again. Held over a batch, and given back once it is committed.
class CacheForBulk {
public:
    static constexpr int kKibibytes = 131072;

    CacheForBulk(QSqlDatabase connection, bool bulk) : _connection(connection) {
        QSqlQuery query(connection);
        if (bulk && query.exec(QStringLiteral("PRAGMA cache_size")) && query.next()) {
            _before = query.value(0).toString();
            query.finish();
            query.exec(QStringLiteral("PRAGMA cache_size = -%1").arg(kKibibytes));
        }
    }
    ~CacheForBulk() {
        if (!_before.isEmpty()) {
            QSqlQuery(_connection).exec(QStringLiteral("PRAGMA cache_size = ") + _before);
        }
    }
    CacheForBulk(const CacheForBulk&) = delete;
    CacheForBulk& operator=(const CacheForBulk&) = delete;

private:
    QSqlDatabase _connection;
    QString _before;
};

}  // namespace

bool soldlinefold::foldOn(QSqlDatabase connection, int limit, int* folded, QString* error) {
    WriteSavepoint fold(connection, QStringLiteral("solvanta_sold_lines_fold"));
    if (!fold.begin(error)) {
        return false;
    }
    // The same invoices for every statement: nothing else writes inside the savepoint.
    const QString noted = limit > 0
                              ? QStringLiteral(
                                    "SELECT invoiceId FROM SoldLinesPending ORDER BY invoiceId "
                                    "LIMIT %1")
                                    .arg(limit)
                              : QStringLiteral("SELECT invoiceId FROM SoldLinesPending");
    int count = 0;
    qint64 invoices = 0;
    {
        // The store's invoices are counted only for a set-based batch: a sale's own batch is
        // small, and counting a large store's would cost it more than its fold.
        QSqlQuery counted(connection);
        counted.setForwardOnly(true);
        bool read =
            counted.exec(QStringLiteral("SELECT COUNT(*) FROM (%1)").arg(noted)) && counted.next();
        count = read ? counted.value(0).toInt() : 0;
        if (read && count >= kSetBasedFrom) {
            read =
                counted.exec(QStringLiteral("SELECT COUNT(*) FROM SoldInvoices")) && counted.next();
            invoices = read ? counted.value(0).toLongLong() : 0;
        }
        if (!read) {
            *error = counted.lastError().text();
            fold.rollBack();
            return false;
        }
    }
    bool ok = count == 0;
    const CacheForBulk cache(connection, count >= kSetBasedFrom);
    if (count >= kSetBasedFrom) {
        WriteSavepoint setBased(connection, QStringLiteral("solvanta_sold_lines_fold_set"));
        QString reason;
        ok = setBased.begin(&reason);
        if (ok && foldSetBasedOn(connection, noted, 2 * qint64(count) >= invoices, &reason)) {
            ok = setBased.release(error);
        } else if (ok && WriteSavepoint::outsideAnyTransaction(connection)) {
            // Interrupted for a waiting writer: SQLite undid the whole batch.
            *error = reason;
            return false;
        } else if (ok) {
            // A total past 64 bits (or a statement the set-based way cannot run): row by row.
            qWarning("DB: the sold lines are folded row by row: %s", qPrintable(reason));
            setBased.rollBack();
            ok = false;
        }
    }
    ok = ok || foldRowsOn(connection, noted, error);
    ok = ok &&
         execOn(
             connection,
             limit > 0
                 ? QStringLiteral("DELETE FROM SoldLinesPending WHERE invoiceId IN (%1)").arg(noted)
                 : QStringLiteral("DELETE FROM SoldLinesPending"),
             {}, error);
    if (ok && fold.release(error)) {
        if (folded != nullptr) {
            *folded = count;
        }
        return true;
    }
    fold.rollBack();
    return false;
}

int soldlinefold::nextBatchOn(QSqlDatabase connection, int batch) {
    QSqlQuery counted(connection);
    counted.setForwardOnly(true);
    if (counted.exec(QStringLiteral("SELECT (SELECT COUNT(*) FROM SoldLinesPending), (SELECT "
                                    "COUNT(*) FROM SoldInvoices)")) &&
        counted.next() && 2 * counted.value(0).toLongLong() >= counted.value(1).toLongLong()) {
        return 0;
    }
    return std::min(batch * 8, SoldLineFolder::kMaxBatch);
}

QStringList soldlinefold::caughtUpViews() {
    const QString noted = QStringLiteral("SELECT invoiceId FROM main.SoldLinesPending");
    // As the table stores them: its REAL columns hold an integer as a real.
    const QString notedLines =
        QStringLiteral(
            "SELECT invoiceId, line, productId, CAST(quantity AS REAL) AS quantity, "
            "CAST(amount AS REAL) AS amount, date FROM (%1)")
            .arg(soldlinesql::soldLinesSelect(
                QStringLiteral("(SELECT id, date, allOrders FROM main.StoreMainInvoices WHERE id "
                               "IN (%1)) i")
                    .arg(noted)));
    return {
        QStringLiteral("CREATE TEMP VIEW SoldLines AS SELECT invoiceId, line, productId, quantity, "
                       "amount, date FROM main.SoldLines WHERE invoiceId NOT IN (%1) UNION ALL %2")
            .arg(noted, notedLines),
        QStringLiteral(
            "CREATE TEMP VIEW SoldProductTotals AS SELECT productId, SUM(units) AS units, "
            "SUM(lines) AS lines FROM (SELECT productId, units, lines FROM "
            "main.SoldProductTotals UNION ALL SELECT productId, -%1, -1 FROM "
            "main.SoldLines WHERE invoiceId IN (%2) UNION ALL SELECT productId, %1, 1 "
            "FROM (%3)) GROUP BY productId")
            .arg(soldlinesql::unitsOf(QStringLiteral("quantity")), noted, notedLines),
    };
}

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
    // A fold still running once the application is gone would open a connection with Qt's SQL
    // drivers on their way out: the fold stops as the application ends, before them.
    qAddPostRoutine([] { instance().stopFolding(); });
}

SoldLineFolder::~SoldLineFolder() {
    stopFolding();
    delete _pool;
}

void SoldLineFolder::stopFolding() {
    {
        std::lock_guard lock(_mutex);
        _enabled = false;
        _waiting = 0;
    }
    _changed.notify_all();
    // A bounded batch under way is undone as for a writer, not finished: its notes stay for the
    // next start.
    ++_writersWaiting;
    _pool->waitForDone();
    --_writersWaiting;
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
        // A fold waiting for the pause is not woken: it reads this write's time when its wait
        // ends, and one under way sees it before its next batch. Waking it for every broadcast
        // cost the writer a switch to that thread each time.
        if (_running) {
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
    std::unique_lock<std::mutex> turn(_turn, std::try_to_lock);
    if (!turn.owns_lock()) {
        ++_writersWaiting;
        turn.lock();
        --_writersWaiting;
    }
    return turn;
}

int SoldLineFolder::onProgress(void* self) {
    auto* folder = static_cast<SoldLineFolder*>(self);
    // The writer waits until the batch has ended, so every long statement after the first one
    // interrupted is stopped too (a row-by-row fold after the set-based one failed, say); the
    // rollback's few steps never reach the count.
    if (folder->_writersWaiting.load() == 0 &&
        folder->_storeWaits.load() == folder->_storeWaitsAtBatch) {
        return 0;
    }
    folder->_batchInterrupted = true;
    return 1;
}

std::unique_lock<std::mutex> SoldLineFolder::tryWriterTurn() {
    return std::unique_lock<std::mutex>(_turn, std::try_to_lock);
}

bool SoldLineFolder::waitForLocksOn(const QSqlDatabase& connection) {
    const SqliteApi* api = SqliteApi::get();
    void* handle = SqliteApi::handle(connection);
    if (api == nullptr || api->busyHandler == nullptr || handle == nullptr) {
        return false;
    }
    return api->busyHandler(handle, &SoldLineFolder::onStoreBusy, nullptr) == SqliteApi::kOk;
}

int SoldLineFolder::onStoreBusy(void*, int calls) {
    constexpr std::chrono::milliseconds kStep{1};
    if (calls * kStep >= kStoreLockWait) {
        return 0;
    }
    ++instance()._storeWaits;
    std::this_thread::sleep_for(kStep);
    return 1;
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
            // The log is copied back by the store's checkpointer thread. By default a commit of
            // this connection copied it itself once it passed a thousand pages, holding the
            // writers' turn: after a busy stretch the commit of a fold of 25 to 1,600 invoices
            // then took 15-270 ms, and a broadcast waited for it.
            QSqlQuery(connection).exec(QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
            int count = 0;
            int limit = kBatch;
            bool full = false;
            do {
                // The store's write lock first, waited for without the turn: a broadcast that
                // takes the turn meanwhile never waits behind another connection's write (a
                // build, a checkpoint's cut) for a batch that has not begun.
                WriteSavepoint batch(connection, QStringLiteral("solvanta_sold_lines_batch"));
                if (!batch.begin(error)) {
                    return false;
                }
                // Writes resumed (or one is under way): they go first, the rest waits for their
                // next pause.
                std::unique_lock turn = tryWriterTurn();
                if (!turn.owns_lock() || writesSince(started)) {
                    batch.rollBack();
                    interrupted = true;
                    return true;
                }
                // The all-the-rest batch of an old store's first start is a build: a writer
                // waits for it as for a build, else it might never finish on a busy day.
                const SqliteApi* api = SqliteApi::get();
                void* handle = SqliteApi::handle(connection);
                const bool interruptible =
                    limit > 0 && api != nullptr && api->progressHandler != nullptr && handle;
                _batchInterrupted = false;
                _storeWaitsAtBatch = _storeWaits.load();
                if (interruptible) {
                    api->progressHandler(handle, kProgressSteps, &SoldLineFolder::onProgress, this);
                }
                const bool folded = soldlinefold::foldOn(connection, limit, &count, error);
                if (interruptible) {
                    api->progressHandler(handle, 0, nullptr, nullptr);
                }
                if (_batchInterrupted) {
                    batch.rollBack();
                    interrupted = true;
                    return true;
                }
                if (!folded || !batch.release(error)) {
                    return false;
                }
                full = limit > 0 && count >= limit;
                // Given back before the next batch's size is counted: on a large store the count
                // walks a million rows (some 10 ms, a fifth of a second with the disk busy), and a
                // broadcast waited for it.
                turn.unlock();
                if (full) {
                    limit = soldlinefold::nextBatchOn(connection, limit);
                }
            } while (full);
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
