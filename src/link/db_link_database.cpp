/*
 * Carries the link's reads and writes to short-lived stores over DB::instance() and turns a
 * store's failure report into a LinkDatabaseError. Reads test ok before the value is used and
 * writes go through check, so a failed read is not mistaken for an empty result. The exception is
 * transaction, which passes DB's own bool back.
 */
#include "link/db_link_database.h"

#include "db/db.h"
#include "db/applied_broadcast_store.h"
#include "db/session_store.h"
#include "models/user_model.h"
#include "db/account_store.h"
#include "db/queue_number_store.h"
#include "db/settings_store.h"

namespace {

// Tests ok before touching value, so a failed read throws instead of passing for a 0 or a false.
template <typename T>
T valueOrThrow(const ReadResult<T>& read) {
    if (!read.ok) {
        throw LinkDatabaseError("a database read failed");
    }
    return read.value;
}

void check(bool written, const char* what) {
    if (!written) {
        throw LinkDatabaseError(what);
    }
}

}  // namespace

std::optional<LinkAccount> DbLinkDatabase::firstAccount() {
    const ReadResult<std::optional<QVariantMap>> read = SessionStore(DB::instance()).firstAccount();
    if (!read.ok) {
        throw LinkDatabaseError("the account row could not be read");
    }
    const std::optional<QVariantMap>& row = read.value;
    // The read worked but found no row: that is an answer, not an error, so the caller gets an
    // empty optional.
    if (!row) {
        return std::nullopt;
    }
    return LinkAccount{row->value(QStringLiteral("id")).toLongLong(),
                       row->value(QStringLiteral("userCode")).toString()};
}

qint64 DbLinkDatabase::lastAppliedId() {
    return valueOrThrow(AppliedBroadcastStore(DB::instance()).lastAppliedId());
}

qint64 DbLinkDatabase::firstAppliedId() {
    return valueOrThrow(AppliedBroadcastStore(DB::instance()).firstAppliedId());
}

bool DbLinkDatabase::wasApplied(qint64 id) {
    return valueOrThrow(AppliedBroadcastStore(DB::instance()).wasApplied(id));
}

void DbLinkDatabase::storeAppliedId(qint64 id) {
    check(AccountStore(DB::instance()).upsertTemporaryData(id),
          "the broadcast number could not be stored");
}

qint64 DbLinkDatabase::appliedRunEnd() {
    return valueOrThrow(AppliedBroadcastStore(DB::instance()).appliedRunEnd());
}

std::optional<bool> DbLinkDatabase::firstRun() {
    const ReadResult<std::optional<QVariantMap>> read = SessionStore(DB::instance()).firstRunRow();
    if (!read.ok) {
        throw LinkDatabaseError("the Settings row could not be read");
    }
    const std::optional<QVariantMap>& row = read.value;
    if (!row) {
        return std::nullopt;
    }
    // Only a stored 1 counts as first run; another number, or a value that does not convert to
    // one, gives false.
    return row->value(QStringLiteral("firstRun")).toLongLong() == 1;
}

// Only WriteResult::Failed throws; any other result counts as done.
void DbLinkDatabase::clearFirstRun() {
    // No Settings row: nothing to clear.
    check(SettingsStore(DB::instance()).updateFirstRun(0) != WriteResult::Failed,
          "the first-run marker could not be cleared");
}

void DbLinkDatabase::updateCurrentTurnIfGreater(int turn) {
    check(QueueNumberStore(DB::instance()).updateCurrentTurnIfGreater(turn),
          "the queue number could not be stored");
}

void DbLinkDatabase::updateTurnResetTime(const QString& time) {
    check(QueueNumberStore(DB::instance()).updateTurnResetTime(time),
          "the reset time could not be stored");
}

// A false result is not raised as a LinkDatabaseError, so the caller has to look at it.
bool DbLinkDatabase::transaction(const std::function<bool()>& body) {
    return DB::instance().transaction(body);
}
