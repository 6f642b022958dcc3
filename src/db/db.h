#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>

class Clock;

// The answer of one statement run through DB::run.
struct SqlResult {
    bool ok = false;
    QList<QVariantMap> rows;  // Rows keyed by column name (NULL is an invalid QVariant).
    int rowsAffected = 0;
    QVariant lastInsertId;
    QVariant firstColumn;  // The first column of the first row, when there is one.
    QString error;

    // The first row, when there is one.
    std::optional<QVariantMap> first() const;
    // The first column of the first row, or an invalid QVariant.
    QVariant value() const;
};

// The one local database of the store. Methods are synchronous on the calling (UI) thread
// over one QSQLITE connection in WAL mode; every outside value is a bound parameter.
// Writes return false when the write did not happen, so callers learn of a failure.
class DB {
public:
    static DB& instance();

    // ---- Opening, schema and upgrades ----

    static constexpr int kSchemaVersion = 47;
    static inline const QString kFileName = QStringLiteral("solvanta.db");
    static inline const QString kConnectionName = QStringLiteral("solvanta");

    // The folder of the database file: SOLVANTA_DB_DIR when set, otherwise the application
    // data folder of this installation.
    static QString defaultFolder();

    // Opens (creating or upgrading) "solvanta.db" in `folder`. An already open file is closed
    // first. False when the creation or upgrade failed; the file then keeps its old version.
    bool open(const QString& folder);
    // Closes the connection; the next database() opens the default folder again.
    void close();
    bool isOpen() const;
    // The open connection, opening the default folder on first use.
    QSqlDatabase database();
    // Full path of the open (or last opened) file.
    QString filePath() const { return _filePath; }

    // A separate connection to the same file for a worker thread (heavy reads). Call it on the
    // worker thread; the caller removes it with QSqlDatabase::removeDatabase when done.
    QSqlDatabase openWorkerConnection(const QString& connectionName) const;

    // The clock behind every "now" of the database (queue cycles, club date).
    void setClock(Clock* clock);
    Clock& clock() const;

    // Statement helpers used by every DB file. Values are bound in order to the "?" marks;
    // table and column names in `sql` must come from fixed texts in code. A failure is
    // logged once (statement text and error, never the values) and kept in lastError().
    SqlResult run(const QString& sql, const QVariantList& values = {});
    bool exec(const QString& sql, const QVariantList& values = {});
    QList<QVariantMap> selectRows(const QString& sql, const QVariantList& values = {},
                                  bool* ok = nullptr);
    std::optional<QVariantMap> selectFirst(const QString& sql, const QVariantList& values = {},
                                           bool* ok = nullptr);
    QVariant selectValue(const QString& sql, const QVariantList& values = {}, bool* ok = nullptr);

    enum class Conflict { None, Replace, Ignore };
    // Inserts `row` into `table`. Keys that are not columns of the table are left out (and
    // logged), never written into the statement. lastInsertId holds the new row id.
    SqlResult insertMap(const QString& table, const QVariantMap& row,
                        Conflict conflict = Conflict::None);
    // Updates the columns of `row` (unknown keys left out) on the rows matching `where`,
    // e.g. "id = ?" with whereValues {id}. rowsAffected holds the count.
    SqlResult updateMap(const QString& table, const QVariantMap& row, const QString& where,
                        const QVariantList& whereValues);
    // The column names of a table, in order (cached until the schema changes here).
    QStringList columnsOf(const QString& table);

    // Runs `body` as one all-or-nothing unit: commits when it returns true, rolls back when
    // it returns false or throws (the exception is passed on). Nests through savepoints, so
    // a method with its own transaction can run inside another one.
    bool transaction(const std::function<bool()>& body);
    int transactionDepth() const { return _transactionDepth; }

    QString lastError() const { return _lastError; }

    // Schema upgrade helpers; they work on the open connection and return false on failure.
    bool addColumnIfNotExists(const QString& table, const QString& column,
                              const QString& definition);
    bool dropColumnIfExists(const QString& column);
    bool generateInvoiceSequenceIfNeeded();
    bool generateUserSequenceIfNeeded();

    // ---- Settings row ----

    // ---- Queue numbers ----

    // ---- Store account row, replay marker and clearing ----

    // ---- SMS templates ----

    // ---- Table orders ----

    // ---- Expenses and reminders ----

    // ---- Staff, attendance, advances and salary slips ----

    // ---- Products ----

    // ---- Sale invoices ----

    // ---- Customers, customer transactions and debts ----

    // ---- Purchase invoices, suppliers and supplier orders ----

    // ---- Raw materials and production formulas ----

private:
    DB() = default;
    DB(const DB&) = delete;
    DB& operator=(const DB&) = delete;

    bool openFile(const QString& path);
    bool migrate(int fromVersion);
    bool createSchema();
    bool createStaffTables();
    bool upgradeSchema(int fromVersion);
    bool generateSequenceIfNeeded(const QString& table);
    bool trimTemporaryData();
    void runOpenStep();
    void forgetColumns() { _columnCache.clear(); }

    QSqlDatabase _db;
    QString _filePath;
    QString _lastError;
    Clock* _clock = nullptr;
    int _transactionDepth = 0;
    int _savepointCounter = 0;
    QHash<QString, QStringList> _columnCache;
};
