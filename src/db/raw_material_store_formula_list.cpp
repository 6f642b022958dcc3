/*
 * Serves the formula list page by page, the same list in full, and the prices of chosen raw
 * materials. Both list reads build on one joined SELECT and sort by formula id, so they agree on
 * which formulas exist and in what order. A page continues after the last row id seen instead of
 * counting an offset, so rows deleted from earlier pages do not shift the next one. A name filter
 * is answered through the product name index when that yields a list of ids, and otherwise by a
 * LIKE scan.
 */
#include "db/raw_material_store.h"

#include "db/db.h"
#include "db/product_store.h"

#include "db/db_record_helpers.h"
#include "db/product_name_index.h"
#include "db/id_lists.h"
#include "util/json_number.h"

namespace {

constexpr int kFormulaListPageSize = 50;
// A name matched by at most this many products is searched from their ids (a few index probes);
// a commoner one by the scan in row order, which meets its page early.
constexpr int kIndexedProducts = 2000;

// The product's name gets the alias productName, the key the page reader looks up. The trailing
// space lets a WHERE or ORDER BY clause be appended directly.
const QString kListedFormulas = QStringLiteral(
    "SELECT sif.id, sif.mainProductId, sif.allInitProduct, sp.name AS productName "
    "FROM StoreInitProductFormula sif INNER JOIN StoreProducts sp ON sif.mainProductId = sp.id ");

// A row that cannot be parsed is logged and returned as nullopt, so one bad row does not cost the
// caller the rest.
std::optional<StoreInitProductFormula> readFormula(const QVariantMap& row) {
    QString error;
    auto formula = StoreInitProductFormula::fromMap(row, &error);
    if (!formula) {
        qWarning().noquote() << "⚠️ skipped an unreadable formula row:" << error;
    }
    return formula;
}

}  // namespace

// With formulas 3, 8 and 12 stored, afterFormulaId = 3 gives 8 and 12. Whichever query runs, it
// keeps the same id bound, order and limit, so the caller can page on without knowing which one
// answered.
QList<RawMaterialStore::FormulaListRow> RawMaterialStore::getFormulaListPage(
    qint64 afterFormulaId, const QString& nameFilter, bool* ok) {
    bool read = false;
    QList<QVariantMap> rows;
    std::optional<QList<qint64>> productIds;
    if (!nameFilter.isEmpty()) {
        productIds = ProductNameIndex::instance().searchPage(
            _db.database(), nameFilter, std::nullopt, ProductStore::ProductOrder::IdAsc,
            kIndexedProducts, 0, kIndexedProducts);
    }
    if (nameFilter.isEmpty()) {
        rows = _db.selectRows(
            kListedFormulas + QStringLiteral("WHERE sif.id > ? ORDER BY sif.id LIMIT ?"),
            {afterFormulaId, kFormulaListPageSize}, &read);
    } else if (productIds) {
        // An empty id list is a valid answer, that no product matches, and no query runs for it.
        // `read` must be set here or the empty page would be reported as a failed read.
        read = true;
        if (!productIds->isEmpty()) {
            rows = _db.selectRows(
                kListedFormulas + QStringLiteral("WHERE sif.mainProductId IN (SELECT value FROM "
                                                 "json_each(?)) AND sif.id > ? ORDER BY sif.id "
                                                 "LIMIT ?"),
                {dbrecords::idsAsJson(*productIds), afterFormulaId, kFormulaListPageSize}, &read);
        }
    } else {
        rows = _db.selectRows(
            kListedFormulas + QStringLiteral("WHERE sp.name LIKE ? ESCAPE '\\' AND "
                                             "sif.id > ? ORDER BY sif.id LIMIT ?"),
            {dbrecords::containsPattern(nameFilter), afterFormulaId, kFormulaListPageSize}, &read);
    }
    if (ok) {
        *ok = read;
    }
    QList<FormulaListRow> page;
    page.reserve(rows.size());
    for (const QVariantMap& row : rows) {
        // Skipped rows are not made up for, so a page may hold fewer than 50 formulas although
        // more follow.
        if (auto formula = readFormula(row)) {
            page.append({jsonnum::intOr(row.value(QStringLiteral("id"))), std::move(*formula),
                         row.value(QStringLiteral("productName")).toString()});
        }
    }
    return page;
}

QList<StoreInitProductFormula> RawMaterialStore::getAllListedFormulas(bool* ok) {
    const QList<QVariantMap> rows =
        _db.selectRows(kListedFormulas + QStringLiteral("ORDER BY sif.id"), {}, ok);
    QList<StoreInitProductFormula> formulas;
    formulas.reserve(rows.size());
    for (const QVariantMap& row : rows) {
        if (auto formula = readFormula(row)) {
            formulas.append(std::move(*formula));
        }
    }
    return formulas;
}

// The ids travel as one JSON parameter, so the statement stays the same for any number of them.
// Ids without a row are missing from the hash, and a repeated id gives one entry.
QHash<qint64, qint64> RawMaterialStore::getStoreInitProductPrices(const QList<qint64>& ids,
                                                                  bool* ok) {
    QHash<qint64, qint64> prices;
    // Nothing to look up counts as a successful read.
    if (ids.isEmpty()) {
        if (ok) {
            *ok = true;
        }
        return prices;
    }
    const auto rows =
        _db.selectRows(QStringLiteral("SELECT id, price FROM StoreInitProducts WHERE id "
                                      "IN (SELECT value FROM json_each(?))"),
                       {dbrecords::idsAsJson(ids)}, ok);
    for (const QVariantMap& row : rows) {
        prices.insert(jsonnum::intOr(row.value(QStringLiteral("id"))),
                      jsonnum::intOr(row.value(QStringLiteral("price"))));
    }
    return prices;
}
