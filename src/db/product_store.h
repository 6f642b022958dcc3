#pragma once

#include "db/read_result.h"
#include "models/store_products.h"

#include <QFuture>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>
#include <utility>

class DB;

// The products: pages, look-ups, best sellers, a product's trade, and the writes.
// Made where needed over the one connection: ProductStore(DB::instance()).<read or write>.
class ProductStore {
public:
    explicit ProductStore(DB& db);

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
    // Nothing when no such product, and nothing with *ok false when the read failed.
    std::optional<StoreProducts> getProductById(qint64 id, bool* ok = nullptr);
    // Barcode look-up: trimmed; matches exactly or with ASCII case folded.
    std::optional<StoreProducts> getProductByKid(const QString& serial);
    bool productExistsByKId(const QString& serial);
    std::optional<QVariantMap> getProductDetails(qint64 id);
    // Nothing when no such product, and nothing with *ok false when the read failed.
    std::optional<double> getProductCount(qint64 id, bool* ok = nullptr);

    // The one bound on taking from a product's stock, read when the person acts (and inside
    // the transaction of a write the device makes itself): `amount` fits while it is no more
    // than the stock stored now plus what the action already holds of it (`held`: what a table
    // order reserved, what a sale being edited took). A product no longer stored has no stock.
    struct StockTake {
        bool read = false;   // false: the stock could not be read, so nothing may be taken
        bool found = false;  // the product is stored
        double stock = 0.0;  // the stock stored now
        double bound = 0.0;  // stock + held: the most the action may take
        bool fits = false;   // read, found and amount <= bound
    };
    StockTake checkStockTake(qint64 id, double amount, double held = 0.0);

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

private:
    DB& _db;
};
