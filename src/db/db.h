#pragma once

#include <QFuture>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

#include "models/invoice_models.h"
#include "models/store_check.h"
#include "models/store_init_product.h"
#include "models/store_init_product_formula.h"
#include "models/store_main_invoice.h"
#include "models/store_products.h"
#include "models/store_provider.h"
#include "models/store_user.h"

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
    QStringList getDistinctCategories();
    std::optional<StoreProducts> getProductById(qint64 id);
    // Barcode look-up: trimmed; matches exactly or with ASCII case folded.
    std::optional<StoreProducts> getProductByKid(const QString& serial);
    bool productExistsByKId(const QString& serial);
    std::optional<QVariantMap> getProductDetails(qint64 id);
    std::optional<double> getProductCount(qint64 id);
    // Units sold per product over every stored invoice. Heavy (reads every invoice): run it off
    // the UI thread, through getProductsSalesCountAsync or on a worker connection.
    QHash<qint64, qint64> getProductsSalesCount();
    static QHash<qint64, qint64> productsSalesCount(QSqlDatabase connection);
    // Runs on a worker thread with its own read connection; the future's result is the map.
    QFuture<QHash<qint64, qint64>> getProductsSalesCountAsync();

    // Writes `toMap()`, replacing a row with the same id. True once the row is written.
    bool insertProduct(const StoreProducts& product);
    bool deleteStoreProduct(qint64 id);
    // Empties the picture address; the re-read product, or nullopt when no row has the id.
    std::optional<StoreProducts> clearImageById(qint64 id);
    // Single-column setters; amounts given as reals are rounded to whole toman.
    bool updateProductCount(qint64 id, double count);
    bool updateProductSaleCount(qint64 id, double saleCount);
    bool updateProductProductionCount(qint64 id, double productionPrice);
    bool updateProductProductionPrice(qint64 id, qint64 productionPrice);
    bool updatePastProductionPrice(qint64 id, qint64 pastProductionPrice);
    bool updateProductSalePrice(qint64 id, qint64 price);
    bool updatePastSalePrice(qint64 id, qint64 pastPrice);
    bool updateProductOff(qint64 id, qint64 off);
    bool updateProductName(qint64 id, const QString& name);
    bool updateProductUnit(qint64 id, const QString& unit);
    bool updateProductCategory(qint64 id, const QString& category);
    bool updateProductExpiredDate(qint64 id, const QString& expired);
    bool updateProductImage(qint64 id, const QString& image);
    bool updateStoreProductSerial(qint64 id, const QString& kID);
    bool updateProductItems(qint64 id, const QString& items);

    // The extra indexes the record queries need at store scale (made on every open).
    bool createRecordIndexes();

    // ---- Sale invoices ----

    std::optional<StoreMainInvoice> getStoreMainInvoiceById(qint64 id);
    // Every invoice, largest id first. Heavy on a large store: for reports on a worker.
    QList<StoreMainInvoice> getStoreMainInvoices();
    // Invoices dated from `startDate` to `endDate`, both included (the end comes first). The
    // bounds are zero-padded before they are compared with the stored texts.
    QList<StoreMainInvoice> dateFilterStoreMainInvoices(const QString& endDate,
                                                        const QString& startDate);
    // One page of the same, newest first (date, then id).
    QList<StoreMainInvoice> dateFilterStoreMainInvoicesPaginated(const QString& endDate,
                                                                 const QString& startDate,
                                                                 int pageSize, int offset);
    std::optional<StoreMainInvoice> getInvoiceByPaymentItem(const QString& paymentId);
    int countUnregisteredInvoices();
    QList<StoreMainInvoice> getAllUnregisteredInvoices();
    QList<StoreMainInvoice> getStorePreMainInvoicesPaginated(int pageSize, int offset);
    // The highest sequence number of a device as text; "0" when it has none.
    QString getLatestInvoiceSeqId(const QString& deviceCode);

    // Writes the seventeen values, replacing a row with the same id; the date is zero-padded.
    bool insertStoreMainInvoice(const StoreMainInvoice& invoice);
    bool updateStoreMainInvoiceById(qint64 id, qint64 off, qint64 clubOff, const QString& phone,
                                    const QString& allOrders, qint64 debt, bool hasDebt,
                                    double finalPrice, double remindPrice,
                                    const QString& paymentItems);
    // Sets debt when given, and hasDebt always; rows changed, 0 on failure.
    int updatePartialStoreMainInvoice(qint64 id, std::optional<qint64> debt, bool hasDebt);
    int updatePayment(qint64 id, const QString& paymentItems);
    int updateHasDebt(qint64 id);
    // Registers an offline invoice under the server's id; rows changed, 0 when none.
    int updateStoreMainInvoiceByPaymentItems(const QString& paymentId, qint64 serverId);
    bool deleteStoreMainInvoiceById(qint64 id);

    // ---- Customers, customer transactions and debts ----

    std::optional<StoreUser> getStoreUserByPhone(const QString& phone);
    std::optional<StoreUser> getStoreUserById(qint64 id);
    // Writes the customer, numbering it (next seqId) when its seqId is 0.
    bool insertStoreUser(const StoreUser& user);
    bool updateStoreUser(qint64 id, const QString& name, const QString& address);
    // 30 customers per page, largest id first.
    QList<StoreUser> getPagedUsers(int page);
    static QList<StoreUser> parseUsersFromDB(const QList<QVariantMap>& rows);
    QList<QVariantMap> getNewestBuyers(int limit);
    QList<QVariantMap> getUsersByDateRange(const QString& from, const QString& to);
    QList<QVariantMap> getUsersByProductId(qint64 productId, int limit);
    qint64 getUserLotteryByPhone(const QString& phone);
    bool increaseUserLotteryIfPossible(qint64 id, qint64 amount);
    bool insertOrUpdateTransaction(const QVariantMap& transaction);
    QList<QVariantMap> getTransactionsByPhone(const QString& phone);
    QList<QVariantMap> getUsersWithDebt();
    // A page of 10 credit invoices of the phone, newest first.
    QList<QVariantMap> getInvoicesWithDebtByPhone(const QString& phone, int offset);
    int countTotalInvoicesWithDebt(const QString& phone);
    // Every credit invoice of the phone in batches of 1000, handed to `onBatch` as they are
    // read; `onBatch` returns false to stop. A failed batch is handed on as one empty list.
    void getAllInvoicesWithDebtByPhone(const QString& phone,
                                       const std::function<bool(const QList<QVariantMap>&)>& onBatch);
    QList<QVariantMap> getUserDebtInvoices(const QString& phone);
    // 50 invoices of the (trimmed) phone per page, largest id first.
    QList<StoreMainInvoice> getInvoicesByPhoneWithPaging(const QString& phone, int offset);

    // ---- Purchase invoices, suppliers and supplier orders ----

    bool addStoreCheck(const StoreCheck& check);
    bool updateStoreCheckById(qint64 id, const QString& code, const QString& date,
                              const QString& description, const QString& factorCode,
                              qint64 price, qint64 storeProviderId);
    bool updateCheckLogs(qint64 id, const QString& allLogs);
    bool updateCheckIsPassed(qint64 id);
    bool deleteStoreCheck(qint64 id);
    std::optional<StoreCheck> getStoreCheckById(qint64 id);
    QList<StoreCheck> getAllStoreChecks();
    QList<StoreCheck> getAllStoreChecksByProviderId(qint64 providerId);
    bool addStoreProvider(const StoreProvider& provider);
    bool updateStoreProviderName(qint64 id, const QString& name);
    QList<StoreProvider> getAllStoreProviders();
    std::optional<StoreProvider> getStoreProviderById(qint64 id);
    bool doesStoreProviderExistByName(const QString& name);
    bool insertInvoiceModel(const InvoiceModels& order);
    QList<InvoiceModels> getAllInvoiceModels();
    bool updateInvoiceSituation(qint64 id);
    int deleteInvoiceModel(qint64 id);

    // ---- Raw materials and production formulas ----

    QList<StoreInitProduct> getAllStoreInitProducts();
    // 50 per page, in id order.
    QList<StoreInitProduct> getInitProductsPaginated(int offset);
    QList<StoreInitProduct> searchInitProductsByNamePaginated(const QString& text, int offset);
    std::optional<StoreInitProduct> getStoreInitProductById(qint64 id);
    // Inserts the materials whose id is new; existing ones stay as they are. All or nothing.
    bool insertMultipleProductsSafely(const QList<StoreInitProduct>& materials);
    bool updateStoreInitProduct(const StoreInitProduct& material, qint64 id);
    bool updateStoreInitProductCount(qint64 id, double count);
    // Lowers the stock by `amount`, never below 0; nothing when no row has the id.
    bool decreaseStoreInitProductCount(qint64 id, double amount);
    std::optional<StoreInitProductFormula> getStoreInitProductFormulaByMainProductId(
        qint64 productId);
    bool existsStoreInitProductFormulaByMainProductId(qint64 productId);
    // 50 formulas per page whose product exists, optionally filtered by the product's name.
    QList<StoreInitProductFormula> getStoreInitProductFormulasPaginated(int offset,
                                                                        const QString& nameFilter);
    // The new row's id, or -1 when the insert failed.
    qint64 insertStoreInitProductFormula(const StoreInitProductFormula& formula);
    bool updateAllInitProductByMainProductId(qint64 productId, const QString& allInitProduct);
    // Stores each formula by its product (replacing an existing material list). All or nothing.
    bool insertOrUpdateStoreInitProductFormula(const QList<StoreInitProductFormula>& formulas);
    // Stores the formulas of products that have none yet. All or nothing.
    bool insertStoreInitProductFormulaBatch(const QList<StoreInitProductFormula>& formulas);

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
