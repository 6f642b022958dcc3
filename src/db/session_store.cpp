/*
 * Reads and writes account and settings rows through the shared DB. Reads whose emptiness matters
 * carry the query's own flag, so a failed query and a missing row stay apart; the reads and writes
 * of the first settings row pick it by lowest id.
 */
#include "db/session_store.h"

#include "db/db.h"

namespace {

ReadResult<std::optional<QVariantMap>> firstRowOf(DB& db, const QString& sql) {
    bool ok = false;
    std::optional<QVariantMap> row = db.selectFirst(sql, {}, &ok);
    return ok ? ReadResult<std::optional<QVariantMap>>::success(std::move(row))
              : ReadResult<std::optional<QVariantMap>>::failure(db.lastError());
}

}  // namespace

SessionStore::SessionStore(DB& db) : _db(db) {}

// COUNT(*) returns a row even for an empty table, so the flag reflects the query itself and the
// count is ignored.
bool SessionStore::accountsReadable() {
    bool ok = false;
    _db.selectValue(QStringLiteral("SELECT COUNT(*) FROM Users"), {}, &ok);
    return ok;
}

bool SessionStore::settingsReadable() {
    bool ok = false;
    _db.selectValue(QStringLiteral("SELECT COUNT(*) FROM Settings WHERE id = 1"), {}, &ok);
    return ok;
}

ReadResult<std::optional<QVariantMap>> SessionStore::firstAccount() {
    return firstRowOf(_db, QStringLiteral("SELECT id, userCode FROM Users ORDER BY rowid LIMIT 1"));
}

ReadResult<std::optional<QVariantMap>> SessionStore::firstRunRow() {
    return firstRowOf(_db, QStringLiteral("SELECT firstRun FROM Settings ORDER BY id ASC LIMIT 1"));
}

std::optional<QVariantMap> SessionStore::firstSettingsRow() {
    return _db.selectFirst(QStringLiteral("SELECT * FROM Settings ORDER BY id LIMIT 1"));
}

// The subquery picks the same row firstSettingsRow reads, so a read, change and write stay on one
// row.
bool SessionStore::writeFirstSettingsRow(const QVariantMap& row) {
    return _db
        .updateMap(QStringLiteral("Settings"), row,
                   QStringLiteral("id = (SELECT id FROM Settings ORDER BY id LIMIT 1)"), {})
        .ok;
}

bool SessionStore::writeAccountColumns(qint64 userId, const QVariantMap& row) {
    return _db.updateMap(QStringLiteral("Users"), row, QStringLiteral("id = ?"), {userId}).ok;
}
