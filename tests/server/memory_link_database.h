#pragma once

#include "link/link_database.h"

#include <QStringList>

#include <optional>
#include <set>

// The link's view of the database kept in memory, for tests of the link and the frame. Its
// transaction restores everything (the applied numbers and `rows`) when the body fails.
class MemoryLinkDatabase : public LinkDatabase {
public:
    std::optional<LinkAccount> account;
    std::set<qint64> applied;
    std::optional<bool> firstRunFlag = true;  // none: no Settings row
    std::optional<int> currentTurn;
    QString turnResetTime;
    // What test branches "write"; rolled back with the transaction.
    QStringList rows;
    // Makes every later call throw, as a broken database would.
    bool failing = false;
    int transactions = 0;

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

private:
    void check() const;
};
