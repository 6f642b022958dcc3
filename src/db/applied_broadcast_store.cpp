/*
 * Records which broadcast numbers were applied, and from which broadcast each product's count,
 * sale price and buy price came. TemporaryData answers the first; StockCountOrder holds three
 * separate numbers per product for the second. The reads of a single number go through wholeOf,
 * which keeps a failed read apart from a 0. The order table must have been made by
 * createCountOrderTable before it is read or written. The store methods write the number they are
 * given without comparing, so the caller asks for the stored order first.
 */
#include "db/applied_broadcast_store.h"

#include "db/db.h"

namespace {

// A NULL becomes a successful 0, so MAX or MIN over an empty table reads as "none kept" and not as
// a failure.
ReadResult<qint64> wholeOf(DB& db, const QString& sql, const QVariantList& values = {}) {
    bool ok = false;
    const QVariant value = db.selectValue(sql, values, &ok);
    return ok ? ReadResult<qint64>::success(value.toLongLong())
              : ReadResult<qint64>::failure(db.lastError());
}

}  // namespace

AppliedBroadcastStore::AppliedBroadcastStore(DB& db) : _db(db) {}

ReadResult<qint64> AppliedBroadcastStore::lastAppliedId() {
    return wholeOf(_db, QStringLiteral("SELECT MAX(id) FROM TemporaryData"));
}

ReadResult<qint64> AppliedBroadcastStore::firstAppliedId() {
    return wholeOf(_db, QStringLiteral("SELECT MIN(id) FROM TemporaryData"));
}

ReadResult<bool> AppliedBroadcastStore::wasApplied(qint64 id) {
    const ReadResult<qint64> count =
        wholeOf(_db, QStringLiteral("SELECT COUNT(*) FROM TemporaryData WHERE id = ?"), {id});
    return count.ok ? ReadResult<bool>::success(count.value > 0)
                    : ReadResult<bool>::failure(count.error);
}

// With 5, 6, 7 and 9 kept, 5 and 6 have successors and 7 has none, so the result is 7, while
// lastAppliedId gives 9.
ReadResult<qint64> AppliedBroadcastStore::appliedRunEnd() {
    // Walks up from the lowest number by the key and stops at the first without a successor.
    return wholeOf(_db, QStringLiteral("SELECT t.id FROM TemporaryData t WHERE NOT EXISTS "
                                       "(SELECT 1 FROM TemporaryData n WHERE n.id = t.id + 1) "
                                       "ORDER BY t.id LIMIT 1"));
}

ReadResult<qint64> AppliedBroadcastStore::countOrder(qint64 productId) {
    return wholeOf(_db,
                   QStringLiteral("SELECT runningNumber FROM StockCountOrder WHERE productId = ?"),
                   {productId});
}

// A new row gets 0 in both price columns by their defaults; on an existing row only runningNumber
// changes, so the price orders survive a new count.
bool AppliedBroadcastStore::storeCountOrder(qint64 productId, qint64 runningNumber) {
    return _db.exec(QStringLiteral("INSERT INTO StockCountOrder (productId, runningNumber) VALUES "
                                   "(?, ?) ON CONFLICT (productId) DO UPDATE SET runningNumber = "
                                   "excluded.runningNumber"),
                    {productId, runningNumber});
}

namespace {

// The column that orders a product's sale or buy prices.
QString priceColumn(AppliedBroadcastStore::PriceKind kind) {
    // A column name cannot be bound as a value, so it is put into the SQL text; it is one of these
    // two literals and never outside input.
    return kind == AppliedBroadcastStore::PriceKind::Sale ? QStringLiteral("salePriceNumber")
                                                          : QStringLiteral("productionPriceNumber");
}

}  // namespace

ReadResult<qint64> AppliedBroadcastStore::priceOrder(qint64 productId, PriceKind kind) {
    return wholeOf(
        _db,
        QStringLiteral("SELECT %1 FROM StockCountOrder WHERE productId = ?").arg(priceColumn(kind)),
        {productId});
}

// The comparison is strict: for 12, a product at 13 is returned, but one at 12 or without a row is
// not.
ReadResult<QSet<qint64>> AppliedBroadcastStore::productsWithNewerPrices(qint64 runningNumber,
                                                                        PriceKind kind) {
    bool ok = false;
    const QList<QVariantMap> rows = _db.selectRows(
        QStringLiteral("SELECT productId FROM StockCountOrder WHERE %1 > ?").arg(priceColumn(kind)),
        {runningNumber}, &ok);
    if (!ok)
        return ReadResult<QSet<qint64>>::failure(_db.lastError());
    QSet<qint64> ids;
    for (const QVariantMap& row : rows)
        ids.insert(row.value(QStringLiteral("productId")).toLongLong());
    return ReadResult<QSet<qint64>>::success(ids);
}

bool AppliedBroadcastStore::storePriceOrder(const QList<qint64>& productIds, qint64 runningNumber,
                                            PriceKind kind) {
    // An empty list counts as success and leaves the table untouched.
    if (productIds.isEmpty())
        return true;
    // One statement for the whole list (a bulk price change names thousands of products).
    QString ids = QStringLiteral("[");
    for (const qint64 id : productIds) {
        // The size is 1 while only the bracket is there, so the first id gets no comma: 4 and 9
        // give [4,9].
        if (ids.size() > 1)
            ids += QLatin1Char(',');
        ids += QString::number(id);
    }
    ids += QLatin1Char(']');
    // json_each turns the text into one row per id, so two bound values serve a list of any
    // length. SQLite needs the WHERE true, or it would read ON CONFLICT as the ON of a join. A new
    // row gets count order 0, meaning none known; an existing row keeps its count order and its
    // other price's number. An id listed twice just meets its own row and sets the same number
    // again.
    return _db.exec(QStringLiteral("INSERT INTO StockCountOrder (productId, runningNumber, %1) "
                                   "SELECT value, 0, ? FROM json_each(?) WHERE true ON CONFLICT "
                                   "(productId) DO UPDATE SET %1 = excluded.%1")
                        .arg(priceColumn(kind)),
                    {runningNumber, ids});
}

bool AppliedBroadcastStore::createCountOrderTable(DB& db) {
    if (!db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS StockCountOrder ("
                                "productId INTEGER PRIMARY KEY, "
                                "runningNumber INTEGER NOT NULL, "
                                "salePriceNumber INTEGER NOT NULL DEFAULT 0, "
                                "productionPriceNumber INTEGER NOT NULL DEFAULT 0)")))
        return false;
    // A file made before prices were ordered gets the columns; its products know no order yet.
    for (const PriceKind kind : {PriceKind::Sale, PriceKind::Production}) {
        // A failed look-up must not pass for a missing column, so it ends the call before the
        // count is used.
        bool read = false;
        const QVariant has = db.selectValue(QStringLiteral("SELECT COUNT(*) FROM "
                                                           "pragma_table_info('StockCountOrder') "
                                                           "WHERE name = ?"),
                                            {priceColumn(kind)}, &read);
        if (!read)
            return false;
        // ADD COLUMN fails on a column that exists, hence the count first; a table just created
        // has both and skips this. SQLite accepts a NOT NULL column here only with a default that
        // is not NULL, and the 0 also marks the old rows as having no known order.
        if (has.toLongLong() == 0 &&
            !db.exec(QStringLiteral("ALTER TABLE StockCountOrder ADD COLUMN %1 INTEGER NOT NULL "
                                    "DEFAULT 0")
                         .arg(priceColumn(kind))))
            return false;
    }
    return true;
}
