#pragma once

#include "link/broadcast_kinds.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <vector>

class EventOutlet;
class LinkDatabase;

// One broadcast of a burst, as _processSocketMessage takes it.
struct QueuedBroadcast {
    QVariantMap data;
    bool isTemp = false;
    qint64 replayEntryId = 0;
};

// The frame around the broadcast branches: takes a broadcast's kind, runs its branch, raises its
// events and records its running number. Each broadcast is all or nothing: the branch and the
// record of its number run in one database transaction, and the branch's events reach the bus
// only after that transaction has committed. A failure never reaches the caller.
class BroadcastHandler {
public:
    enum class Outcome {
        Applied,         // committed; the running number recorded when there was one
        NotApplied,      // committed, but nothing to record (a rejected sale)
        AlreadyApplied,  // that very running number was applied before: skipped
        Failed,          // rolled back; nothing recorded, no event of the branch raised
    };

    BroadcastHandler(LinkDatabase& database, EventOutlet& service, QString deviceId);

    // Handles one broadcast. isTemp marks an entry of a backlog replay, whose running number
    // is the entry's id (replayEntryId) rather than the broadcast's "temporaryId".
    Outcome _processSocketMessage(const QVariantMap& data, bool isTemp = false,
                                  qint64 replayEntryId = 0);

    // Handles a burst in order, each broadcast as _processSocketMessage does and all or nothing
    // on its own (a savepoint), but many under one commit: the commit costs more than most
    // broadcasts. A commit closes after kBurstSliceMs, so one slow broadcast or a long burst
    // never keeps the others' events back for long. A slice whose commit fails leaves nothing
    // recorded, so the backlog brings its broadcasts again; so does a process killed mid-slice.
    // Events reach the bus only after the commit that holds their broadcast.
    std::vector<Outcome> processBurst(const QList<QueuedBroadcast>& burst);
    // One slice of a burst, from its broadcast `next` on: at least one broadcast, then more
    // until kBurstSliceMs have passed, under one commit. Advances `next` past what it took and
    // sets their outcomes (outcomes holds one per broadcast of the burst). The link returns to
    // the event loop between slices, so a long burst never holds the UI thread for long.
    // `mayTake`, when given, is asked before each broadcast (inside the slice's transaction,
    // after the outcome of the one before is set): false ends the slice there, leaving `next`
    // at that broadcast, so the caller can hold the rest back (a live frame beyond a hole).
    void processSlice(const QList<QueuedBroadcast>& burst, qsizetype& next,
                      std::vector<Outcome>& outcomes,
                      const std::function<bool(qsizetype)>& mayTake = {});
    // Work of a slice before its commit (the commit adds a few milliseconds): with it, a slice
    // stays within a frame of the screen (16 ms).
    static constexpr int kBurstSliceMs = 8;

    const QString& deviceId() const { return _deviceId; }

    // Tests swap the kinds table or the clock.
    void setKinds(std::vector<broadcast::BroadcastKind> kinds);
    void setClock(std::function<qint64()> nowMs);

private:
    LinkDatabase& _database;
    EventOutlet& _service;
    QString _deviceId;
    std::vector<broadcast::BroadcastKind> _kinds;
    std::function<qint64()> _nowMs;
    // Set while a burst's slice is open: the events wait there for its commit.
    EventOutlet* _sliceEvents = nullptr;
};
