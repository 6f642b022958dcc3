#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include "models/user_model.h"

#include <functional>
#include <optional>

class Clock;
class QDateTime;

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

    // Makes the one Settings row (id 1) when the table is empty; an existing row is kept.
    bool insertDefaultSettings(int currentTurn = 0,
                               const QString& turnResetTime = QStringLiteral("00:00"));

    // Access flags and switches of row 1: true only when the stored value is 1, no value when
    // there is no row 1 (or the read failed). Setters change nothing without row 1.
    std::optional<bool> getSendNotification();
    std::optional<bool> getSendSMS();
    std::optional<bool> getPrintFactor();
    std::optional<bool> getViewReports();
    std::optional<bool> getAddProduct();
    std::optional<bool> getEditProduct();
    std::optional<bool> getViewExpense();
    std::optional<bool> getUpdateInvoice();
    std::optional<bool> getAddPurchaseOrder();
    std::optional<bool> getOnlineApp();
    std::optional<bool> getAddMainOrder();
    std::optional<bool> getDecreaseCount();
    std::optional<bool> viewInitProducts();
    std::optional<bool> getPastPrice();
    std::optional<bool> getViewPersonnel();
    bool updateSendNotification(bool value);
    bool updateSendSMS(bool value);
    bool updatePrintFactor(bool value);
    bool updateViewReport(bool value);
    bool updateAddProduct(bool value);
    bool updateEditProduct(bool value);
    bool updateViewExpense(bool value);
    bool updateUpdateInvoice(bool value);
    bool updateAddPurchaseOrder(bool value);
    bool updateOnlineApp(bool value);
    bool updateAddMainOrder(bool value);
    bool updateDecreaseCount(bool value);
    bool updateViewInitProduct(bool value);
    bool updatePastPrice(bool value);
    bool updateViewPersonnel(bool value);

    // The server link's first-run marker on the lowest-id row; false when there is no row.
    bool updateFirstRun(int value);
    bool getFirstRunOfFirstRecord();

    QString getPrinterName();        // Empty when none chosen or no row.
    QString getSecondPrinterName();  // Empty when none chosen or no row.
    QString getPrinterPaperSize();   // "80mm" when empty, missing or on any error.
    bool updateFirstPrinterName(const QString& name);
    bool updateSecondPrinterName(const QString& name);
    bool updatePrinterPaperSize(const QString& size);
    std::optional<QString> getDefaultInvoiceText();  // No value when there is no row.
    // Sets the text on the lowest-id row, or makes a bare row holding only the text.
    bool updateDefaultInvoiceText(const QString& text);

    // ---- Queue numbers ----

    // The next queue number of the current daily cycle, stored with the cycle date; 1 on error.
    int getNextTurn();
    // The cycle date ("2025-03-07") a moment belongs to under a reset time ("06:30"): moments
    // before the day's reset time belong to the previous day's cycle. Malformed parts count 0.
    static QString turnCycleDateAt(const QDateTime& moment, const QString& resetTime);
    // The cycle date of now under the stored reset time.
    QString _getCurrentTurnCycleDate(const QString& resetTime);
    QString currentTurnCycleDate();
    // Starts the cycle again: the next number is 1.
    bool resetTurn();
    // Raises the stored number to `turn` when it is greater. With `cycleDate` (the cycle the
    // number was given out in, e.g. turnCycleDateAt(sale time)) equal to the current cycle,
    // a number from an older stored cycle is replaced and the cycle date stored with it, so
    // devices do not hand out the same numbers again after the daily reset.
    bool updateCurrentTurnIfGreater(int turn, const QString& cycleDate = QString());
    int getCurrentTurn();  // 0 when none or on error.
    bool setCurrentTurn(int turn);
    QString getTurnResetTime();  // "00:00" when none or on error.
    bool updateTurnResetTime(const QString& resetTime);

    // ---- Store account row, replay marker and clearing ----

    QList<userModel> getUser();
    // Writes the account row (replacing a row with the same id); true only once it is written.
    bool insertUser(const userModel& user);
    // Profile values of the account row; only the given optional values are written.
    struct StoreProfile {
        std::optional<QString> name;
        std::optional<QString> status;
        std::optional<QString> province;
        std::optional<QString> city;
        std::optional<QString> area;
        std::optional<QString> address;
        std::optional<QString> managerName;
        QString latitude;
        QString longitude;
    };
    bool updateFirstUser(const StoreProfile& profile);
    bool updateUserDeviceInfo(qint64 id, qint64 deviceNumber, const QString& deviceCode);
    bool deleteUser(qint64 id);
    // Today's date into the account row's lastClubDate; false when there is no account row.
    bool updateLastClubDate();

    bool upsertTemporaryData(qint64 id);
    qint64 getLastTemporaryDataId();  // 0 when no broadcast was applied yet (or on error).

    // What clearing does with sale invoices that were made offline and never sent.
    enum class UnsentSales {
        Refuse,   // Clear nothing and say why (the default).
        Keep,     // Clear everything else; the unsent sales stay to be sent later.
        Discard,  // The user agreed to lose them.
    };
    int unsentInvoiceCount();
    // Empties every table but Reminders in one transaction. With unsent sales and Refuse,
    // nothing is cleared, false is returned and lastError() holds the Persian message.
    bool clearDatabase(UnsentSales unsent = UnsentSales::Refuse);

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
    std::optional<bool> readSettingsFlag(const QString& column);
    bool writeSettingsFlag(const QString& column, bool value);
    bool settingsRowExists(bool* ok = nullptr);
    bool makeSettingsRowIfMissing();
    bool addTurnColumns();

    QSqlDatabase _db;
    QString _filePath;
    QString _lastError;
    Clock* _clock = nullptr;
    int _transactionDepth = 0;
    int _savepointCounter = 0;
    QHash<QString, QStringList> _columnCache;
};
