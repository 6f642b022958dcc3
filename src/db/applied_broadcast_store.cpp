#include "db/applied_broadcast_store.h"

#include "db/db.h"

namespace {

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

bool AppliedBroadcastStore::storeCountOrder(qint64 productId, qint64 runningNumber) {
    return _db.exec(QStringLiteral("INSERT INTO StockCountOrder (productId, runningNumber) VALUES "
                                   "(?, ?) ON CONFLICT (productId) DO UPDATE SET runningNumber = "
                                   "excluded.runningNumber"),
                    {productId, runningNumber});
}

ReadResult<qint64> AppliedBroadcastStore::priceOrder(qint64 productId) {
    return wholeOf(_db,
                   QStringLiteral("SELECT priceNumber FROM StockCountOrder WHERE productId = ?"),
                   {productId});
}

bool AppliedBroadcastStore::storePriceOrder(qint64 productId, qint64 runningNumber) {
    return _db.exec(QStringLiteral("INSERT INTO StockCountOrder (productId, runningNumber, "
                                   "priceNumber) VALUES (?, 0, ?) ON CONFLICT (productId) DO "
                                   "UPDATE SET priceNumber = excluded.priceNumber"),
                    {productId, runningNumber});
}

bool AppliedBroadcastStore::createCountOrderTable(DB& db) {
    if (!db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS StockCountOrder ("
                                "productId INTEGER PRIMARY KEY, "
                                "runningNumber INTEGER NOT NULL, "
                                "priceNumber INTEGER NOT NULL DEFAULT 0)")))
        return false;
    // A file made before prices were ordered gets the column; its products know no order yet.
    bool read = false;
    const QVariant has = db.selectValue(
        QStringLiteral(
            "SELECT COUNT(*) FROM pragma_table_info('StockCountOrder') WHERE name = 'priceNumber'"),
        {}, &read);
    if (!read)
        return false;
    return has.toLongLong() > 0 ||
           db.exec(QStringLiteral(
               "ALTER TABLE StockCountOrder ADD COLUMN priceNumber INTEGER NOT NULL DEFAULT 0"));
}
