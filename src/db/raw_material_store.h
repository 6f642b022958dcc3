#pragma once

#include "models/store_init_product.h"
#include "models/store_init_product_formula.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

class DB;

// The raw materials and the production formulas.
// Made where needed over the one connection: RawMaterialStore(DB::instance()).<read or write>.
class RawMaterialStore {
public:
    explicit RawMaterialStore(DB& db);

    QList<StoreInitProduct> getAllStoreInitProducts();
    // 50 per page, newest first (a material just added heads the warehouse list).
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
    // The one bound on taking raw materials, read when the person acts: each use (a material
    // and the amount a production takes of it) fits while it is no more than the material's
    // stock stored now. A material no longer stored has none. `stock` holds each stored count
    // read, for the form to show; `shortId` the last use that does not fit.
    struct MaterialUse {
        qint64 id = 0;
        double amount = 0.0;
    };
    struct MaterialTake {
        bool read = false;  // false: a stock could not be read, so nothing may be taken
        QHash<qint64, double> stock;
        std::optional<qint64> shortId;
        bool fits() const { return read && !shortId; }
    };
    MaterialTake checkMaterialTake(const QList<MaterialUse>& uses);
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
    DB& _db;
};
