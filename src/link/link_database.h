#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

// The account the link connects for: the first row of Users.
struct LinkAccount {
    qint64 id = 0;
    QString code;  // a credential: never logged

    bool operator==(const LinkAccount&) const = default;
};

// A database failure met by the link or the broadcast frame.
class LinkDatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the server link and the broadcast frame need of the local database. DbLinkDatabase
// serves it from DB; tests may use a memory form. Failures throw LinkDatabaseError.
class LinkDatabase {
public:
    virtual ~LinkDatabase() = default;

    // The first account row; none when the device is signed out.
    virtual std::optional<LinkAccount> firstAccount() = 0;

    // Running numbers of the broadcasts already applied (the replay marker is the highest).
    virtual qint64 lastAppliedId() = 0;   // 0 when none
    virtual qint64 firstAppliedId() = 0;  // 0 when none
    virtual bool wasApplied(qint64 id) = 0;
    virtual void storeAppliedId(qint64 id) = 0;
    // The end of the unbroken run of applied numbers from the lowest (0 when none): everything
    // up to it is held here; a number missing above it is a hole the backlog must fill.
    virtual qint64 appliedRunEnd() = 0;

    // The Settings row's first-run flag; none when there is no Settings row.
    virtual std::optional<bool> firstRun() = 0;
    virtual void clearFirstRun() = 0;

    // Queue state carried by backlog frames.
    virtual void updateCurrentTurnIfGreater(int turn) = 0;
    virtual void updateTurnResetTime(const QString& time) = 0;

    // Runs body as one all-or-nothing unit: commits when it returns true, rolls back when it
    // returns false or throws (the exception goes on). Returns whether it committed.
    virtual bool transaction(const std::function<bool()>& body) = 0;
};
