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
    return _db.exec(QStringLiteral("INSERT OR REPLACE INTO StockCountOrder (productId, "
                                   "runningNumber) VALUES (?, ?)"),
                    {productId, runningNumber});
}

bool AppliedBroadcastStore::createCountOrderTable(DB& db) {
    return db.exec(
        QStringLiteral("CREATE TABLE IF NOT EXISTS StockCountOrder ("
                       "productId INTEGER PRIMARY KEY, "
                       "runningNumber INTEGER NOT NULL)"));
}
