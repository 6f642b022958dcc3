#include "db/db.h"

#include "db/applied_broadcast_store.h"
#include "db/customer_search.h"
#include "db/db_record_helpers.h"
#include "db/record_indexes.h"
#include "db/sold_line_fold.h"
#include "db/sqlite_api.h"
#include "db/wal_checkpointer.h"
#include "db/worker_read_stop.h"
#include "db/write_savepoint.h"
#include "platform/clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QUuid>

namespace {

// The open step's SQL texts; run on every open, after creation or upgrade.
const char* const kOpenStep[] = {
    "PRAGMA journal_mode = WAL;",
    "PRAGMA synchronous = NORMAL;",
    "PRAGMA temp_store = MEMORY;",
    // Freed pages are not overwritten (Debian's SQLite overwrites them by default): the
    // sign-out's clearing rebuilds the file and empties the log, which leaves no deleted row,
    // and overwriting cost the clearing of a 1M-sale store some 9 s more.
    "PRAGMA secure_delete = 0;",
    // 16 MB: every commit walks the whole page cache once, so a larger one slowed each
    // broadcast more than it sped the pages of the lists.
    "PRAGMA cache_size = -16000;",
    // Each broadcast touches some fifty index pages; checkpointing after every ~4 MB of them
    // wrote and synced the same hot pages again every few sales. WalCheckpointer takes this
    // over after the open step where it can, with a bound of its own for the writer.
    "PRAGMA wal_autocheckpoint = 10000;",
    "CREATE INDEX IF NOT EXISTS idx_waitingInvoices_address ON WaitingInvoices(address)",
};

QString conflictClause(DB::Conflict conflict) {
    switch (conflict) {
        case DB::Conflict::Replace:
            return QStringLiteral("INSERT OR REPLACE INTO ");
        case DB::Conflict::Ignore:
            return QStringLiteral("INSERT OR IGNORE INTO ");
        case DB::Conflict::None:
            break;
    }
    return QStringLiteral("INSERT INTO ");
}

// A row's values for the columns the table has, each name quoted; a key the table lacks is
// left out with a warning rather than failing the whole write.
struct ColumnValues {
    QStringList names;
    QVariantList values;
};

ColumnValues columnValues(const QString& table, const QStringList& known, const QVariantMap& row) {
    ColumnValues kept;
    for (auto it = row.constBegin(); it != row.constEnd(); ++it) {
        if (!known.contains(it.key())) {
            qWarning("DB: %s has no column %s; value left out", qPrintable(table),
                     qPrintable(it.key()));
            continue;
        }
        kept.names.append(QLatin1Char('"') + it.key() + QLatin1Char('"'));
        kept.values.append(it.value());
    }
    return kept;
}

}  // namespace

std::optional<QVariantMap> SqlResult::first() const {
    if (rows.isEmpty()) {
        return std::nullopt;
    }
    return rows.first();
}

QVariant SqlResult::value() const {
    return firstColumn;
}

WriteResult SqlResult::written() const {
    if (!ok) {
        return WriteResult::Failed;
    }
    return rowsAffected > 0 ? WriteResult::Written : WriteResult::NothingToChange;
}

DB::DB() : _checkpointer(std::make_unique<WalCheckpointer>()) {}

DB::~DB() = default;

DB& DB::instance() {
    static DB db;
    // The store is closed while Qt still runs, as its application object goes: the destructor of
    // this static comes after Qt's list of connections is gone and could no longer close it.
    static const bool closedAtExit = [] {
        qAddPostRoutine([] { DB::instance().close(); });
        return true;
    }();
    Q_UNUSED(closedAtExit);
    return db;
}

// ---- Opening ----

QString DB::defaultFolder() {
    const QString fromEnv = qEnvironmentVariable("SOLVANTA_DB_DIR");
    if (!fromEnv.isEmpty()) {
        return fromEnv;
    }
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

bool DB::open(const QString& folder, SoldLinesBuild soldLines) {
    close();
    QDir().mkpath(folder);
    return openFile(QDir(folder).filePath(kFileName), soldLines);
}

void DB::close() {
    _checkpointer->stop();
    _statements.clear();
    if (_db.isValid()) {
        _db.close();
    }
    _db = QSqlDatabase();
    if (QSqlDatabase::contains(kConnectionName)) {
        QSqlDatabase::removeDatabase(kConnectionName);
    }
    forgetColumns();
    _transactionDepth = 0;
}

bool DB::isOpen() const {
    return _db.isValid() && _db.isOpen();
}

QSqlDatabase DB::database() {
    if (!isOpen()) {
        open(defaultFolder());
    }
    return _db;
}

bool DB::withWorkerConnection(const QString& filePath,
                              const std::function<void(QSqlDatabase&)>& read, QString* error) {
    const QString name =
        QStringLiteral("solvanta-worker-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool opened = false;
    {
        QSqlDatabase connection = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        connection.setDatabaseName(filePath);
        // A broadcast may be writing: wait briefly rather than fail at once.
        connection.setConnectOptions(
            QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        opened = connection.open();
        if (opened) {
            // Known while open, so a clearing of the store stops the read instead of waiting.
            const workerreadstop::Registration registration(connection);
            if (registration.admitted()) {
                read(connection);
            } else {
                opened = false;
                qWarning("DB: a worker read was refused: the store is being cleared");
                if (error != nullptr) {
                    *error = QStringLiteral("the store is being cleared");
                }
            }
        } else {
            const QString reason = connection.lastError().text();
            qWarning("DB: worker connection failed: %s", qPrintable(reason));
            if (error != nullptr) {
                *error = reason.trimmed().isEmpty()
                             ? QStringLiteral("the database file could not be opened")
                             : reason;
            }
        }
        connection.close();
    }
    QSqlDatabase::removeDatabase(name);
    return opened;
}

bool DB::openFile(const QString& path, SoldLinesBuild soldLines) {
    _filePath = path;
    _db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnectionName);
    _db.setDatabaseName(path);
    // A broadcast may meet a worker's read; wait briefly rather than fail at once.
    _db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!_db.open()) {
        _lastError = _db.lastError().text();
        qWarning("DB: cannot open %s: %s", qPrintable(path), qPrintable(_lastError));
        close();
        return false;
    }
    // Before anything writes an invoice: the sold lines' triggers call these.
    dbrecords::registerSoldLineFunctions(_db);
    // Its waits for another connection's write lock make a batch of the sold lines' fold give way.
    SoldLineFolder::waitForLocksOn(_db);

    bool ok = false;
    const int version = selectValue(QStringLiteral("PRAGMA user_version"), {}, &ok).toInt();
    if (!ok || (version != kSchemaVersion && !migrate(version))) {
        close();
        return false;
    }
    runOpenStep();
    // The link's stock bookkeeping sits beside the schema's tables, like the sold lines.
    if (!AppliedBroadcastStore::createCountOrderTable(*this)) {
        close();
        return false;
    }
    // Checkpoints off this thread; SQLite's own (set by the open step) stay if it cannot.
    if (!_checkpointer->start(_db, path)) {
        qWarning("DB: checkpoints stay on the writing thread");
    }
    // The record queries' own indexes (db_products.cpp) and the sold lines derived from the
    // invoices' lines (db_sold_lines.cpp): without them some queries are slower or answer with a
    // read failure, but the store's own tables are right, so the file stays open.
    // An open that leaves the sold lines for later leaves the customer search index too (a
    // fifth of a second on a large store's first open): searches scan until a worker made it.
    const bool indexes = soldLines == SoldLinesBuild::AtOpen
                             ? createRecordIndexes()
                             : recordindexes::createAllButCustomerSearch(*this);
    if (soldLines == SoldLinesBuild::Later) {
        customersearch::recheck(*this);
    }
    if (!indexes) {
        qWarning("DB: the record indexes could not be made: %s", qPrintable(_lastError));
    }
    if (soldLines == SoldLinesBuild::AtOpen && !createSoldLines()) {
        qWarning("DB: the sold lines could not be made: %s", qPrintable(_lastError));
    }
    return true;
}

bool DB::migrate(int fromVersion) {
    // The whole creation or upgrade is one exclusive transaction: when any step fails the
    // file keeps its old version and nothing of the failed attempt remains.
    if (!exec(QStringLiteral("BEGIN EXCLUSIVE"))) {
        return false;
    }
    bool ok = true;
    if (fromVersion == 0) {
        ok = createSchema();
    } else if (fromVersion < kSchemaVersion) {
        ok = upgradeSchema(fromVersion);
    }
    ok = ok && exec(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
    ok = ok && exec(QStringLiteral("COMMIT"));
    if (!ok) {
        const QString error = _lastError;
        QSqlQuery rollback(_db);
        rollback.exec(QStringLiteral("ROLLBACK"));
        _lastError = error;
        qWarning("DB: schema step from version %d failed", fromVersion);
    }
    forgetColumns();
    return ok;
}

void DB::runOpenStep() {
    for (const char* statement : kOpenStep) {
        QSqlQuery query(_db);
        if (!query.exec(QString::fromLatin1(statement))) {
            qDebug("Error optimizing sqlite: %s", qPrintable(query.lastError().text()));
            return;
        }
    }
}

// ---- Clock ----

void DB::setClock(Clock* clock) {
    _clock = clock;
}

Clock& DB::clock() const {
    return _clock != nullptr ? *_clock : Clock::system();
}

// ---- Statements ----

namespace {

// A statement that changes the schema. Kept statements were prepared for the old one: a kept
// "SELECT *" that meets a table with a new column crashes the driver, so they all go first.
bool changesSchema(const QString& sql) {
    // Read in place: this runs before every statement.
    qsizetype start = 0;
    while (start < sql.size() && sql[start].isSpace()) {
        ++start;
    }
    qsizetype end = start;
    while (end < sql.size() && sql[end] != u' ') {
        ++end;
    }
    const QStringView head = QStringView(sql).mid(start, end - start);
    return head.compare(QLatin1String("CREATE"), Qt::CaseInsensitive) == 0 ||
           head.compare(QLatin1String("ALTER"), Qt::CaseInsensitive) == 0 ||
           head.compare(QLatin1String("DROP"), Qt::CaseInsensitive) == 0;
}

}  // namespace

SqlResult DB::run(const QString& sql, const QVariantList& values) {
    SqlResult result;
    QSqlDatabase connection = database();
    const bool schemaChange = changesSchema(sql);
    if (schemaChange) {
        _statements.clear();
    }
    // Statements stay prepared by their text: preparing costs more than running for most of them
    // (an invoice write compiles the sold-line triggers into itself). A kept statement is reused
    // only with as many values as it was bound with before, so a count mismatch still fails.
    auto kept = _statements.find(sql);
    if (kept != _statements.end() && kept->boundValues().size() != values.size()) {
        _statements.erase(kept);
        kept = _statements.end();
    }
    const bool reused = kept != _statements.end();
    // A kept statement is used in place (a query is a handle, not meant to be copied).
    QSqlQuery fresh;
    if (!reused) {
        fresh = QSqlQuery(connection);
    }
    QSqlQuery& query = reused ? *kept : fresh;
    bool ok = true;
    if (!reused) {
        query.setForwardOnly(true);
        ok = query.prepare(sql);
    }
    if (ok) {
        for (qsizetype i = 0; i < values.size(); ++i) {
            const QVariant& value = values[i];
            // A null QString would reach SQLite as NULL; an empty text is meant. NULL is
            // written by passing an invalid QVariant.
            if (value.typeId() == QMetaType::QString && value.toString().isNull()) {
                query.bindValue(int(i), QString(QLatin1String("")));
            } else {
                query.bindValue(int(i), value);
            }
        }
        ok = query.exec();
    }
    if (!ok) {
        result.error = query.lastError().text();
        if (result.error.trimmed().isEmpty()) {
            result.error = connection.lastError().text();
        }
        if (reused) {
            query.finish();
            _statements.remove(sql);
        }
        _lastError = result.error;
        qWarning("DB: statement failed: %s -- %s", qPrintable(sql), qPrintable(result.error));
        return result;
    }
    result.ok = true;
    if (query.isSelect()) {
        const QSqlRecord record = query.record();
        const int columns = record.count();
        while (query.next()) {
            QVariantMap row;
            for (int i = 0; i < columns; ++i) {
                row.insert(record.fieldName(i), query.value(i));
            }
            if (result.rows.isEmpty() && columns > 0) {
                result.firstColumn = query.value(0);
            }
            result.rows.append(row);
        }
    }
    result.rowsAffected = query.numRowsAffected();
    result.lastInsertId = query.lastInsertId();
    query.finish();  // no statement stays active (a DROP or a COMMIT would wait for it)
    if (!reused && !schemaChange) {
        if (_statements.size() >= kKeptStatements) {
            _statements.clear();
        }
        _statements.insert(sql, std::move(fresh));
    }
    return result;
}

bool DB::exec(const QString& sql, const QVariantList& values) {
    return run(sql, values).ok;
}

QList<QVariantMap> DB::selectRows(const QString& sql, const QVariantList& values, bool* ok) {
    SqlResult result = run(sql, values);
    if (ok != nullptr) {
        *ok = result.ok;
    }
    return result.rows;
}

std::optional<QVariantMap> DB::selectFirst(const QString& sql, const QVariantList& values,
                                           bool* ok) {
    SqlResult result = run(sql, values);
    if (ok != nullptr) {
        *ok = result.ok;
    }
    return result.first();
}

QVariant DB::selectValue(const QString& sql, const QVariantList& values, bool* ok) {
    SqlResult result = run(sql, values);
    if (ok != nullptr) {
        *ok = result.ok;
    }
    return result.value();
}

QStringList DB::columnsOf(const QString& table) {
    const auto cached = _columnCache.constFind(table);
    if (cached != _columnCache.constEnd()) {
        return *cached;
    }
    QStringList columns;
    // PRAGMA arguments cannot be bound; the table name is checked against the schema first.
    bool ok = false;
    const QVariant known = selectValue(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?"), {table},
        &ok);
    if (!ok || known.toString() != table) {
        return columns;
    }
    for (const QVariantMap& row :
         selectRows(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table))) {
        columns.append(row.value(QStringLiteral("name")).toString());
    }
    _columnCache.insert(table, columns);
    return columns;
}

SqlResult DB::insertMap(const QString& table, const QVariantMap& row, Conflict conflict) {
    const ColumnValues kept = columnValues(table, columnsOf(table), row);
    if (kept.names.isEmpty()) {
        return run(conflictClause(conflict) + table + QStringLiteral(" DEFAULT VALUES"));
    }
    const QStringList marks(kept.names.size(), QStringLiteral("?"));
    return run(conflictClause(conflict) + table + QStringLiteral(" (") +
                   kept.names.join(QLatin1Char(',')) + QStringLiteral(") VALUES (") +
                   marks.join(QLatin1Char(',')) + QLatin1Char(')'),
               kept.values);
}

SqlResult DB::updateMap(const QString& table, const QVariantMap& row, const QString& where,
                        const QVariantList& whereValues) {
    const ColumnValues kept = columnValues(table, columnsOf(table), row);
    QStringList assignments;
    for (const QString& name : kept.names) {
        assignments.append(name + QStringLiteral(" = ?"));
    }
    if (assignments.isEmpty()) {
        // Nothing to write is not a failure: the row simply keeps its values.
        SqlResult result;
        result.ok = true;
        return result;
    }
    return run(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") +
                   assignments.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") + where,
               kept.values + whereValues);
}

// ---- Transactions ----

bool DB::transaction(const std::function<bool()>& body) {
    const QString savepoint = QStringLiteral("solvanta_sp%1").arg(_transactionDepth + 1);
    // The outermost one takes the write lock at once. A transaction that reads first and
    // writes later cannot wait for another connection's write (SQLite answers "database is
    // locked" at once rather than risk a deadlock), so a worker's one-time build would make
    // a customer or a sale written meanwhile fail; waiting for the lock up front, it waits.
    const bool outermost = _transactionDepth == 0 && WriteSavepoint::outsideAnyTransaction(_db);
    if (!exec(outermost ? QStringLiteral("BEGIN IMMEDIATE")
                        : QStringLiteral("SAVEPOINT ") + savepoint)) {
        return false;
    }
    ++_transactionDepth;
    auto rollback = [&] {
        const QString error = _lastError;
        // Each step logs its own failure; the release is tried even when the rollback failed.
        bool ended = false;
        if (outermost) {
            ended = exec(QStringLiteral("ROLLBACK"));
        } else {
            const bool rolledBack = exec(QStringLiteral("ROLLBACK TO ") + savepoint);
            ended = exec(QStringLiteral("RELEASE ") + savepoint) && rolledBack;
        }
        if (!ended) {
            qWarning("DB: ending savepoint %s failed", qPrintable(savepoint));
        }
        --_transactionDepth;
        _lastError = error;
    };
    bool ok = false;
    try {
        ok = body();
    } catch (...) {
        rollback();
        throw;
    }
    if (!ok) {
        rollback();
        return false;
    }
    if (!exec(outermost ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE ") + savepoint)) {
        rollback();
        return false;
    }
    --_transactionDepth;
    return true;
}

bool DB::withFileCutAtItsPages(const std::function<bool()>& step) {
    // Either connection's checkpoint cuts the file to a whole number of growth chunks, leaving
    // whatever old pages lay in the last chunk's tail: the thread's connection is closed and the
    // store's grows page by page until the step is over.
    _checkpointer->stop();
    const SqliteApi* api = SqliteApi::get();
    void* handle = SqliteApi::handle(_db);
    if (api != nullptr && handle != nullptr) {
        int pageByPage = 0;
        api->fileControl(handle, "main", SqliteApi::kFileChunkSize, &pageByPage);
    }
    const bool done = step();
    // Starting again puts the growth chunk back.
    if (isOpen() && !_checkpointer->start(_db, _filePath)) {
        qWarning("DB: checkpoints stay on the writing thread");
    }
    return done;
}

void DB::setLastError(const QString& error) {
    _lastError = error;
}
