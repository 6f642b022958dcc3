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
