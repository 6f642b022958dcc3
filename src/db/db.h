#pragma once

#include <QDate>
#include <QFuture>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

#include "db/read_result.h"
#include "db/write_result.h"
#include "models/expense.h"
#include "models/invoice_models.h"
#include "models/reminder.h"
#include "models/sale_report_pass.h"
#include "models/sms_template.h"
#include "models/store_check.h"
#include "models/store_init_product.h"
#include "models/store_init_product_formula.h"
#include "models/store_main_invoice.h"
#include "models/store_products.h"
#include "models/store_provider.h"
#include "models/store_user.h"
#include "models/user_model.h"
#include "models/waiting_invoice.h"

class Clock;
class WalCheckpointer;
class QDateTime;

// The answer of one statement run through DB::run.
struct [[nodiscard]] SqlResult {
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
    // Written when a row changed, NothingToChange when none did, Failed when the statement failed.
    WriteResult written() const;
};

// The one local database of the store. Methods are synchronous on the calling (UI) thread
// over one QSQLITE connection in WAL mode; every outside value is a bound parameter.
// Writes are [[nodiscard]] and say when they failed: false, -1 for counts and ids, or
// WriteResult::Failed where "nothing to change" must be told apart from a failure.
// DB holds the connection, the schema, transactions and the statement cache; the reads and
// writes of each area live in a store over it (ProductStore, CustomerStore, SettingsStore,
// ...), made where needed: ProductStore(DB::instance()).getProductById(id).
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

    // When an open makes the sold lines that a file lacks (one from an older build: tens of
    // seconds on a large store): at once, or left to buildSoldLinesAsync.
    enum class SoldLinesBuild { AtOpen, Later };
    // Opens (creating or upgrading) "solvanta.db" in `folder`. An already open file is closed
    // first. False when the creation or upgrade failed; the file then keeps its old version.
    bool open(const QString& folder, SoldLinesBuild soldLines = SoldLinesBuild::AtOpen);
    // Closes the connection; the next database() opens the default folder again.
    void close();
    bool isOpen() const;
    // The open connection, opening the default folder on first use.
    QSqlDatabase database();
    // Full path of the open (or last opened) file.
    QString filePath() const { return _filePath; }

    // Runs `read` over a connection of its own, read-only, to the database file at filePath, and
    // closes and removes that connection afterwards. For heavy reads on a worker thread: call it
    // there (through dbrecords::readOnWorker). When the file cannot be opened `read` is not
    // called, false is returned and *error says why.
    static bool withWorkerConnection(const QString& filePath,
                                     const std::function<void(QSqlDatabase&)>& read,
                                     QString* error = nullptr);

    // The clock behind every "now" of the database (queue cycles, club date).
    void setClock(Clock* clock);
    Clock& clock() const;

    // Schema upgrade helpers; they work on the open connection and return false on failure.
    [[nodiscard]] bool addColumnIfNotExists(const QString& table, const QString& column,
                                            const QString& definition);
    [[nodiscard]] bool dropColumnIfExists(const QString& column);
    [[nodiscard]] bool generateInvoiceSequenceIfNeeded();
    [[nodiscard]] bool generateUserSequenceIfNeeded();

    // The extra indexes the record queries need at store scale (made on every open).
    [[nodiscard]] bool createRecordIndexes();
    // Drops them, for a bulk load into an empty store that then makes them once
    // (createRecordIndexes); an open in between makes them too.
    [[nodiscard]] bool dropRecordIndexes();
    // The sold lines (SoldLines, SoldProductTotals and their triggers), made from the invoices
    // in one transaction when any part is missing (made on every open).
    [[nodiscard]] bool createSoldLines();
    // Drops them, for a bulk load of invoices that then makes them once (createSoldLines); an
    // open in between makes them too.
    [[nodiscard]] bool dropSoldLines();
    // Whether the sold lines are whole as this build makes them (a look at the schema only).
    bool soldLinesCurrent();
    // Makes them on a write connection of its own on a worker thread, for an open that left
    // them for later: the window stays live meanwhile. Until it finishes nothing may use the
    // invoices or the sold lines; then call soldLinesBuiltElsewhere on this thread.
    QFuture<bool> buildSoldLinesAsync();
    // Forgets what this connection kept of the schema that another connection changed.
    void soldLinesBuiltElsewhere();

    // ---- Statements and transactions ----

    // Statement helpers used by every DB file. Values are bound in order to the "?" marks;
    // table and column names in `sql` must come from fixed texts in code. A failure is
    // logged once (statement text and error, never the values) and kept in lastError().
    SqlResult run(const QString& sql, const QVariantList& values = {});
    [[nodiscard]] bool exec(const QString& sql, const QVariantList& values = {});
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
    [[nodiscard]] bool transaction(const std::function<bool()>& body);
    int transactionDepth() const { return _transactionDepth; }

    // Runs `step` with the checkpoint thread stopped and the file growing page by page, not in
    // 4 MB chunks, so that a checkpoint in it cuts the file right after its last page (a chunk's
    // tail keeps old pages); both come back afterwards. Returns what `step` returned.
    bool withFileCutAtItsPages(const std::function<bool()>& step);

    QString lastError() const { return _lastError; }
    // For a store that refuses a write for a reason of its own (not a failed statement),
    // so that its caller reads the reason from lastError() as after any failure.
    void setLastError(const QString& error);

private:
    DB();
    ~DB();
    DB(const DB&) = delete;
    DB& operator=(const DB&) = delete;

    bool openFile(const QString& path, SoldLinesBuild soldLines);
    bool migrate(int fromVersion);
    [[nodiscard]] bool createSchema();
    [[nodiscard]] bool createStaffTables();
    bool upgradeSchema(int fromVersion);
    [[nodiscard]] bool generateSequenceIfNeeded(const QString& table);
    [[nodiscard]] bool trimTemporaryData();
    void runOpenStep();
    void forgetColumns() {
        _columnCache.clear();
        _statements.clear();
    }

    QSqlDatabase _db;
    QString _filePath;
    QString _lastError;
    Clock* _clock = nullptr;
    int _transactionDepth = 0;
    int _savepointCounter = 0;
    QHash<QString, QStringList> _columnCache;
    static constexpr qsizetype kKeptStatements = 200;
    QHash<QString, QSqlQuery> _statements;  // prepared statements by their text (DB::run)
    // Last, so that at exit its thread ends before the connection goes.
    std::unique_ptr<WalCheckpointer> _checkpointer;
};
