/*
 * Reads and writes two tables over one DB connection: StoreInitProducts, with a stock count and
 * price per row, and StoreInitProductFormula, with a material list per main product. Reads turn
 * SQL rows into models through readMaterials and readFormulas. Writes that need several statements
 * run inside _db.transaction, where returning false from the lambda makes the whole unit fail.
 * Production uses two steps: checkMaterialTake compares the wanted amounts with the stored stock
 * and changes nothing, then decreaseStoreInitProductCount takes one material's amount. The class
 * keeps no cache, so each call sees what the database holds at that moment.
 */
#include "db/raw_material_store.h"

#include "db/db.h"

#include "db/db_record_helpers.h"
#include "util/json_number.h"

#include <QDebug>

#include <cmath>

namespace {

constexpr int kMaterialsPageSize = 50;
constexpr int kFormulasPageSize = 50;

// Parses each row with StoreInitProduct::fromMap, which can report an error for that row; `what`
// names the calling method to the shared row reader.
QList<StoreInitProduct> readMaterials(const QList<QVariantMap>& rows, const char* what) {
    return dbrecords::readRows<StoreInitProduct>(
        rows,
        [](const QVariantMap& row, QString* error) {
            return StoreInitProduct::fromMap(row, error);
        },
        what);
}

QList<StoreInitProductFormula> readFormulas(const QList<QVariantMap>& rows, const char* what) {
    return dbrecords::readRows<StoreInitProductFormula>(
        rows,
        [](const QVariantMap& row, QString* error) {
            return StoreInitProductFormula::fromMap(row, error);
        },
        what);
}

}  // namespace

RawMaterialStore::RawMaterialStore(DB& db) : _db(db) {}

QList<StoreInitProduct> RawMaterialStore::getAllStoreInitProducts() {
    return readMaterials(
        _db.selectRows(QStringLiteral("SELECT * FROM StoreInitProducts ORDER BY id")),
        "getAllStoreInitProducts");
}

// Sorting by id, which identifies a row, gives a fixed order, so consecutive offsets neither
// repeat nor skip a row while the table is unchanged.
QList<StoreInitProduct> RawMaterialStore::getInitProductsPaginated(int offset, bool* ok) {
    return readMaterials(
        _db.selectRows(
            QStringLiteral("SELECT * FROM StoreInitProducts ORDER BY id DESC LIMIT ? OFFSET ?"),
            {kMaterialsPageSize, dbrecords::pageOffset(offset)}, ok),
        "getInitProductsPaginated");
}

// The typed text is bound as a parameter and never joined to the SQL. The C++ literal '\\' reaches
// SQLite as one backslash, the escape character that LIKE then honours inside the pattern.
QList<StoreInitProduct> RawMaterialStore::searchInitProductsByNamePaginated(const QString& text,
                                                                            int offset, bool* ok) {
    return readMaterials(
        _db.selectRows(
            QStringLiteral("SELECT * FROM StoreInitProducts WHERE name LIKE ? ESCAPE '\\' "
                           "ORDER BY id DESC LIMIT ? OFFSET ?"),
            {dbrecords::containsPattern(text), kMaterialsPageSize, dbrecords::pageOffset(offset)},
            ok),
        "searchInitProductsByNamePaginated");
}

std::optional<StoreInitProduct> RawMaterialStore::getStoreInitProductById(qint64 id) {
    const auto materials = readMaterials(
        _db.selectRows(QStringLiteral("SELECT * FROM StoreInitProducts WHERE id = ? LIMIT 1"),
                       {id}),
        "getStoreInitProductById");
    if (materials.isEmpty()) {
        return std::nullopt;
    }
    return materials.first();
}

// Rows go in one by one under Conflict::Ignore, so a material whose id is already stored leaves
// that row, with its present count and price, as it was. An empty list succeeds without an insert.
bool RawMaterialStore::insertMultipleProductsSafely(const QList<StoreInitProduct>& materials) {
    return _db.transaction([&]() {
        for (const StoreInitProduct& material : materials) {
            QVariantMap row = material.toMap();
            // toMap also yields inFormulaCount; it is taken out so that the insert does not name
            // it as a column.
            row.remove(QStringLiteral("inFormulaCount"));
            // An ignored duplicate is no error. Only a failed statement ends the loop, and it
            // undoes the inserts made before it.
            if (!_db.insertMap(QStringLiteral("StoreInitProducts"), row, DB::Conflict::Ignore).ok) {
                return false;
            }
        }
        return true;
    });
}

// The row is chosen by the `id` argument, not by the id inside `material`, and only these four
// columns change.
bool RawMaterialStore::updateStoreInitProduct(const StoreInitProduct& material, qint64 id) {
    return _db.exec(
        QStringLiteral(
            "UPDATE StoreInitProducts SET name = ?, unit = ?, price = ?, count = ? WHERE id = ?"),
        {material.name, material.unit, material.price, material.count, id});
}

bool RawMaterialStore::updateStoreInitProductCount(qint64 id, double count) {
    return _db.exec(QStringLiteral("UPDATE StoreInitProducts SET count = ? WHERE id = ?"),
                    {count, id});
}

bool RawMaterialStore::updateStoreInitProductStock(qint64 id, double count,
                                                   std::optional<qint64> price) {
    // The test is for presence, not for value: a given price of 0 is written, while no price
    // leaves the stored one alone.
    if (!price) {
        return updateStoreInitProductCount(id, count);
    }
    return _db.exec(
        QStringLiteral("UPDATE StoreInitProducts SET count = ?, price = ? WHERE id = ?"),
        {count, *price, id});
}

// Reads every material's count afresh and compares each use with it, writing nothing. An empty
// list gives read = true and no shortId, so it fits.
RawMaterialStore::MaterialTake RawMaterialStore::checkMaterialTake(const QList<MaterialUse>& uses) {
    MaterialTake take;
    take.read = true;
    for (const MaterialUse& use : uses) {
        bool read = false;
        // `read` tells a failed query from a missing row. Without it a database error would look
        // like a material that is no longer stored.
        const auto row = _db.selectFirst(
            QStringLiteral("SELECT count FROM StoreInitProducts WHERE id = ? LIMIT 1"), {use.id},
            &read);
        // One failed read voids the whole answer: shortId found so far is cleared so that the
        // caller does not blame a material for a database error. fits() is false because read is
        // false, even though `stock` may hold earlier entries.
        if (!read) {
            take.read = false;
            take.shortId.reset();
            return take;
        }
        // A missing row or a count that is not a number is taken as 0.
        const double stock = row ? jsonnum::realOr(row->value(QStringLiteral("count")), 0.0) : 0.0;
        // Only stored materials get an entry, so an id absent from `stock` means there is no such
        // row, while an entry of 0 means the material has run out.
        if (row) {
            take.stock.insert(use.id, stock);
        }
        // A hair of rounding (0.1 + 0.2 kg) is no shortage.
        if (!row || !std::isfinite(use.amount) || use.amount > stock + 1e-9) {
            // With a stock of 0.3, a use of 0.1 + 0.2 is over by about 5.6e-17, far below the 1e-9
            // allowed, and does not get here; a use of 0.31 does. NaN needs the isfinite test
            // because a comparison with NaN is false and would let it pass. The loop goes on after
            // a misfit so that `stock` is filled for the remaining uses, and a later misfit
            // replaces this id.
            take.shortId = use.id;
        }
    }
    return take;
}

// The read and the write share one transaction because the new count is worked out from the old
// one; a change between the two would otherwise be overwritten.
bool RawMaterialStore::decreaseStoreInitProductCount(qint64 id, double amount) {
    return _db.transaction([&]() {
        const auto row = _db.selectFirst(
            QStringLiteral("SELECT count FROM StoreInitProducts WHERE id = ? LIMIT 1"), {id});
        // A material that is gone counts as done, so its absence does not make the caller's work
        // fail.
        if (!row) {
            return true;
        }
        const double stock = jsonnum::realOr(row->value(QStringLiteral("count")), 0.0);
        // A stock of 5 less 2 leaves 3; a stock of 5 less 7 gives -2, which is raised to 0.
        const double left = std::max(stock - amount, 0.0);
        return _db.exec(QStringLiteral("UPDATE StoreInitProducts SET count = ? WHERE id = ?"),
                        {left, id});
    });
}

// Both a failed read and a product without a formula give nullopt; the failed read is written to
// the log with the database's error.
std::optional<StoreInitProductFormula> RawMaterialStore::getStoreInitProductFormulaByMainProductId(
    qint64 productId) {
    bool ok = false;
    const auto rows = _db.selectRows(
        QStringLiteral("SELECT * FROM StoreInitProductFormula WHERE mainProductId = ? LIMIT 1"),
        {productId}, &ok);
    if (!ok) {
        qWarning().noquote() << "Error retrieving record by mainProductId: " + _db.lastError();
        return std::nullopt;
    }
    const auto formulas = readFormulas(rows, "getStoreInitProductFormulaByMainProductId");
    if (formulas.isEmpty()) {
        return std::nullopt;
    }
    return formulas.first();
}

// Fetches just the id, since only the presence of a row matters. A failed read is logged and
// answered with false.
bool RawMaterialStore::existsStoreInitProductFormulaByMainProductId(qint64 productId) {
    bool ok = false;
    const auto row = _db.selectFirst(
        QStringLiteral("SELECT id FROM StoreInitProductFormula WHERE mainProductId = ? LIMIT 1"),
        {productId}, &ok);
    if (!ok) {
        qWarning().noquote() << "Error checking existence by mainProductId: " + _db.lastError();
        return false;
    }
    return row.has_value();
}

QList<StoreInitProductFormula> RawMaterialStore::getStoreInitProductFormulasPaginated(
    int offset, const QString& nameFilter) {
    // The inner join leaves out formulas whose product no longer exists. Only sif.* is selected:
    // the products' own id would otherwise share a key with the formula's id in the row map.
    const QString base = QStringLiteral(
        "SELECT sif.* FROM StoreInitProductFormula sif "
        "INNER JOIN StoreProducts sp ON sif.mainProductId = sp.id ");
    if (nameFilter.isEmpty()) {
        return readFormulas(
            _db.selectRows(base + QStringLiteral("ORDER BY sif.id LIMIT ? OFFSET ?"),
                           {kFormulasPageSize, dbrecords::pageOffset(offset)}),
            "getStoreInitProductFormulasPaginated");
    }
    return readFormulas(
        _db.selectRows(base + QStringLiteral("WHERE sp.name LIKE ? ESCAPE '\\' ORDER BY sif.id "
                                             "LIMIT ? OFFSET ?"),
                       {dbrecords::containsPattern(nameFilter), kFormulasPageSize,
                        dbrecords::pageOffset(offset)}),
        "getStoreInitProductFormulasPaginated");
}

// Conflict::Replace lets the new row take the place of one it collides with. The result is also -1
// when the insert worked but gave no usable integer id.
qint64 RawMaterialStore::insertStoreInitProductFormula(const StoreInitProductFormula& formula) {
    const SqlResult result = _db.insertMap(QStringLiteral("StoreInitProductFormula"),
                                           formula.toMap(), DB::Conflict::Replace);
    if (!result.ok) {
        return -1;
    }
    return jsonnum::intOr(result.lastInsertId, -1);
}

bool RawMaterialStore::updateAllInitProductByMainProductId(qint64 productId,
                                                           const QString& allInitProduct) {
    return _db.exec(
        QStringLiteral(
            "UPDATE StoreInitProductFormula SET allInitProduct = ? WHERE mainProductId = ?"),
        {allInitProduct, productId});
}

namespace {

// Stores formulas by product in one all-or-nothing unit; `replaceExisting` decides whether a
// product that has a formula gets the new material list or keeps its own.
bool storeFormulas(DB& db, const QList<StoreInitProductFormula>& formulas, bool replaceExisting) {
    // For a list with products 7 and 8 where only 7 has a formula, replaceExisting = true updates
    // 7 and inserts 8, while false skips 7 and inserts 8.
    const bool ok = db.transaction([&]() {
        for (const StoreInitProductFormula& formula : formulas) {
            // Asked anew for each formula, inside the transaction, so it also sees rows this loop
            // has just written. If a product appears twice in the list, the last entry wins when
            // replacing and the first one wins otherwise.
            const bool exists =
                db.selectFirst(QStringLiteral("SELECT id FROM StoreInitProductFormula WHERE "
                                              "mainProductId = ? LIMIT 1"),
                               {formula.mainProductId})
                    .has_value();
            if (exists && !replaceExisting) {
                continue;
            }
            // An update changes only the material list, so the existing row keeps its id and its
            // place in lists sorted by id. A product without a formula gets the whole map as a new
            // row.
            const bool written =
                exists ? db.exec(QStringLiteral("UPDATE StoreInitProductFormula SET allInitProduct "
                                                "= ? WHERE mainProductId = ?"),
                                 {formula.allInitProduct, formula.mainProductId})
                       : db.insertMap(QStringLiteral("StoreInitProductFormula"), formula.toMap(),
                                      DB::Conflict::Replace)
                             .ok;
            // Leaving with false gives up the formulas already written in this run as well.
            if (!written) {
                return false;
            }
        }
        return true;
    });
    if (!ok) {
        qWarning().noquote() << "Database Error: " + db.lastError();
    }
    return ok;
}

}  // namespace

bool RawMaterialStore::insertOrUpdateStoreInitProductFormula(
    const QList<StoreInitProductFormula>& formulas) {
    return storeFormulas(_db, formulas, true);
}

bool RawMaterialStore::insertStoreInitProductFormulaBatch(
    const QList<StoreInitProductFormula>& formulas) {
    return storeFormulas(_db, formulas, false);
}
