/*
 * Answers the link's database calls from plain fields that a test sets and reads directly. Each
 * public method first runs check(), so setting failing turns every call into a LinkDatabaseError
 * before anything changes. transaction() runs its body against the live fields and puts back its
 * copies when the body returns false or throws.
 */
#include "server/memory_link_database.h"

void MemoryLinkDatabase::check() const {
    if (failing) {
        throw LinkDatabaseError("database unavailable");
    }
}

std::optional<LinkAccount> MemoryLinkDatabase::firstAccount() {
    check();
    return account;
}

qint64 MemoryLinkDatabase::lastAppliedId() {
    check();
    return applied.empty() ? 0 : *applied.rbegin();
}

qint64 MemoryLinkDatabase::firstAppliedId() {
    check();
    return applied.empty() ? 0 : *applied.begin();
}

bool MemoryLinkDatabase::wasApplied(qint64 id) {
    check();
    return applied.count(id) > 0;
}

void MemoryLinkDatabase::storeAppliedId(qint64 id) {
    check();
    applied.insert(id);
}

qint64 MemoryLinkDatabase::appliedRunEnd() {
    check();
    if (applied.empty()) {
        return 0;
    }
    // The run starts at the smallest number, not at 1: {3, 4, 5, 8} ends at 5.
    qint64 end = *applied.begin();
    while (applied.count(end + 1) > 0) {
        ++end;
    }
    return end;
}

std::optional<bool> MemoryLinkDatabase::firstRun() {
    check();
    return firstRunFlag;
}

void MemoryLinkDatabase::clearFirstRun() {
    check();
    if (firstRunFlag) {
        firstRunFlag = false;
    }
}

void MemoryLinkDatabase::updateCurrentTurnIfGreater(int turn) {
    check();
    if (!currentTurn || turn > *currentTurn) {
        currentTurn = turn;
    }
}

void MemoryLinkDatabase::updateTurnResetTime(const QString& time) {
    check();
    turnResetTime = time;
}

bool MemoryLinkDatabase::transaction(const std::function<bool()>& body) {
    check();
    ++transactions;
    // Only these two are put back; a turn, reset time or first-run flag changed by the body stays.
    const auto savedApplied = applied;
    const auto savedRows = rows;
    try {
        if (body()) {
            return true;
        }
    } catch (...) {
        applied = savedApplied;
        rows = savedRows;
        throw;
    }
    applied = savedApplied;
    rows = savedRows;
    return false;
}
