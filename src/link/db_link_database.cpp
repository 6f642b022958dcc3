#include "link/db_link_database.h"

#include "db/db.h"
#include "models/user_model.h"

namespace {

QVariant valueOrThrow(const QString& sql, const QVariantList& values = {}) {
    bool ok = false;
    const QVariant value = DB::instance().selectValue(sql, values, &ok);
    if (!ok) {
        throw LinkDatabaseError("a database read failed");
    }
    return value;
}

void check(bool written, const char* what) {
    if (!written) {
        throw LinkDatabaseError(what);
    }
}

}  // namespace

std::optional<LinkAccount> DbLinkDatabase::firstAccount() {
    bool ok = false;
    const std::optional<QVariantMap> row = DB::instance().selectFirst(
        QStringLiteral("SELECT id, userCode FROM Users ORDER BY rowid LIMIT 1"), {}, &ok);
    if (!ok) {
        throw LinkDatabaseError("the account row could not be read");
    }
    if (!row) {
        return std::nullopt;
    }
    return LinkAccount{row->value(QStringLiteral("id")).toLongLong(),
                       row->value(QStringLiteral("userCode")).toString()};
}

qint64 DbLinkDatabase::lastAppliedId() {
    return valueOrThrow(QStringLiteral("SELECT MAX(id) FROM TemporaryData")).toLongLong();
}

qint64 DbLinkDatabase::firstAppliedId() {
    return valueOrThrow(QStringLiteral("SELECT MIN(id) FROM TemporaryData")).toLongLong();
}

bool DbLinkDatabase::wasApplied(qint64 id) {
    return valueOrThrow(QStringLiteral("SELECT COUNT(*) FROM TemporaryData WHERE id = ?"), {id})
               .toLongLong() > 0;
}

void DbLinkDatabase::storeAppliedId(qint64 id) {
    check(DB::instance().upsertTemporaryData(id), "the broadcast number could not be stored");
}

std::optional<bool> DbLinkDatabase::firstRun() {
    bool ok = false;
    const std::optional<QVariantMap> row = DB::instance().selectFirst(
        QStringLiteral("SELECT firstRun FROM Settings ORDER BY id ASC LIMIT 1"), {}, &ok);
    if (!ok) {
        throw LinkDatabaseError("the Settings row could not be read");
    }
    if (!row) {
        return std::nullopt;
    }
    return row->value(QStringLiteral("firstRun")).toLongLong() == 1;
}

void DbLinkDatabase::clearFirstRun() {
    // No Settings row: nothing to clear.
    check(DB::instance().updateFirstRun(0) != WriteResult::Failed,
          "the first-run marker could not be cleared");
}

void DbLinkDatabase::updateCurrentTurnIfGreater(int turn) {
    check(DB::instance().updateCurrentTurnIfGreater(turn), "the queue number could not be stored");
}

void DbLinkDatabase::updateTurnResetTime(const QString& time) {
    check(DB::instance().updateTurnResetTime(time), "the reset time could not be stored");
}

bool DbLinkDatabase::transaction(const std::function<bool()>& body) {
    return DB::instance().transaction(body);
}
