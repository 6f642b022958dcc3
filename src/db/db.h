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

    QString lastError() const { return _lastError; }

    // ---- Settings row ----

    // Makes the one Settings row (id 1) when the table is empty; an existing row is kept.
    [[nodiscard]] bool insertDefaultSettings(
        int currentTurn = 0, const QString& turnResetTime = QStringLiteral("00:00"));

    // Access flags and switches of row 1: true only when the stored value is 1, no value when
    // there is no row 1 (or the read failed). Setters change nothing without row 1
    // (NothingToChange).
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
    WriteResult updateSendNotification(bool value);
    WriteResult updateSendSMS(bool value);
    WriteResult updatePrintFactor(bool value);
    WriteResult updateViewReport(bool value);
    WriteResult updateAddProduct(bool value);
    WriteResult updateEditProduct(bool value);
    WriteResult updateViewExpense(bool value);
    WriteResult updateUpdateInvoice(bool value);
    WriteResult updateAddPurchaseOrder(bool value);
    WriteResult updateOnlineApp(bool value);
    WriteResult updateAddMainOrder(bool value);
    WriteResult updateDecreaseCount(bool value);
    WriteResult updateViewInitProduct(bool value);
    WriteResult updatePastPrice(bool value);
    WriteResult updateViewPersonnel(bool value);

    // The server link's first-run marker on the lowest-id row; NothingToChange when there is no
    // row.
    WriteResult updateFirstRun(int value);
    bool getFirstRunOfFirstRecord();

    QString getPrinterName();        // Empty when none chosen or no row.
    QString getSecondPrinterName();  // Empty when none chosen or no row.
    QString getPrinterPaperSize();   // "80mm" when empty, missing or on any error.
    WriteResult updateFirstPrinterName(const QString& name);
    WriteResult updateSecondPrinterName(const QString& name);
    WriteResult updatePrinterPaperSize(const QString& size);
    // The text of the lowest-id row, the one the save writes; no value when there is no row.
    std::optional<QString> getDefaultInvoiceText();
    // Sets the text on the lowest-id row, or makes a bare row holding only the text.
    [[nodiscard]] bool updateDefaultInvoiceText(const QString& text);

    // ---- Queue numbers ----

    // The next queue number of the current daily cycle, stored with the cycle date; 1 on error,
    // with *ok false (a caller that must not go on after a failed write asks for it).
    int getNextTurn(bool* ok = nullptr);
    // The cycle date ("2025-03-07") a moment belongs to under a reset time ("06:30"): moments
    // before the day's reset time belong to the previous day's cycle. Malformed parts count 0.
    static QString turnCycleDateAt(const QDateTime& moment, const QString& resetTime);
    // The cycle date of now under the stored reset time.
    QString _getCurrentTurnCycleDate(const QString& resetTime);
    QString currentTurnCycleDate();
    // Starts the cycle again: the next number is 1.
    [[nodiscard]] bool resetTurn();
    // Raises the stored number to `turn` when it is greater. With `cycleDate` (the cycle the
    // number was given out in, e.g. turnCycleDateAt(sale time)) equal to the current cycle,
    // a number from an older stored cycle is replaced and the cycle date stored with it, so
    // devices do not hand out the same numbers again after the daily reset.
    [[nodiscard]] bool updateCurrentTurnIfGreater(int turn, const QString& cycleDate = QString());
    int getCurrentTurn();  // 0 when none or on error.
    [[nodiscard]] bool setCurrentTurn(int turn);
    QString getTurnResetTime();  // "00:00" when none or on error.
    [[nodiscard]] bool updateTurnResetTime(const QString& resetTime);

    // ---- Store account row, replay marker and clearing ----

    QList<userModel> getUser();
    // Writes the account row (replacing a row with the same id); true only once it is written.
    [[nodiscard]] bool insertUser(const userModel& user);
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
    [[nodiscard]] bool updateFirstUser(const StoreProfile& profile);
    [[nodiscard]] bool updateUserDeviceInfo(qint64 id, qint64 deviceNumber,
                                            const QString& deviceCode);
    [[nodiscard]] bool deleteUser(qint64 id);
    // Today's date into the account row's lastClubDate; NothingToChange without an account row.
    WriteResult updateLastClubDate();

    [[nodiscard]] bool upsertTemporaryData(qint64 id);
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
    [[nodiscard]] bool clearDatabase(UnsentSales unsent = UnsentSales::Refuse);

    // ---- SMS templates ----

    // Every template, id ascending; an empty table is first filled with the five defaults.
    // Empty only when the database failed.
    QList<SmsTemplate> getTemplates();
    static QList<SmsTemplate> defaultTemplates();
    [[nodiscard]] bool updateTemplate(const SmsTemplate& smsTemplate);
    // Marks that template alone active (none when the id does not exist).
    [[nodiscard]] bool setActiveTemplate(qint64 id);

    // ---- Table orders ----

    QList<WaitingInvoice> getInvoices();  // At most 500 open orders.
    std::optional<WaitingInvoice> getInvoiceById(qint64 id);
    std::optional<QVariantMap> getWaitingInvoiceById(qint64 id);
    // Writes the order (replacing one with the same id); true only once it is written.
    [[nodiscard]] bool insertInvoice(const WaitingInvoice& order);
    [[nodiscard]] bool updateInvoiceAllOrders(qint64 id, const QString& allOrders);
    [[nodiscard]] bool updateInvoiceApproved(qint64 id);
    [[nodiscard]] bool deleteInvoice(qint64 id);

    // ---- Expenses and reminders ----

    static constexpr int kExpensePageSize = 50;
    [[nodiscard]] bool insertExpense(const Expense& expense);
    [[nodiscard]] bool deleteExpenseById(qint64 id);
    // Every expense, "date DESC". Reads the whole table: call it off the UI thread through
    // loadAllExpenses() unless the table is known to be small.
    QList<Expense> getAllExpenses(bool* ok = nullptr);
    // One page of 50 expenses, "date DESC", skipping rows whose date is not three numbers
    // joined by "-"; with both bounds, only dates within them (both included).
    QList<Expense> getAllExpensesPaginated(int offset, std::optional<QDate> startDate = {},
                                           std::optional<QDate> endDate = {}, bool* ok = nullptr);
    // The two reads above on a worker thread with its own read connection.
    QFuture<ReadResult<QList<Expense>>> loadAllExpenses();
    QFuture<ReadResult<QList<Expense>>> loadExpensesPage(int offset,
                                                         std::optional<QDate> startDate = {},
                                                         std::optional<QDate> endDate = {});

    // Stores the reminder (replacing one with the same id); one without id gets the next id,
    // which is returned. -1 when the write failed.
    [[nodiscard]] qint64 addReminder(const Reminder& reminder);
    // Rewrite or remove a stored reminder; false only when the statement failed (a reminder
    // not stored here changes nothing).
    [[nodiscard]] bool updateReminderRow(qint64 id, const QString& title,
                                         const QString& description, const QString& date,
                                         const QString& addedDate);
    [[nodiscard]] bool deleteReminderRow(qint64 id);

    // ---- Products ----

    // The product list's orderings, a closed set: no ordering text reaches a statement.
    enum class ProductOrder {
        IdDesc,
        IdAsc,
        PriceAsc,
        PriceDesc,
        CountAsc,
        CountDesc,
        OffAsc,
        OffDesc,
        NameAsc,
        NameDesc,
    };
    // "id DESC", "price ASC", "name COLLATE NOCASE ASC", ...; an unknown text gives nullopt.
    static std::optional<ProductOrder> productOrderFromText(const QString& text);
    static QString productOrderText(ProductOrder order);

    // Every product (or the first `limit`), in row order. Rows that cannot be read are skipped
    // with a log line, so one bad row never hides the catalogue.
    QList<StoreProducts> getProducts(std::optional<int> limit = std::nullopt);
    QList<StoreProducts> getProductsPaginated(int pageSize, int offset,
                                              ProductOrder orderBy = ProductOrder::IdDesc);
    // Text forms: an ordering outside the closed set is refused (logged, empty list).
    QList<StoreProducts> getProductsPaginated(int pageSize, int offset, const QString& orderBy);
    QList<StoreProducts> getProductsPaginatedByCategory(const QString& category, int pageSize,
                                                        int offset, ProductOrder orderBy);
    // Name search: the text is matched as itself (LIKE wildcards in it are escaped).
    QList<StoreProducts> searchProductsByNamePaginated(const QString& search, int pageSize,
                                                       int offset, ProductOrder orderBy);
    QList<StoreProducts> searchProductsByNamePaginatedByCategory(const QString& search,
                                                                 const QString& category,
                                                                 int pageSize, int offset,
                                                                 ProductOrder orderBy);
    // The page of the product list that follows `after` (the last row loaded, as loaded) in
    // that order; the first page without it. Keyset paging: a page deep in a large catalogue
    // costs what the first one does, and a row changed or deleted meanwhile leaves no gap.
    QList<StoreProducts> getProductsPageAfter(ProductOrder orderBy,
                                              const std::optional<StoreProducts>& after,
                                              int pageSize);
    // The products with these ids, in the order given; ids with no row are left out.
    QList<StoreProducts> getProductsByIds(const QList<qint64>& ids);
    QStringList getDistinctCategories();
    std::optional<StoreProducts> getProductById(qint64 id);
    // Barcode look-up: trimmed; matches exactly or with ASCII case folded.
    std::optional<StoreProducts> getProductByKid(const QString& serial);
    bool productExistsByKId(const QString& serial);
    std::optional<QVariantMap> getProductDetails(qint64 id);
    std::optional<double> getProductCount(qint64 id);
    // Units sold per product over every stored invoice, read from the sold lines (empty when the
    // read failed; the Async form says so).
    QHash<qint64, qint64> getProductsSalesCount();
    QFuture<ReadResult<QHash<qint64, qint64>>> getProductsSalesCountAsync();
    // Units and amount (units × "basePrice") sold per product on invoices dated from `from` to
    // `to` (both included, zero-padded), most units first.
    struct ProductSales {
        qint64 productId = 0;
        double quantity = 0.0;
        double amount = 0.0;
    };
    QList<ProductSales> getProductSalesBetween(const QString& from, const QString& to);
    QFuture<ReadResult<QList<ProductSales>>> getProductSalesBetweenAsync(const QString& from,
                                                                         const QString& to);

    // Every product whose name contains the search text (all when it is blank), most sold first
    // by the real quantities of the sold lines (0.5 kg counts 0.5), then newest first: the
    // best-sellers list. Reads the whole store: use the Async form.
    static ReadResult<QList<qint64>> readBestSellerRanking(QSqlDatabase connection,
                                                           const QString& search);
    QFuture<ReadResult<QList<qint64>>> bestSellerRankingAsync(const QString& search);
    // One page of products by units sold (most first, then newest), among the names containing
    // `search` (all when blank) and within `category` (all when none): read from the per-product
    // sold totals, never from the invoices. Use the Async form on the UI thread.
    static ReadResult<QList<qint64>> readBestSellerPage(QSqlDatabase connection,
                                                        const QString& search,
                                                        const std::optional<QString>& category,
                                                        int limit, int offset);
    QFuture<ReadResult<QList<qint64>>> bestSellerPageAsync(const QString& search,
                                                           const std::optional<QString>& category,
                                                           int limit, int offset);
    // One product's trade for its chart: its sold lines (newest invoice first) and the lines of
    // the product purchases ("main" records) naming it. Dates are the stored Gregorian texts.
    struct ProductTradeLine {
        QString date;
        double count = 0.0;
        double price = 0.0;
    };
    struct ProductTrade {
        QString name;  // empty when the product is not stored
        QList<ProductTradeLine> sales;
        QList<ProductTradeLine> purchases;
        int unreadable = 0;  // purchase records whose lines are not JSON (skipped)
    };
    static ReadResult<ProductTrade> readProductTrade(QSqlDatabase connection, qint64 productId);
    QFuture<ReadResult<ProductTrade>> getProductTradeAsync(qint64 productId);

    // Writes `toMap()`, replacing a row with the same id. True once the row is written.
    [[nodiscard]] bool insertProduct(const StoreProducts& product);
    [[nodiscard]] bool deleteStoreProduct(qint64 id);
    // A product of the server's re-download: the row of `id` gets `columns` (this device's stock
    // counters, final price and description stay); a new row gets them with zero counters and
    // `finalPriceIfNew`. False when a statement failed (see lastError()).
    [[nodiscard]] bool writeDownloadedProduct(qint64 id, const QVariantMap& columns,
                                              qint64 finalPriceIfNew);
    // Empties the picture address; the re-read product, or nullopt when no row has the id.
    // With `onlyAddress` the address is emptied only while it still is that one, so a late
    // answer about an old picture leaves a newer one alone.
    std::optional<StoreProducts> clearImageById(qint64 id, const QString& onlyAddress = {});
    // Single-column setters; amounts given as reals are rounded to whole toman.
    [[nodiscard]] bool updateProductCount(qint64 id, double count);
    [[nodiscard]] bool updateProductSaleCount(qint64 id, double saleCount);
    [[nodiscard]] bool updateProductProductionCount(qint64 id, double productionPrice);
    [[nodiscard]] bool updateProductProductionPrice(qint64 id, qint64 productionPrice);
    [[nodiscard]] bool updatePastProductionPrice(qint64 id, qint64 pastProductionPrice);
    [[nodiscard]] bool updateProductSalePrice(qint64 id, qint64 price);
    // Sets many sale prices (id, price) in one statement; a later pair for the same id wins.
    [[nodiscard]] bool updateProductSalePrices(const QList<std::pair<qint64, qint64>>& prices);
    [[nodiscard]] bool updatePastSalePrice(qint64 id, qint64 pastPrice);
    [[nodiscard]] bool updateProductOff(qint64 id, qint64 off);
    [[nodiscard]] bool updateProductName(qint64 id, const QString& name);
    [[nodiscard]] bool updateProductUnit(qint64 id, const QString& unit);
    [[nodiscard]] bool updateProductCategory(qint64 id, const QString& category);
    [[nodiscard]] bool updateProductExpiredDate(qint64 id, const QString& expired);
    [[nodiscard]] bool updateProductImage(qint64 id, const QString& image);
    [[nodiscard]] bool updateStoreProductSerial(qint64 id, const QString& kID);
    [[nodiscard]] bool updateProductItems(qint64 id, const QString& items);

    // ---- Sale invoices ----

    std::optional<StoreMainInvoice> getStoreMainInvoiceById(qint64 id);
    // Every invoice, largest id first. Heavy on a large store: for reports on a worker.
    QList<StoreMainInvoice> getStoreMainInvoices();
    // Invoices dated from `startDate` to `endDate`, both included (the end comes first). The
    // bounds are zero-padded before they are compared with the stored texts.
    QList<StoreMainInvoice> dateFilterStoreMainInvoices(const QString& endDate,
                                                        const QString& startDate);
    // The same read on a worker connection, for reports over long ranges.
    QFuture<ReadResult<QList<StoreMainInvoice>>> dateFilterStoreMainInvoicesAsync(
        const QString& endDate, const QString& startDate);
    // One page of the same, newest first (date, then id).
    QList<StoreMainInvoice> dateFilterStoreMainInvoicesPaginated(const QString& endDate,
                                                                 const QString& startDate,
                                                                 int pageSize, int offset);
    std::optional<StoreMainInvoice> getInvoiceByPaymentItem(const QString& paymentId);
    // The sales report: one pass over the invoices and expenses of `query` (rows as keys,
    // totals, the recent window of `now`, chart points). Reads the whole range: use the Async
    // form on the UI thread.
    ReadResult<salereport::Pass> readSaleReport(const salereport::Query& query,
                                                const QDateTime& now);
    QFuture<ReadResult<salereport::Pass>> readSaleReportAsync(const salereport::Query& query,
                                                              const QDateTime& now);
    // The invoices and expenses with these ids, in the order of `ids` (missing ones left out).
    QList<StoreMainInvoice> getStoreMainInvoicesByIds(const QList<qint64>& ids);
    QList<Expense> getExpensesByIds(const QList<qint64>& ids);
    int countUnregisteredInvoices();
    QList<StoreMainInvoice> getAllUnregisteredInvoices();
    QList<StoreMainInvoice> getStorePreMainInvoicesPaginated(int pageSize, int offset);
    // The highest sequence number of a device as text; "0" when it has none.
    QString getLatestInvoiceSeqId(const QString& deviceCode);

    // Writes the seventeen values, replacing a row with the same id; the date is zero-padded.
    [[nodiscard]] bool insertStoreMainInvoice(const StoreMainInvoice& invoice);
    [[nodiscard]] bool updateStoreMainInvoiceById(qint64 id, qint64 off, qint64 clubOff,
                                                  const QString& phone, const QString& allOrders,
                                                  qint64 debt, bool hasDebt, double finalPrice,
                                                  double remindPrice, const QString& paymentItems);
    // Sets debt when given, and hasDebt always. These three return the rows changed, -1 when the
    // write failed (0 means no such invoice).
    [[nodiscard]] int updatePartialStoreMainInvoice(qint64 id, std::optional<qint64> debt,
                                                    bool hasDebt);
    [[nodiscard]] int updatePayment(qint64 id, const QString& paymentItems);
    [[nodiscard]] int updateHasDebt(qint64 id);
    // Registers an offline invoice under the server's id; rows changed, 0 when none, -1 when the
    // write failed.
    [[nodiscard]] int updateStoreMainInvoiceByPaymentItems(const QString& paymentId,
                                                           qint64 serverId);
    WriteResult deleteStoreMainInvoiceById(qint64 id);

    // ---- Customers, customer transactions and debts ----

    std::optional<StoreUser> getStoreUserByPhone(const QString& phone);
    std::optional<StoreUser> getStoreUserById(qint64 id);
    // Writes the customer, numbering it (next seqId) when its seqId is 0.
    [[nodiscard]] bool insertStoreUser(const StoreUser& user);
    [[nodiscard]] bool updateStoreUser(qint64 id, const QString& name, const QString& address);
    // Name, phone and address only: number, selection and club credit stay as stored.
    [[nodiscard]] bool updateStoreUserDetails(qint64 id, const QString& name, const QString& phone,
                                              const QString& address);
    // 30 customers per page, largest id first.
    QList<StoreUser> getPagedUsers(int page);
    static QList<StoreUser> parseUsersFromDB(const QList<QVariantMap>& rows);
    // The customer aggregations read many invoices (tens to hundreds of ms on a large store):
    // screens call their Async forms, which read on a worker connection.
    QList<QVariantMap> getNewestBuyers(int limit);
    QFuture<ReadResult<QList<QVariantMap>>> getNewestBuyersAsync(int limit);
    QList<QVariantMap> getUsersByDateRange(const QString& from, const QString& to);
    QFuture<ReadResult<QList<QVariantMap>>> getUsersByDateRangeAsync(const QString& from,
                                                                     const QString& to);
    QList<QVariantMap> getUsersByProductId(qint64 productId, int limit);
    QFuture<ReadResult<QList<QVariantMap>>> getUsersByProductIdAsync(qint64 productId, int limit);
    qint64 getUserLotteryByPhone(const QString& phone);
    // Adds to the club credit of a customer stored here (NothingToChange for any other).
    WriteResult increaseUserLotteryIfPossible(qint64 id, qint64 amount);
    [[nodiscard]] bool insertOrUpdateTransaction(const QVariantMap& transaction);
    QList<QVariantMap> getTransactionsByPhone(const QString& phone);
    QList<QVariantMap> getUsersWithDebt();
    QFuture<ReadResult<QList<QVariantMap>>> getUsersWithDebtAsync();
    // A page of 10 credit invoices of the phone, newest first.
    QList<QVariantMap> getInvoicesWithDebtByPhone(const QString& phone, int offset);
    int countTotalInvoicesWithDebt(const QString& phone);
    // Every credit invoice of the phone in batches of 1000, handed to `onBatch` as they are
    // read; `onBatch` returns false to stop. A failed batch is handed on as one empty list.
    void getAllInvoicesWithDebtByPhone(
        const QString& phone, const std::function<bool(const QList<QVariantMap>&)>& onBatch);
    QList<QVariantMap> getUserDebtInvoices(const QString& phone);
    // The same on a worker connection: the debts screen's payment total and spreading read it.
    QFuture<ReadResult<QList<QVariantMap>>> getUserDebtInvoicesAsync(const QString& phone);
    // Customers whose lower-case name, phone or id holds `text` (as itself, no wildcards), at
    // most `limit`.
    QList<StoreUser> getSuggestionsUsers(const QString& text, int limit);
    // 50 invoices of the (trimmed) phone per page, largest id first.
    QList<StoreMainInvoice> getInvoicesByPhoneWithPaging(const QString& phone, int offset);

    // The customer list: 50 customers per page with the sum of every invoice of their phone,
    // in one of three fixed orders (ties by name, then id, so pages never overlap). The name
    // order reads only the page's sums (indexed, for the UI thread); the purchase orders rank
    // every total and belong on a worker (the Async form).
    enum class CustomerOrder { Alphabet, MostPurchase, LeastPurchase };
    // "most_purchase", "least_purchase"; any other key is the name order.
    static CustomerOrder customerOrderFromKey(const QString& key);
    ReadResult<QList<StoreUser>> readStoreUsersPage(CustomerOrder order, int offset);
    QFuture<ReadResult<QList<StoreUser>>> readStoreUsersPageAsync(CustomerOrder order, int offset);
    // At most 50 customers whose lower-case name, phone or row id is LIKE `pattern` (bound as a
    // value; its "%" and "_" act as wildcards), in the order given. Scans the customers, so on a
    // worker.
    QFuture<ReadResult<QList<StoreUser>>> searchStoreUsersAsync(const QString& pattern,
                                                                CustomerOrder order);
    ReadResult<QList<StoreUser>> searchStoreUsers(const QString& pattern, CustomerOrder order);
    // How many invoices the (trimmed) phone has and their summed final price, over all of them.
    struct PhoneInvoiceTotals {
        qint64 count = 0;
        qint64 sum = 0;
    };
    std::optional<PhoneInvoiceTotals> getPhoneInvoiceTotals(const QString& phone);

    // ---- Purchase invoices, suppliers and supplier orders ----

    [[nodiscard]] bool addStoreCheck(const StoreCheck& check);
    [[nodiscard]] bool updateStoreCheckById(qint64 id, const QString& code, const QString& date,
                                            const QString& description, const QString& factorCode,
                                            qint64 price, qint64 storeProviderId);
    [[nodiscard]] bool updateCheckLogs(qint64 id, const QString& allLogs);
    [[nodiscard]] bool updateCheckIsPassed(qint64 id);
    [[nodiscard]] bool deleteStoreCheck(qint64 id);
    std::optional<StoreCheck> getStoreCheckById(qint64 id);
    QList<StoreCheck> getAllStoreChecks();
    QList<StoreCheck> getAllStoreChecksByProviderId(qint64 providerId);
    // The same reads on a connection of their own, for a worker thread: the supplier chart reads
    // every purchase, a supplier's detail all of its purchases. Not ok when the read failed.
    static ReadResult<QList<StoreCheck>> readStoreChecks(QSqlDatabase connection,
                                                         std::optional<qint64> providerId);
    QFuture<ReadResult<QList<StoreCheck>>> getAllStoreChecksAsync();
    // The purchases registered on `day` ("YYYY-MM-DD") or later, and every one whose registration
    // is written with "/" (such a text does not sort as a date); the caller still checks each date.
    QFuture<ReadResult<QList<StoreCheck>>> getStoreChecksAddedSinceAsync(const QString& day);
    QFuture<ReadResult<QList<StoreCheck>>> getAllStoreChecksByProviderIdAsync(qint64 providerId);
    // Every supplier, or why they could not be read.
    ReadResult<QList<StoreProvider>> readAllStoreProviders();
    [[nodiscard]] bool addStoreProvider(const StoreProvider& provider);
    [[nodiscard]] bool updateStoreProviderName(qint64 id, const QString& name);
    QList<StoreProvider> getAllStoreProviders();
    std::optional<StoreProvider> getStoreProviderById(qint64 id);
    bool doesStoreProviderExistByName(const QString& name);
    [[nodiscard]] bool insertInvoiceModel(const InvoiceModels& order);
    QList<InvoiceModels> getAllInvoiceModels();
    // The same rows with the columns the order lists show (not the payment and cancellation
    // columns), or why they could not be read: the supplier-order screens keep what they showed
    // when the read fails, and show an empty table as such.
    ReadResult<QList<InvoiceModels>> readAllInvoiceModels();
    QFuture<ReadResult<QList<InvoiceModels>>> readAllInvoiceModelsAsync();
    [[nodiscard]] bool updateInvoiceSituation(qint64 id);
    // Rows removed; -1 when the delete failed.
    [[nodiscard]] int deleteInvoiceModel(qint64 id);

    // ---- Raw materials and production formulas ----

    QList<StoreInitProduct> getAllStoreInitProducts();
    // 50 per page, in id order.
    // *ok (when given) is false when the page could not be read.
    QList<StoreInitProduct> getInitProductsPaginated(int offset, bool* ok = nullptr);
    QList<StoreInitProduct> searchInitProductsByNamePaginated(const QString& text, int offset,
                                                              bool* ok = nullptr);
    std::optional<StoreInitProduct> getStoreInitProductById(qint64 id);
    // Inserts the materials whose id is new; existing ones stay as they are. All or nothing.
    [[nodiscard]] bool insertMultipleProductsSafely(const QList<StoreInitProduct>& materials);
    [[nodiscard]] bool updateStoreInitProduct(const StoreInitProduct& material, qint64 id);
    [[nodiscard]] bool updateStoreInitProductCount(qint64 id, double count);
    // A purchase's new stock of a material, with its new buying price when one is given.
    [[nodiscard]] bool updateStoreInitProductStock(qint64 id, double count,
                                                   std::optional<qint64> price);
    // Lowers the stock by `amount`, never below 0; nothing when no row has the id.
    [[nodiscard]] bool decreaseStoreInitProductCount(qint64 id, double amount);
    std::optional<StoreInitProductFormula> getStoreInitProductFormulaByMainProductId(
        qint64 productId);
    bool existsStoreInitProductFormulaByMainProductId(qint64 productId);
    // The formula list: a formula with its row id and its product's name. A page holds the next
    // 50 formulas after the row `afterFormulaId` (0 for the first page) whose product exists, in
    // the order they were stored, optionally only those whose product name contains
    // `nameFilter`; *ok is false when the read failed (an empty page then means nothing).
    struct FormulaListRow {
        qint64 id = 0;
        StoreInitProductFormula formula;
        QString productName;
    };
    QList<FormulaListRow> getFormulaListPage(qint64 afterFormulaId, const QString& nameFilter,
                                             bool* ok = nullptr);
    // Every formula the list shows with an empty search, in the same order (the backup file).
    QList<StoreInitProductFormula> getAllListedFormulas(bool* ok = nullptr);
    // The prices of those raw materials among `ids` that are stored.
    QHash<qint64, qint64> getStoreInitProductPrices(const QList<qint64>& ids, bool* ok = nullptr);
    // 50 formulas per page whose product exists, optionally filtered by the product's name.
    QList<StoreInitProductFormula> getStoreInitProductFormulasPaginated(int offset,
                                                                        const QString& nameFilter);
    // The new row's id, or -1 when the insert failed.
    [[nodiscard]] qint64 insertStoreInitProductFormula(const StoreInitProductFormula& formula);
    [[nodiscard]] bool updateAllInitProductByMainProductId(qint64 productId,
                                                           const QString& allInitProduct);
    // Stores each formula by its product (replacing an existing material list). All or nothing.
    [[nodiscard]] bool insertOrUpdateStoreInitProductFormula(
        const QList<StoreInitProductFormula>& formulas);
    // Stores the formulas of products that have none yet. All or nothing.
    [[nodiscard]] bool insertStoreInitProductFormulaBatch(
        const QList<StoreInitProductFormula>& formulas);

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
    std::optional<bool> readSettingsFlag(const QString& column);
    WriteResult writeSettingsFlag(const QString& column, bool value);
    [[nodiscard]] bool settingsRowExists(bool* ok = nullptr);
    [[nodiscard]] bool makeSettingsRowIfMissing();
    [[nodiscard]] bool addTurnColumns();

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
