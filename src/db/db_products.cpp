/*
 * Reads, searches, pages and updates the products of the store. List orders come from a fixed
 * table, which turns a caller's text into a ProductOrder and that into an ORDER BY clause; the
 * clause always ends on the id, which both offset paging and getProductsPageAfter rely on. Name
 * searches first ask the in-memory ProductNameIndex for a page of ids and fall back to a LIKE
 * query when it gives no answer. Rows pass through readProducts to become objects, and most
 * single-column updates go through setProductColumn.
 */
#include "db/db.h"

#include "db/db_record_helpers.h"
#include "db/product_name_index.h"
#include "models/record_fields.h"
#include "models/store_main_invoice.h"
#include "util/json_number.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

#include <array>
#include <utility>

namespace {

// Text and clause are kept apart because callers name an order without its id tie-break. A new
// order needs an entry here and a matching case in keyOf.
struct OrderingEntry {
    DB::ProductOrder order;
    const char* text;    // the ordering as callers name it
    const char* clause;  // the ORDER BY clause; the id tie-break keeps pages stable
};

// The one table of orderings: the only ORDER BY texts product lists ever use.
constexpr std::array<OrderingEntry, 10> kOrderings{{
    {DB::ProductOrder::IdDesc, "id DESC", "id DESC"},
    {DB::ProductOrder::IdAsc, "id ASC", "id ASC"},
    {DB::ProductOrder::PriceAsc, "price ASC", "price ASC, id ASC"},
    {DB::ProductOrder::PriceDesc, "price DESC", "price DESC, id DESC"},
    {DB::ProductOrder::CountAsc, "count ASC", "count ASC, id ASC"},
    {DB::ProductOrder::CountDesc, "count DESC", "count DESC, id DESC"},
    {DB::ProductOrder::OffAsc, "off ASC", "off ASC, id ASC"},
    {DB::ProductOrder::OffDesc, "off DESC", "off DESC, id DESC"},
    {DB::ProductOrder::NameAsc, "name COLLATE NOCASE ASC", "name COLLATE NOCASE ASC, id ASC"},
    {DB::ProductOrder::NameDesc, "name COLLATE NOCASE DESC", "name COLLATE NOCASE DESC, id DESC"},
}};

// The result is pasted into SQL, since an ORDER BY cannot be bound as a value; it must therefore
// come from the table and not from caller text.
QString orderClause(DB::ProductOrder order) {
    for (const auto& entry : kOrderings) {
        if (entry.order == order) {
            return QLatin1String(entry.clause);
        }
    }
    // An order without an entry falls back to newest id first, the same fallback keyOf uses.
    return QStringLiteral("id DESC");
}

// Shared conversion for the product reads; what names the method for which the rows were read.
QList<StoreProducts> readProducts(const QList<QVariantMap>& rows, const char* what) {
    return dbrecords::readRows<StoreProducts>(
        rows,
        [](const QVariantMap& row, QString* error) { return StoreProducts::fromMap(row, error); },
        what);
}

}  // namespace

// Outer spaces, repeated spaces and letter case do not matter: "  PRICE   asc " is reduced to
// "PRICE asc" and matches "price ASC". A column without a direction, such as "price", matches
// nothing.
std::optional<DB::ProductOrder> DB::productOrderFromText(const QString& text) {
    const QString wanted = text.simplified();
    for (const auto& entry : kOrderings) {
        if (wanted.compare(QLatin1String(entry.text), Qt::CaseInsensitive) == 0) {
            return entry.order;
        }
    }
    return std::nullopt;
}

// The reverse of productOrderFromText: the text returned for a listed order is read back as that
// same order.
QString DB::productOrderText(ProductOrder order) {
    for (const auto& entry : kOrderings) {
        if (entry.order == order) {
            return QLatin1String(entry.text);
        }
    }
    return QStringLiteral("id DESC");
}

// Without a limit the whole table is read. There is no ORDER BY, so a limit picks some products,
// not the first ones of a particular order.
QList<StoreProducts> DB::getProducts(std::optional<int> limit) {
    if (limit) {
        return readProducts(selectRows(QStringLiteral("SELECT * FROM StoreProducts LIMIT ?"),
                                       {dbrecords::pageSize(*limit)}),
                            "getProducts");
    }
    return readProducts(selectRows(QStringLiteral("SELECT * FROM StoreProducts")), "getProducts");
}

// Offset paging: with 20 to a page, offset 40 gives the third page. The offset is counted afresh
// on each call, so products added or removed ahead of it shift the later pages;
// getProductsPageAfter does not depend on such a count.
QList<StoreProducts> DB::getProductsPaginated(int pageSize, int offset, ProductOrder orderBy) {
    bool ok = false;
    const auto rows =
        selectRows(QStringLiteral("SELECT * FROM StoreProducts ORDER BY %1 LIMIT ? OFFSET ?")
                       .arg(orderClause(orderBy)),
                   {dbrecords::pageSize(pageSize), dbrecords::pageOffset(offset)}, &ok);
    if (!ok) {
        qWarning().noquote() << "❌ خطا در getProductsPaginated: " + lastError();
    }
    return readProducts(rows, "getProductsPaginated");
}

// An unknown ordering gives an empty list instead of a default order, so no page appears in an
// order nobody asked for.
QList<StoreProducts> DB::getProductsPaginated(int pageSize, int offset, const QString& orderBy) {
    const auto order = productOrderFromText(orderBy);
    if (!order) {
        qWarning().noquote() << "❌ خطا در getProductsPaginated: unknown ordering";
        return {};
    }
    return getProductsPaginated(pageSize, offset, *order);
}

// The category must match as a whole; it is bound as a value, and only the ORDER BY text is pasted
// in.
QList<StoreProducts> DB::getProductsPaginatedByCategory(const QString& category, int pageSize,
                                                        int offset, ProductOrder orderBy) {
    bool ok = false;
    const auto rows = selectRows(
        QStringLiteral(
            "SELECT * FROM StoreProducts WHERE category = ? ORDER BY %1 LIMIT ? OFFSET ?")
            .arg(orderClause(orderBy)),
        {category, dbrecords::pageSize(pageSize), dbrecords::pageOffset(offset)}, &ok);
    if (!ok) {
        qWarning().noquote() << "❌ خطا در getProductsPaginatedByCategory: " + lastError();
    }
    return readProducts(rows, "getProductsPaginatedByCategory");
}

namespace {

// Above this many matches the SQL scan meets its first page early in every ordering.
constexpr int kIndexedSearchLimit = 20000;

// Ids as one JSON text, bound as a single value and read back with json_each.
QString idsAsJson(const QList<qint64>& ids) {
    // Ids 7 and 12 give "[7,12]" and an empty list gives "[]". As a single bound value, the list
    // keeps the statement text the same for any length and does not run into the limit on bound
    // values.
    QString json = QStringLiteral("[");
    for (int i = 0; i < ids.size(); ++i) {
        if (i) {
            json += QLatin1Char(',');
        }
        json += QString::number(ids[i]);
    }
    return json + QLatin1Char(']');
}

}  // namespace

// Name search, optionally within one category. The in-memory name index picks the page's ids
// (then only those rows are read); a text that most products contain, and an empty one, are
// answered by SQL, whose scan meets its first page early.
static QList<StoreProducts> searchProducts(DB& db, const QString& search,
                                           const std::optional<QString>& category, int pageSize,
                                           int offset, DB::ProductOrder orderBy, bool* ok) {
    // The index receives the same adjusted page size and offset as the SQL below, so both routes
    // cut pages alike. No value means the index leaves the search to SQL; an empty list is a real
    // answer.
    const auto pageIds = ProductNameIndex::instance().searchPage(
        db.database(), search, category, orderBy, dbrecords::pageSize(pageSize),
        dbrecords::pageOffset(offset), kIndexedSearchLimit);
    if (pageIds) {
        *ok = true;
        // An empty page needs no statement, which is why success is reported before this check.
        if (pageIds->isEmpty()) {
            return {};
        }
        const auto rows = db.selectRows(
            // Driven from the id list (CROSS JOIN keeps that order of the loops), so only the
            // page's rows are read.
            QStringLiteral("SELECT p.* FROM json_each(?) AS j CROSS JOIN StoreProducts AS p "
                           "ON p.id = j.value"),
            {idsAsJson(*pageIds)}, ok);
        // The statement has no ORDER BY, so the rows are put back in the order the index chose.
        // For ids 9, 4, 7 the list comes out as 9, 4, 7 however the rows arrived.
        QHash<qint64, QVariantMap> byId;
        for (const auto& row : rows) {
            byId.insert(row.value(QStringLiteral("id")).toLongLong(), row);
        }
        QList<QVariantMap> ordered;
        for (const qint64 id : *pageIds) {
            const auto found = byId.constFind(id);
            // An id whose row is not in the result is left out, so the page may be shorter than
            // the index suggested.
            if (found != byId.constEnd()) {
                ordered.append(*found);
            }
        }
        return readProducts(ordered, "searchProductsByNamePaginated");
    }

    // Values are bound by position: the pattern, then the category if there is one, then page size
    // and offset. The optional category condition sits between the pattern and the limits, so this
    // order has to follow it.
    QVariantList values{dbrecords::containsPattern(search)};
    if (category) {
        values << *category;
    }
    values << dbrecords::pageSize(pageSize) << dbrecords::pageOffset(offset);
    // Both inserted pieces are fixed texts. The search text is bound and never becomes part of the
    // statement, and ESCAPE lets containsPattern mark wildcard characters that are meant
    // literally.
    const auto rows = db.selectRows(
        QStringLiteral("SELECT * FROM StoreProducts WHERE name LIKE ? ESCAPE '\\'%1 "
                       "ORDER BY %2 LIMIT ? OFFSET ?")
            .arg(category ? QStringLiteral(" AND category = ?") : QString(), orderClause(orderBy)),
        values, ok);
    return readProducts(rows, "searchProductsByNamePaginated");
}

// Passes no category, so the whole catalogue is searched. On failure the error is logged and
// whatever was read is returned.
QList<StoreProducts> DB::searchProductsByNamePaginated(const QString& search, int pageSize,
                                                       int offset, ProductOrder orderBy) {
    bool ok = false;
    auto products = searchProducts(*this, search, std::nullopt, pageSize, offset, orderBy, &ok);
    if (!ok) {
        qWarning().noquote() << "❌ خطا در searchProductsByNamePaginated: " + lastError();
    }
    return products;
}

// The same search with a category, which limits the index route as well as the SQL one.
QList<StoreProducts> DB::searchProductsByNamePaginatedByCategory(const QString& search,
                                                                 const QString& category,
                                                                 int pageSize, int offset,
                                                                 ProductOrder orderBy) {
    bool ok = false;
    auto products = searchProducts(*this, search, category, pageSize, offset, orderBy, &ok);
    if (!ok) {
        qWarning().noquote() << "❌ خطا در searchProductsByNamePaginatedByCategory: " + lastError();
    }
    return products;
}

// Lists the categories in use, each once and sorted; products without one are filtered out.
// Spellings that differ in letter case can appear as separate entries.
QStringList DB::getDistinctCategories() {
    bool ok = false;
    const auto rows = selectRows(
        QStringLiteral("SELECT DISTINCT category FROM StoreProducts WHERE category IS NOT NULL AND "
                       "category != '' ORDER BY category ASC"),
        {}, &ok);
    if (!ok) {
        qWarning().noquote() << "❌ خطا در getDistinctCategories: " + lastError();
    }
    QStringList categories;
    for (const auto& row : rows) {
        categories.append(row.value(QStringLiteral("category")).toString());
    }
    return categories;
}

std::optional<StoreProducts> DB::getProductById(qint64 id) {
    const auto rows = readProducts(
        selectRows(QStringLiteral("SELECT * FROM StoreProducts WHERE id = ? LIMIT 1"), {id}),
        "getProductById");
    if (rows.isEmpty()) {
        return std::nullopt;
    }
    return rows.first();
}

// Looks a product up by its serial, with spaces around the search text removed. The exact spelling
// is tried first; only if it finds nothing is letter case ignored, so "ab12" finds "AB12" unless a
// product "ab12" exists. SQLite's own LOWER folds just the ASCII letters.
std::optional<StoreProducts> DB::getProductByKid(const QString& serial) {
    const QString trimmed = serial.trimmed();
    bool ok = false;
    // Two look-ups, each served by an index (kID, LOWER(kID)); an exact match ranks first.
    auto rows = selectRows(QStringLiteral("SELECT * FROM StoreProducts WHERE kID = ? LIMIT 1"),
                           {trimmed}, &ok);
    // The second look-up runs only after a successful, empty first one. It reuses ok, so the check
    // below covers whichever query ran last.
    if (ok && rows.isEmpty()) {
        rows = selectRows(
            QStringLiteral("SELECT * FROM StoreProducts WHERE LOWER(kID) = LOWER(?) LIMIT 1"),
            {trimmed}, &ok);
    }
    if (!ok) {
        qWarning().noquote() << "Error getProductByKid: " + lastError();
        return std::nullopt;
    }
    const auto products = readProducts(rows, "getProductByKid");
    if (products.isEmpty()) {
        return std::nullopt;
    }
    return products.first();
}

// Stricter than getProductByKid: the serial is neither trimmed nor compared without case, so
// "ab12" does not count as existing when only "AB12" is stored.
bool DB::productExistsByKId(const QString& serial) {
    return selectFirst(QStringLiteral("SELECT id FROM StoreProducts WHERE kID = ? LIMIT 1"),
                       {serial})
        .has_value();
}

// Hands out the raw row by column name, without the conversion and checks of StoreProducts.
std::optional<QVariantMap> DB::getProductDetails(qint64 id) {
    return selectFirst(QStringLiteral("SELECT * FROM StoreProducts WHERE id = ?"), {id});
}

// No value means no product row was found; a row whose count cannot be read as a number gives 0.0.
std::optional<double> DB::getProductCount(qint64 id) {
    const auto row =
        selectFirst(QStringLiteral("SELECT count FROM StoreProducts WHERE id = ? LIMIT 1"), {id});
    if (!row) {
        return std::nullopt;
    }
    return jsonnum::realOr(row->value(QStringLiteral("count")), 0.0);
}

// Conflict::Replace makes this work for a product whose id is already stored, too. The full map is
// written, so use the column setters to change a single value.
bool DB::insertProduct(const StoreProducts& product) {
    return insertMap(QStringLiteral("StoreProducts"), product.toMap(), Conflict::Replace).ok;
}

// An existing product gets only the given columns, so its other values, such as local counts,
// survive a download. A new one is inserted with the given columns plus starting values for the
// rest, and finalPriceIfNew is used in that case alone.
bool DB::writeDownloadedProduct(qint64 id, const QVariantMap& columns, qint64 finalPriceIfNew) {
    bool read = false;
    const QVariant exists =
        selectValue(QStringLiteral("SELECT 1 FROM StoreProducts WHERE id = ?"), {id}, &read);
    // A failed read must stop here: it would otherwise look like a missing product and lead to an
    // insert.
    if (!read) {
        return false;
    }
    if (exists.isValid()) {
        return updateMap(QStringLiteral("StoreProducts"), columns, QStringLiteral("id = ?"), {id})
            .ok;
    }
    // The inserts below come after the copy, so for a new product these starting values win over
    // entries of the same name in columns.
    QVariantMap row = columns;
    row.insert(QStringLiteral("id"), id);
    row.insert(QStringLiteral("pCount"), 0.0);
    row.insert(QStringLiteral("finalPrice"), finalPriceIfNew);
    row.insert(QStringLiteral("saleCount"), 0.0);
    row.insert(QStringLiteral("pSaleCount"), 0.0);
    row.insert(QStringLiteral("description"), QString(QLatin1String("")));
    return insertMap(QStringLiteral("StoreProducts"), row).ok;
}

bool DB::deleteStoreProduct(qint64 id) {
    return exec(QStringLiteral("DELETE FROM StoreProducts WHERE id = ?"), {id});
}

// With onlyAddress set, the image is removed only while the row still holds that address. If the
// row has "b.png" by now and the call names "a.png", nothing changes and the product is returned
// with "b.png". No value means the product was not found, or the update or the final read gave
// none.
std::optional<StoreProducts> DB::clearImageById(qint64 id, const QString& onlyAddress) {
    if (!selectFirst(QStringLiteral("SELECT id FROM StoreProducts WHERE id = ? LIMIT 1"), {id})) {
        return std::nullopt;
    }
    const bool cleared =
        onlyAddress.isEmpty()
            ? exec(QStringLiteral("UPDATE StoreProducts SET image = '' WHERE id = ?"), {id})
            : exec(QStringLiteral("UPDATE StoreProducts SET image = '' WHERE id = ? AND image = ?"),
                   {id, onlyAddress});
    if (!cleared) {
        return std::nullopt;
    }
    return getProductById(id);
}

namespace {

// One setter per column: the column name comes from this fixed list, never from a caller.
bool setProductColumn(DB& db, const char* column, const QVariant& value, qint64 id) {
    // A column name cannot be bound, so it is pasted in, while the value and id are bound. The
    // result says whether the statement ran; the number of changed rows is not looked at, so an id
    // without a product is not reported.
    const auto result = db.run(
        QStringLiteral("UPDATE StoreProducts SET %1 = ? WHERE id = ?").arg(QLatin1String(column)),
        {value, id});
    return result.ok;
}

}  // namespace

// Stores the count as given, replacing the old one; it is not an amount to add or subtract.
bool DB::updateProductCount(qint64 id, double count) {
    return setProductColumn(*this, "count", count, id);
}

bool DB::updateProductSaleCount(qint64 id, double saleCount) {
    return setProductColumn(*this, "saleCount", saleCount, id);
}

// Writes the productionPrice column, not a count, and differs from updateProductProductionPrice
// only in taking a real number.
bool DB::updateProductProductionCount(qint64 id, double productionPrice) {
    // The purchase price column is INTEGER: a real such as 9000.5 is rounded, so the row stays
    // readable as a whole amount.
    return setProductColumn(*this, "productionPrice", jsonnum::roundToInt(productionPrice), id);
}

bool DB::updateProductProductionPrice(qint64 id, qint64 productionPrice) {
    return setProductColumn(*this, "productionPrice", productionPrice, id);
}

// Has to be called on its own: setting a new production price does not move the old one here.
bool DB::updatePastProductionPrice(qint64 id, qint64 pastProductionPrice) {
    return setProductColumn(*this, "pastProductionPrice", pastProductionPrice, id);
}

// Changes the current price only; pastPrice keeps its value until updatePastSalePrice is called.
bool DB::updateProductSalePrice(qint64 id, qint64 price) {
    return setProductColumn(*this, "price", price, id);
}

bool DB::updatePastSalePrice(qint64 id, qint64 pastPrice) {
    return setProductColumn(*this, "pastPrice", pastPrice, id);
}

bool DB::updateProductOff(qint64 id, qint64 off) {
    return setProductColumn(*this, "off", off, id);
}

bool DB::updateProductName(qint64 id, const QString& name) {
    return setProductColumn(*this, "name", name, id);
}

bool DB::updateProductUnit(qint64 id, const QString& unit) {
    return setProductColumn(*this, "unit", unit, id);
}

bool DB::updateProductCategory(qint64 id, const QString& category) {
    return setProductColumn(*this, "category", category, id);
}

// The date is padded before it is stored, so "2025-3-7" is kept as "2025-03-07".
bool DB::updateProductExpiredDate(qint64 id, const QString& expired) {
    return setProductColumn(*this, "expired", recordfields::rowText(recordfields::padDate(expired)),
                            id);
}

bool DB::updateProductImage(qint64 id, const QString& image) {
    return setProductColumn(*this, "image", image, id);
}

// The serial is stored as given. getProductByKid trims only the text it searches for, so a serial
// saved with outer spaces would not match there.
bool DB::updateStoreProductSerial(qint64 id, const QString& kID) {
    return setProductColumn(*this, "kID", kID, id);
}

bool DB::updateProductItems(qint64 id, const QString& items) {
    return setProductColumn(*this, "items", items, id);
}

namespace {

// The ordering column of each list order and whether it runs downwards; the id breaks ties in
// the same direction, as the ORDER BY clauses above do.
std::pair<const char*, bool> keyOf(DB::ProductOrder order) {
    // Each case must name the same column and direction as its clause in kOrderings. If they
    // differed, getProductsPageAfter would select rows by one order and sort them by another,
    // repeating or skipping products.
    switch (order) {
        case DB::ProductOrder::IdDesc:
            return {"id", true};
        case DB::ProductOrder::IdAsc:
            return {"id", false};
        case DB::ProductOrder::PriceAsc:
            return {"price", false};
        case DB::ProductOrder::PriceDesc:
            return {"price", true};
        case DB::ProductOrder::CountAsc:
            return {"count", false};
        case DB::ProductOrder::CountDesc:
            return {"count", true};
        case DB::ProductOrder::OffAsc:
            return {"off", false};
        case DB::ProductOrder::OffDesc:
            return {"off", true};
        case DB::ProductOrder::NameAsc:
            return {"name COLLATE NOCASE", false};
        case DB::ProductOrder::NameDesc:
            return {"name COLLATE NOCASE", true};
    }
    return {"id", true};
}

}  // namespace

// Pages by position in the order, not by a count of rows: the next page starts just past the last
// product shown. Products added or removed earlier in the list therefore do not shift it. Without
// an anchor the first page is read.
QList<StoreProducts> DB::getProductsPageAfter(ProductOrder orderBy,
                                              const std::optional<StoreProducts>& after,
                                              int pageSize) {
    if (!after) {
        return getProductsPaginated(pageSize, 0, orderBy);
    }
    // Past the anchor means smaller values in a descending list and larger ones in an ascending
    // list; the tie-break runs the same way, so one comparison sign serves both key and id.
    const auto [column, descending] = keyOf(orderBy);
    const QString key = QLatin1String(column);
    const QString comparison = descending ? QStringLiteral("<") : QStringLiteral(">");
    // The anchor is the last row as it was loaded, so the next page follows what the list
    // shows even when that row has changed or gone since.
    QVariant anchor;
    if (key == QLatin1String("price")) {
        anchor = after->price;
    } else if (key == QLatin1String("count")) {
        anchor = after->count;
    } else if (key == QLatin1String("off")) {
        anchor = after->off;
    } else if (key != QLatin1String("id")) {
        // What remains here is the name ordering. For the id orderings the anchor stays invalid,
        // which selects the simple query below.
        anchor = after->name;
    }
    bool ok = false;
    QList<QVariantMap> rows;
    if (!anchor.isValid()) {
        rows = selectRows(QStringLiteral("SELECT * FROM StoreProducts WHERE id %1 ? ORDER BY %2 "
                                         "LIMIT ?")
                              .arg(comparison, orderClause(orderBy)),
                          {after->id, dbrecords::pageSize(pageSize)}, &ok);
    } else {
        // Two index walks of at most one page each: the rest of the anchor's key (its equal
        // keys past its id), then the keys beyond it; only their few rows are sorted. One row
        // value comparison would scan every equal key (three quarters of the catalogue have no
        // discount) before the page.
        const QString keyed =
            key == QLatin1String("name COLLATE NOCASE") ? QStringLiteral("name") : key;
        // The key is split because the collation has to follow the value: the conditions read
        // "name = ? COLLATE NOCASE" for names and "price = ?" for numbers. It must agree with the
        // collation in the ORDER BY, or names that differ only in case would fall on the wrong
        // side of the anchor.
        const QString collate =
            keyed == QLatin1String("name") ? QStringLiteral(" COLLATE NOCASE") : QString();
        // Ascending by price after product 12 at 500, with 20 to a page: the first part takes
        // price 500 with id above 12, the second takes prices above 500. If the first finds 3
        // rows, the outer sort puts them ahead and the outer limit adds 17 from the second. Each
        // part needs a full page as its limit because the other may be empty. The values are bound
        // in reading order: key, id, size, key, size, size.
        rows = selectRows(
            QStringLiteral("SELECT * FROM (SELECT * FROM (SELECT * FROM StoreProducts WHERE "
                           "%1 = ?%2 AND id %3 ? ORDER BY %4 LIMIT ?) UNION ALL SELECT * FROM "
                           "(SELECT * FROM StoreProducts WHERE %1 %3 ?%2 ORDER BY %4 LIMIT ?)) "
                           "ORDER BY %4 LIMIT ?")
                .arg(keyed, collate, comparison, orderClause(orderBy)),
            {anchor, after->id, dbrecords::pageSize(pageSize), anchor,
             dbrecords::pageSize(pageSize), dbrecords::pageSize(pageSize)},
            &ok);
    }
    if (!ok) {
        qWarning().noquote() << "❌ خطا در getProductsPaginated: " + lastError();
    }
    return readProducts(rows, "getProductsPageAfter");
}

// Returns products in the order of the given ids. An unknown id is left out and a repeated one is
// repeated: 5, 9, 5 with no product 9 gives product 5 twice.
QList<StoreProducts> DB::getProductsByIds(const QList<qint64>& ids) {
    if (ids.isEmpty()) {
        return {};
    }
    bool ok = false;
    const auto rows =
        selectRows(QStringLiteral("SELECT p.* FROM json_each(?) AS j CROSS JOIN StoreProducts AS p "
                                  "ON p.id = j.value"),
                   {idsAsJson(ids)}, &ok);
    // Keyed by id because the query promises no row order; this also folds the double rows that a
    // repeated id brings back.
    QHash<qint64, QVariantMap> byId;
    for (const auto& row : rows) {
        byId.insert(row.value(QStringLiteral("id")).toLongLong(), row);
    }
    QList<QVariantMap> ordered;
    for (const qint64 id : ids) {
        const auto found = byId.constFind(id);
        if (found != byId.constEnd()) {
            ordered.append(*found);
        }
    }
    return readProducts(ordered, "getProductsByIds");
}

// Sets many sale prices in one statement, so a failure does not leave half of the list changed. An
// empty list succeeds without touching the database, and ids without a product are passed over.
bool DB::updateProductSalePrices(const QList<std::pair<qint64, qint64>>& prices) {
    if (prices.isEmpty()) {
        return true;
    }
    // One statement for the whole list (bound as one JSON text): a bulk change of ten thousand
    // prices is one pass instead of ten thousand statements.
    // A later pair for the same id wins, as one statement per pair would leave it.
    QHash<qint64, qint64> last;
    // Pairs (7, 100), (8, 50), (7, 120) leave 120 for product 7 and 50 for product 8. The single
    // entry per id also matters to the UPDATE, which would otherwise have two candidate prices for
    // one row and no rule to choose between them.
    for (const auto& [id, price] : prices) {
        last.insert(id, price);
    }
    QString json = QStringLiteral("[");
    for (auto it = last.cbegin(); it != last.cend(); ++it) {
        // Longer than the opening bracket means a pair is already there and a comma is needed. The
        // hash gives the pairs in no fixed order, which does not matter as each id occurs once.
        if (json.size() > 1) {
            json += QLatin1Char(',');
        }
        json += QStringLiteral("[%1,%2]").arg(it.key()).arg(it.value());
    }
    json += QLatin1Char(']');
    // json_each yields one inner array for each pair, and json_extract takes the id from position
    // 0 and the price from position 1, so "[[7,120],[8,50]]" becomes two rows to join on the id.
    // Only price is written; pastPrice stays as it was.
    return exec(QStringLiteral("WITH changed(id, price) AS (SELECT json_extract(value, '$[0]'), "
                               "json_extract(value, '$[1]') FROM json_each(?)) "
                               "UPDATE StoreProducts SET price = changed.price FROM changed "
                               "WHERE StoreProducts.id = changed.id"),
                {json});
}
