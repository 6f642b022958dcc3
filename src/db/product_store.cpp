/*
 * Reads and writes the rows of StoreProducts for lists, search, single look-ups, stock checks and
 * column updates. An ordering enters as a ProductOrder and becomes SQL text through the fixed
 * kOrderings table, while values are bound. Most list reads pass their row maps through
 * readProducts to become records. A name search asks ProductNameIndex for the page's ids first and
 * falls back to a LIKE query. Lists can be paged by offset or, in getProductsPageAfter, from the
 * last row already loaded.
 */
#include "db/product_store.h"

#include "db/db.h"

#include "db/db_record_helpers.h"
#include "db/product_name_index.h"
#include "db/id_lists.h"
#include "db/sold_line_reads.h"
#include "models/record_fields.h"
#include "models/store_main_invoice.h"
#include "util/json_number.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace {

// One ordering in the forms it is needed in. clause and column must agree with descending:
// getProductsPageAfter compares by column and sorts by clause, and the tie-break on id has to run
// the same way, or pages would skip or repeat rows. text is what productOrderFromText matches and
// leaves the tie-break out.
struct OrderingEntry {
    ProductStore::ProductOrder order;
    const char* text;    // the ordering as callers name it
    const char* clause;  // the ORDER BY clause; the id tie-break keeps pages stable
    const char* column;  // the ordering column, for keyset pages
    bool descending;
};

// The one table of orderings: the only ORDER BY texts product lists ever use.
constexpr std::array<OrderingEntry, 10> kOrderings{{
    {ProductStore::ProductOrder::IdDesc, "id DESC", "id DESC", "id", true},
    {ProductStore::ProductOrder::IdAsc, "id ASC", "id ASC", "id", false},
    {ProductStore::ProductOrder::PriceAsc, "price ASC", "price ASC, id ASC", "price", false},
    {ProductStore::ProductOrder::PriceDesc, "price DESC", "price DESC, id DESC", "price", true},
    {ProductStore::ProductOrder::CountAsc, "count ASC", "count ASC, id ASC", "count", false},
    {ProductStore::ProductOrder::CountDesc, "count DESC", "count DESC, id DESC", "count", true},
    {ProductStore::ProductOrder::OffAsc, "off ASC", "off ASC, id ASC", "off", false},
    {ProductStore::ProductOrder::OffDesc, "off DESC", "off DESC, id DESC", "off", true},
    {ProductStore::ProductOrder::NameAsc, "name COLLATE NOCASE ASC",
     "name COLLATE NOCASE ASC, id ASC", "name COLLATE NOCASE", false},
    {ProductStore::ProductOrder::NameDesc, "name COLLATE NOCASE DESC",
     "name COLLATE NOCASE DESC, id DESC", "name COLLATE NOCASE", true},
}};

// An order without an entry falls back to id DESC; keyOf falls back to the same pair, so the
// comparison and the sort still agree.
QString orderClause(ProductStore::ProductOrder order) {
    for (const auto& entry : kOrderings) {
        if (entry.order == order) {
            return QLatin1String(entry.clause);
        }
    }
    return QStringLiteral("id DESC");
}

QList<StoreProducts> readProducts(const QList<QVariantMap>& rows, const char* what) {
    return dbrecords::readRows<StoreProducts>(
        rows,
        [](const QVariantMap& row, QString* error) { return StoreProducts::fromMap(row, error); },
        what);
}

}  // namespace

ProductStore::ProductStore(DB& db) : _db(db) {}

// Matches the whole short form, ignoring letter case and extra spaces: "  price   desc " is
// PriceDesc. A text such as "price DESC, id DESC" is not known and gives nullopt, so caller text
// never becomes part of a statement.
std::optional<ProductStore::ProductOrder> ProductStore::productOrderFromText(const QString& text) {
    const QString wanted = text.simplified();
    for (const auto& entry : kOrderings) {
        if (wanted.compare(QLatin1String(entry.text), Qt::CaseInsensitive) == 0) {
            return entry.order;
        }
    }
    return std::nullopt;
}

QString ProductStore::productOrderText(ProductOrder order) {
    for (const auto& entry : kOrderings) {
        if (entry.order == order) {
            return QLatin1String(entry.text);
        }
    }
    return QStringLiteral("id DESC");
}

QList<StoreProducts> ProductStore::getProducts(std::optional<int> limit) {
    if (limit) {
        return readProducts(_db.selectRows(QStringLiteral("SELECT * FROM StoreProducts LIMIT ?"),
                                           {dbrecords::pageSize(*limit)}),
                            "getProducts");
    }
    return readProducts(_db.selectRows(QStringLiteral("SELECT * FROM StoreProducts")),
                        "getProducts");
}

// An ordering cannot be a bound value, so its clause goes into the statement as text. SQLite walks
// past the skipped rows, so late pages cost more; getProductsPageAfter avoids this.
QList<StoreProducts> ProductStore::getProductsPaginated(int pageSize, int offset,
                                                        ProductOrder orderBy) {
    bool ok = false;
    const auto rows =
        _db.selectRows(QStringLiteral("SELECT * FROM StoreProducts ORDER BY %1 LIMIT ? OFFSET ?")
                           .arg(orderClause(orderBy)),
                       {dbrecords::pageSize(pageSize), dbrecords::pageOffset(offset)}, &ok);
    if (!ok) {
        qWarning().noquote() << "❌ خطا در getProductsPaginated: " + _db.lastError();
    }
    return readProducts(rows, "getProductsPaginated");
}

QList<StoreProducts> ProductStore::getProductsPaginated(int pageSize, int offset,
                                                        const QString& orderBy) {
    const auto order = productOrderFromText(orderBy);
    if (!order) {
        qWarning().noquote() << "❌ خطا در getProductsPaginated: unknown ordering";
        return {};
    }
    return getProductsPaginated(pageSize, offset, *order);
}

QList<StoreProducts> ProductStore::getProductsPaginatedByCategory(const QString& category,
                                                                  int pageSize, int offset,
                                                                  ProductOrder orderBy) {
    bool ok = false;
    const auto rows = _db.selectRows(
        QStringLiteral(
            "SELECT * FROM StoreProducts WHERE category = ? ORDER BY %1 LIMIT ? OFFSET ?")
            .arg(orderClause(orderBy)),
        {category, dbrecords::pageSize(pageSize), dbrecords::pageOffset(offset)}, &ok);
    if (!ok) {
        qWarning().noquote() << "❌ خطا در getProductsPaginatedByCategory: " + _db.lastError();
    }
    return readProducts(rows, "getProductsPaginatedByCategory");
}

namespace {

// Above this many matches the SQL scan meets its first page early in every ordering.
constexpr int kIndexedSearchLimit = 20000;

}  // namespace

// Name search, optionally within one category. The in-memory name index picks the page's ids
// (then only those rows are read); a text that most products contain, and an empty one, are
// answered by SQL, whose scan meets its first page early.
static QList<StoreProducts> searchProducts(DB& db, const QString& search,
                                           const std::optional<QString>& category, int pageSize,
                                           int offset, ProductStore::ProductOrder orderBy,
                                           bool* ok) {
    const auto pageIds = ProductNameIndex::instance().searchPage(
        db.database(), search, category, orderBy, dbrecords::pageSize(pageSize),
        dbrecords::pageOffset(offset), kIndexedSearchLimit);
    if (pageIds) {
        *ok = true;
        // An empty page is a final answer and costs no query; only nullopt leads on to the LIKE
        // statement.
        if (pageIds->isEmpty()) {
            return {};
        }
        const auto rows = db.selectRows(
            // Driven from the id list (CROSS JOIN keeps that order of the loops), so only the
            // page's rows are read.
            QStringLiteral("SELECT p.* FROM json_each(?) AS j CROSS JOIN StoreProducts AS p "
                           "ON p.id = j.value"),
            {dbrecords::idsAsJson(*pageIds)}, ok);
        // The statement has no ORDER BY, and the ids are already sorted, so the rows are put back
        // in the order of the ids.
        return readProducts(dbrecords::rowsInIdOrder(rows, *pageIds),
                            "searchProductsByNamePaginated");
    }

    // The values must follow the order of the placeholders: pattern, category when given, limit,
    // offset. For a search in one category %1 adds the second placeholder; otherwise both the text
    // and the value are left out.
    QVariantList values{dbrecords::containsPattern(search)};
    if (category) {
        values << *category;
    }
    values << dbrecords::pageSize(pageSize) << dbrecords::pageOffset(offset);
    const auto rows = db.selectRows(
        QStringLiteral("SELECT * FROM StoreProducts WHERE name LIKE ? ESCAPE '\\'%1 "
                       "ORDER BY %2 LIMIT ? OFFSET ?")
            .arg(category ? QStringLiteral(" AND category = ?") : QString(), orderClause(orderBy)),
        values, ok);
    return readProducts(rows, "searchProductsByNamePaginated");
}

QList<StoreProducts> ProductStore::searchProductsByNamePaginated(const QString& search,
                                                                 int pageSize, int offset,
                                                                 ProductOrder orderBy) {
    bool ok = false;
    auto products = searchProducts(_db, search, std::nullopt, pageSize, offset, orderBy, &ok);
    if (!ok) {
        qWarning().noquote() << "❌ خطا در searchProductsByNamePaginated: " + _db.lastError();
    }
    return products;
}

QList<StoreProducts> ProductStore::searchProductsByNamePaginatedByCategory(const QString& search,
                                                                           const QString& category,
                                                                           int pageSize, int offset,
                                                                           ProductOrder orderBy) {
    bool ok = false;
    auto products = searchProducts(_db, search, category, pageSize, offset, orderBy, &ok);
    if (!ok) {
        qWarning().noquote() << "❌ خطا در searchProductsByNamePaginatedByCategory: " +
                                    _db.lastError();
    }
    return products;
}

QStringList ProductStore::getDistinctCategories() {
    bool ok = false;
    const auto rows = _db.selectRows(
        QStringLiteral("SELECT DISTINCT category FROM StoreProducts WHERE category IS NOT NULL AND "
                       "category != '' ORDER BY category ASC"),
        {}, &ok);
    if (!ok) {
        qWarning().noquote() << "❌ خطا در getDistinctCategories: " + _db.lastError();
    }
    QStringList categories;
    for (const auto& row : rows) {
        categories.append(row.value(QStringLiteral("category")).toString());
    }
    return categories;
}

// nullopt alone does not say why there is no product: ok, passed on to the read, tells a failed
// read from a missing row.
std::optional<StoreProducts> ProductStore::getProductById(qint64 id, bool* ok) {
    const auto rows = readProducts(
        _db.selectRows(QStringLiteral("SELECT * FROM StoreProducts WHERE id = ? LIMIT 1"), {id},
                       ok),
        "getProductById");
    if (rows.isEmpty()) {
        return std::nullopt;
    }
    return rows.first();
}

// If "ab1" and "AB1" are both stored, a search for "AB1" gets its own row and the second look-up
// is not made. A search for "Ab1" finds one of the two, and which one is not fixed. SQLite's own
// LOWER changes only ASCII letters.
std::optional<StoreProducts> ProductStore::getProductByKid(const QString& serial) {
    const QString trimmed = serial.trimmed();
    bool ok = false;
    // Two look-ups, each served by an index (kID, LOWER(kID)); an exact match ranks first.
    auto rows = _db.selectRows(QStringLiteral("SELECT * FROM StoreProducts WHERE kID = ? LIMIT 1"),
                               {trimmed}, &ok);
    if (ok && rows.isEmpty()) {
        rows = _db.selectRows(
            QStringLiteral("SELECT * FROM StoreProducts WHERE LOWER(kID) = LOWER(?) LIMIT 1"),
            {trimmed}, &ok);
    }
    if (!ok) {
        qWarning().noquote() << "Error getProductByKid: " + _db.lastError();
        return std::nullopt;
    }
    const auto products = readProducts(rows, "getProductByKid");
    if (products.isEmpty()) {
        return std::nullopt;
    }
    return products.first();
}

// Takes the serial as it stands, without the trimming and the second look-up of getProductByKid,
// so the two can differ: with "12" stored, " 12" is found there but not here.
bool ProductStore::productExistsByKId(const QString& serial) {
    return _db
        .selectFirst(QStringLiteral("SELECT id FROM StoreProducts WHERE kID = ? LIMIT 1"), {serial})
        .has_value();
}

std::optional<QVariantMap> ProductStore::getProductDetails(qint64 id) {
    return _db.selectFirst(QStringLiteral("SELECT * FROM StoreProducts WHERE id = ?"), {id});
}

std::optional<double> ProductStore::getProductCount(qint64 id, bool* ok) {
    const auto row = _db.selectFirst(
        QStringLiteral("SELECT count FROM StoreProducts WHERE id = ? LIMIT 1"), {id}, ok);
    if (!row) {
        return std::nullopt;
    }
    return jsonnum::realOr(row->value(QStringLiteral("count")), 0.0);
}

// read and found tell three outcomes apart: the read failed, the product does not exist, or stock,
// bound and fits are filled in. Callers must look at the first two before they rely on fits.
ProductStore::StockTake ProductStore::checkStockTake(qint64 id, double amount, double held) {
    StockTake take;
    const std::optional<double> stock = getProductCount(id, &take.read);
    if (!take.read || !stock) {
        return take;
    }
    take.found = true;
    take.stock = *stock;
    // held is added to the stock, and a negative held counts as 0: stock 3 with 2 held gives a
    // bound of 5, so 5 fits and 5.5 does not. With 0.3 in stock, 0.1 + 0.2 is over by less than
    // 1e-16, well inside the margin of 1e-9. NaN and infinite amounts do not fit.
    take.bound = *stock + std::max(held, 0.0);
    // A hair of rounding (0.1 + 0.2 kg) is no shortage.
    take.fits = std::isfinite(amount) && amount <= take.bound + 1e-9;
    return take;
}

bool ProductStore::insertProduct(const StoreProducts& product) {
    return _db.insertMap(QStringLiteral("StoreProducts"), product.toMap(), DB::Conflict::Replace)
        .ok;
}

// Updates only the given columns of a known product, so its sale counts, final price and
// description stay as they are stored unless columns names them. A new product gets starting
// values for those, and finalPriceIfNew is used only then.
bool ProductStore::writeDownloadedProduct(qint64 id, const QVariantMap& columns,
                                          qint64 finalPriceIfNew) {
    bool read = false;
    const QVariant exists =
        _db.selectValue(QStringLiteral("SELECT 1 FROM StoreProducts WHERE id = ?"), {id}, &read);
    // A failed read must end here: taken as a missing row, it would lead to an insert for a
    // product that may already be stored.
    if (!read) {
        return false;
    }
    if (exists.isValid()) {
        return _db
            .updateMap(QStringLiteral("StoreProducts"), columns, QStringLiteral("id = ?"), {id})
            .ok;
    }
    // Works on a copy, and insert replaces a key that is already there, so the values set here win
    // over the same names in columns.
    QVariantMap row = columns;
    row.insert(QStringLiteral("id"), id);
    row.insert(QStringLiteral("pCount"), 0.0);
    row.insert(QStringLiteral("finalPrice"), finalPriceIfNew);
    row.insert(QStringLiteral("saleCount"), 0.0);
    row.insert(QStringLiteral("pSaleCount"), 0.0);
    row.insert(QStringLiteral("description"), QString(QLatin1String("")));
    return _db.insertMap(QStringLiteral("StoreProducts"), row).ok;
}

bool ProductStore::deleteStoreProduct(qint64 id) {
    return _db.exec(QStringLiteral("DELETE FROM StoreProducts WHERE id = ?"), {id});
}

// With onlyAddress given, the image is cleared only while the row still holds that address, so a
// newer image is kept. The product is read again afterwards, so the caller sees the row as stored,
// with its other image when the address did not match. nullopt means no such product or a failed
// statement.
std::optional<StoreProducts> ProductStore::clearImageById(qint64 id, const QString& onlyAddress) {
    if (!_db.selectFirst(QStringLiteral("SELECT id FROM StoreProducts WHERE id = ? LIMIT 1"),
                         {id})) {
        return std::nullopt;
    }
    const bool cleared =
        onlyAddress.isEmpty()
            ? _db.exec(QStringLiteral("UPDATE StoreProducts SET image = '' WHERE id = ?"), {id})
            : _db.exec(
                  QStringLiteral("UPDATE StoreProducts SET image = '' WHERE id = ? AND image = ?"),
                  {id, onlyAddress});
    if (!cleared) {
        return std::nullopt;
    }
    return getProductById(id);
}

namespace {

// One setter per column: the column name comes from this fixed list, never from a caller.
bool setProductColumn(DB& db, const char* column, const QVariant& value, qint64 id) {
    // The column is put in as text because a name cannot be bound. An UPDATE that meets no row is
    // no error in SQL, so true does not prove that the id exists.
    const auto result = db.run(
        QStringLiteral("UPDATE StoreProducts SET %1 = ? WHERE id = ?").arg(QLatin1String(column)),
        {value, id});
    return result.ok;
}

}  // namespace

// count, like name, category, price and off, is also held by ProductNameIndex. No call to it is
// needed after a change: the update hook marks the row, and the next search reads it again. A
// write through a connection without the hook would not be marked.
bool ProductStore::updateProductCount(qint64 id, double count) {
    return setProductColumn(_db, "count", count, id);
}

bool ProductStore::updateProductSaleCount(qint64 id, double saleCount) {
    return setProductColumn(_db, "saleCount", saleCount, id);
}

bool ProductStore::updateProductProductionCount(qint64 id, double productionPrice) {
    // The purchase price column is INTEGER: a real such as 9000.5 is rounded, so the row stays
    // readable as a whole amount.
    return setProductColumn(_db, "productionPrice", jsonnum::roundToInt(productionPrice), id);
}

bool ProductStore::updateProductProductionPrice(qint64 id, qint64 productionPrice) {
    return setProductColumn(_db, "productionPrice", productionPrice, id);
}

bool ProductStore::updatePastProductionPrice(qint64 id, qint64 pastProductionPrice) {
    return setProductColumn(_db, "pastProductionPrice", pastProductionPrice, id);
}

bool ProductStore::updateProductSalePrice(qint64 id, qint64 price) {
    return setProductColumn(_db, "price", price, id);
}

bool ProductStore::updatePastSalePrice(qint64 id, qint64 pastPrice) {
    return setProductColumn(_db, "pastPrice", pastPrice, id);
}

bool ProductStore::updateProductOff(qint64 id, qint64 off) {
    return setProductColumn(_db, "off", off, id);
}

bool ProductStore::updateProductName(qint64 id, const QString& name) {
    return setProductColumn(_db, "name", name, id);
}

bool ProductStore::updateProductUnit(qint64 id, const QString& unit) {
    return setProductColumn(_db, "unit", unit, id);
}

bool ProductStore::updateProductCategory(qint64 id, const QString& category) {
    return setProductColumn(_db, "category", category, id);
}

// Unlike the other text setters, which bind their text as given, this one sends the date through
// padDate and rowText first, so the stored text can differ from the argument.
bool ProductStore::updateProductExpiredDate(qint64 id, const QString& expired) {
    return setProductColumn(_db, "expired", recordfields::rowText(recordfields::padDate(expired)),
                            id);
}

bool ProductStore::updateProductImage(qint64 id, const QString& image) {
    return setProductColumn(_db, "image", image, id);
}

bool ProductStore::updateStoreProductSerial(qint64 id, const QString& kID) {
    return setProductColumn(_db, "kID", kID, id);
}

bool ProductStore::updateProductItems(qint64 id, const QString& items) {
    return setProductColumn(_db, "items", items, id);
}

namespace {

// The ordering column of each list order and whether it runs downwards; the id breaks ties in
// the same direction, as the ORDER BY clauses above do.
std::pair<const char*, bool> keyOf(ProductStore::ProductOrder order) {
    for (const auto& entry : kOrderings) {
        if (entry.order == order) {
            return {entry.column, entry.descending};
        }
    }
    return {"id", true};
}

}  // namespace

// Pages from the last row shown instead of by offset, so rows added or removed earlier in the list
// do not shift the next page. Both the key and the id of `after` are needed, since many products
// can share a price. orderBy must be the one the list was loaded with.
QList<StoreProducts> ProductStore::getProductsPageAfter(ProductOrder orderBy,
                                                        const std::optional<StoreProducts>& after,
                                                        int pageSize) {
    if (!after) {
        return getProductsPaginated(pageSize, 0, orderBy);
    }
    // In a descending order the next rows have smaller keys, so the operator turns; it serves for
    // the id as well, because ties run the same way.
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
        anchor = after->name;
    }
    bool ok = false;
    QList<QVariantMap> rows;
    // An invalid anchor means an order by id, where one comparison is enough to mark the place.
    if (!anchor.isValid()) {
        rows =
            _db.selectRows(QStringLiteral("SELECT * FROM StoreProducts WHERE id %1 ? ORDER BY %2 "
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
        // In the comparison the collation stands behind the bound value, in the ORDER BY behind
        // the column. Both need NOCASE: if they differed, "Tea" and "tea" would be equal for the
        // sort but not for the boundary, and rows could be lost or shown twice.
        const QString collate =
            keyed == QLatin1String("name") ? QStringLiteral(" COLLATE NOCASE") : QString();
        // Example with PriceDesc, page size 3 and a last row of price 500, id 12: the first part
        // takes up to 3 rows with price 500 and id below 12, the second up to 3 with price below
        // 500, and the outer LIMIT keeps the first 3. Each part needs the full limit, as either
        // may have to fill the page alone. The parts are wrapped in a SELECT because SQLite takes
        // no ORDER BY or LIMIT directly before UNION ALL.
        rows = _db.selectRows(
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
        qWarning().noquote() << "❌ خطا در getProductsPaginated: " + _db.lastError();
    }
    return readProducts(rows, "getProductsPageAfter");
}

// The result follows the order of ids, not that of the table. An id without a row adds nothing, as
// the join drops it, so the list can be shorter than ids.
QList<StoreProducts> ProductStore::getProductsByIds(const QList<qint64>& ids) {
    if (ids.isEmpty()) {
        return {};
    }
    bool ok = false;
    const auto rows = _db.selectRows(
        QStringLiteral("SELECT p.* FROM json_each(?) AS j CROSS JOIN StoreProducts AS p "
                       "ON p.id = j.value"),
        {dbrecords::idsAsJson(ids)}, &ok);
    return readProducts(dbrecords::rowsInIdOrder(rows, ids), "getProductsByIds");
}

bool ProductStore::updateProductSalePrices(const QList<std::pair<qint64, qint64>>& prices) {
    if (prices.isEmpty()) {
        return true;
    }
    // One statement for the whole list (bound as one JSON text): a bulk change of ten thousand
    // prices is one pass instead of ten thousand statements.
    // A later pair for the same id wins, as one statement per pair would leave it.
    QHash<qint64, qint64> last;
    // Duplicates must be gone before the statement runs: with two source rows for one product,
    // SQLite's UPDATE FROM uses one of them without a promise which. For (7, 1200), (9, 300), (7,
    // 1500) the map keeps 7 with 1500 and 9 with 300.
    for (const auto& [id, price] : prices) {
        last.insert(id, price);
    }
    QString json = QStringLiteral("[");
    // Builds text such as [[7,1500],[9,300]]; a size above 1 means that a pair already follows the
    // opening bracket. Only whole numbers go in, so nothing needs escaping.
    for (auto it = last.cbegin(); it != last.cend(); ++it) {
        if (json.size() > 1) {
            json += QLatin1Char(',');
        }
        json += QStringLiteral("[%1,%2]").arg(it.key()).arg(it.value());
    }
    json += QLatin1Char(']');
    // Being one statement, it changes the prices all together or, on an error, not at all. Ids
    // that have no row are passed over without an error.
    return _db.exec(
        QStringLiteral("WITH changed(id, price) AS (SELECT json_extract(value, '$[0]'), "
                       "json_extract(value, '$[1]') FROM json_each(?)) "
                       "UPDATE StoreProducts SET price = changed.price FROM changed "
                       "WHERE StoreProducts.id = changed.id"),
        {json});
}

// Reads on the connection of _db and holds up the calling thread until done. Only the value of the
// ReadResult is handed on; the async form gives the whole result.
QHash<qint64, qint64> ProductStore::getProductsSalesCount() {
    return soldlinereads::readProductsSalesCount(_db.database()).value;
}

QFuture<ReadResult<QHash<qint64, qint64>>> ProductStore::getProductsSalesCountAsync() {
    return dbrecords::readOnWorker(_db, &soldlinereads::readProductsSalesCount);
}

QList<ProductStore::ProductSales> ProductStore::getProductSalesBetween(const QString& from,
                                                                       const QString& to) {
    return soldlinereads::readProductSalesBetween(_db.database(), from, to).value;
}

QFuture<ReadResult<QList<ProductStore::ProductSales>>> ProductStore::getProductSalesBetweenAsync(
    const QString& from, const QString& to) {
    // from and to are copied into the lambda because the references may be gone by the time the
    // worker runs. It must read through the connection it is handed, not through _db, as a Qt SQL
    // connection belongs to the thread that opened it.
    return dbrecords::readOnWorker(_db, [from, to](QSqlDatabase connection) {
        return soldlinereads::readProductSalesBetween(connection, from, to);
    });
}
