/*
 * Gives the link a LinkDatabase without fields of its own: what is read or written lives in DB, so
 * two instances see the same rows and neither needs setting up before use.
 */
#pragma once

#include "link/link_database.h"

// The link's view of the local database, served by DB.
class DbLinkDatabase : public LinkDatabase {
public:
    std::optional<LinkAccount> firstAccount() override;
    qint64 lastAppliedId() override;
    qint64 firstAppliedId() override;
    bool wasApplied(qint64 id) override;
    void storeAppliedId(qint64 id) override;
    qint64 appliedRunEnd() override;
    std::optional<bool> firstRun() override;
    void clearFirstRun() override;
    void updateCurrentTurnIfGreater(int turn) override;
    void updateTurnResetTime(const QString& time) override;
    bool transaction(const std::function<bool()>& body) override;
};
