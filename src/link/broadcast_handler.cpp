/*
 * Takes incoming broadcasts one at a time or in bursts, finds the branch for their kind and runs
 * it inside a database transaction together with the record of the running number. Events raised
 * by a branch wait in a holder: a single broadcast passes them to the service after its own
 * commit, while one inside a slice passes them to the slice's holder, which is emptied after the
 * outer commit. The member _sliceEvents tells the two cases apart and also decides who takes the
 * writer turn. Exceptions from the work end in a Failed outcome.
 */
#include "link/broadcast_handler.h"

#include "bus/bus_events.h"
#include "link/link_database.h"
#include "bus/event_outlet.h"
#include "db/db.h"
#include "db/sold_line_fold.h"
#include "util/json_number.h"

#include <QDateTime>
#include <QDebug>
#include <QElapsedTimer>

#include <algorithm>
#include <exception>

namespace {

// Holds a branch's events until its transaction has committed.
class HeldEvents : public EventOutlet {
public:
    // Only stores the pair, in the order raised. When a broadcast fails, its holder goes out of
    // scope unflushed and the events vanish with it.
    void invoke(const QString& name, const QVariantMap& data) override {
        _events.emplace_back(name, data);
    }
    void flushTo(EventOutlet& outlet) {
        for (const auto& [name, data] : _events) {
            outlet.invoke(name, data);
        }
        _events.clear();
    }

private:
    std::vector<std::pair<QString, QVariantMap>> _events;
};

// A key holding null counts as missing, so {"message": null, "type": "addOrder"} gives the kind
// "addOrder".
bool isPresent(const QVariantMap& data, const QString& key) {
    const auto found = data.constFind(key);
    return found != data.constEnd() && found->isValid() && !found->isNull();
}

}  // namespace

// Database and service are kept as references, so both must outlive the handler. The kinds table
// is copied, so setKinds changes this handler alone.
BroadcastHandler::BroadcastHandler(LinkDatabase& database, EventOutlet& service, QString deviceId)
    : _database(database),
      _service(service),
      _deviceId(std::move(deviceId)),
      _kinds(broadcast::broadcastKinds()),
      _nowMs([] { return QDateTime::currentMSecsSinceEpoch(); }) {}

void BroadcastHandler::setKinds(std::vector<broadcast::BroadcastKind> kinds) {
    _kinds = std::move(kinds);
}

// Affects only the timestamp of the activity pulse; slices are timed by their own QElapsedTimer.
void BroadcastHandler::setClock(std::function<qint64()> nowMs) {
    _nowMs = std::move(nowMs);
}

BroadcastHandler::Outcome BroadcastHandler::_processSocketMessage(const QVariantMap& data,
                                                                  bool isTemp,
                                                                  qint64 replayEntryId) {
    try {
        _service.invoke(busevent::socketActivity, {{QStringLiteral("timestamp"), _nowMs()}});
    } catch (const std::exception& error) {
        // The activity pulse is cosmetic; handling goes on, but the failure is said.
        qWarning().noquote() << "Activity pulse failed: " + QString::fromUtf8(error.what());
    } catch (...) {
        qWarning() << "Activity pulse failed";
    }

    // Declared outside the try so that the catch blocks can still name the kind.
    QString kind;
    try {
        const QString messageKey = QStringLiteral("message");
        const QString typeKey = QStringLiteral("type");
        // "message" wins over "type". With neither, the fallback is still a QString, so the type
        // check passes and the table search decides.
        const QVariant kindValue = isPresent(data, messageKey) ? data.value(messageKey)
                                   : isPresent(data, typeKey)  ? data.value(typeKey)
                                                               : QVariant(QString());
        if (kindValue.typeId() != QMetaType::QString) {
            throw broadcast::BroadcastError(QStringLiteral("the kind is not text"));
        }
        kind = kindValue.toString();

        // The number this broadcast is recorded under once applied.
        qint64 recordId = 0;
        if (isTemp) {
            recordId = replayEntryId;
        } else if (isPresent(data, QStringLiteral("temporaryId"))) {
            // A missing temporaryId leaves recordId at 0, but one that is present and unreadable
            // fails the broadcast before anything is written.
            const auto given = jsonnum::readWhole(data.value(QStringLiteral("temporaryId")));
            if (!given) {
                throw broadcast::BroadcastError(
                    QStringLiteral("temporaryId is not a whole number"));
            }
            recordId = *given;
        }
        // A broadcast delivered twice (a repeated echo, a held live frame also in the backlog)
        // is applied once.
        if (recordId > 0 && _database.wasApplied(recordId)) {
            qDebug().noquote() << "Broadcast" << recordId << "already applied:" << kind;
            return Outcome::AlreadyApplied;
        }

        broadcast::Branch branch = nullptr;
        for (const broadcast::BroadcastKind& candidate : _kinds) {
            if (candidate.name == kind) {
                branch = candidate.branch;
                break;
            }
        }

        HeldEvents events;
        // A kind not in the table runs no branch and keeps this value, so its positive number is
        // recorded and a repeat is skipped.
        broadcast::BranchResult result = broadcast::BranchResult::Applied;
        // A burst's slice holds the turn already.
        std::unique_lock<std::mutex> turn;
        if (_sliceEvents == nullptr) {
            turn = SoldLineFolder::instance().writerTurn();
        }
        const bool committed = _database.transaction([&] {
            if (branch) {
                result = branch(
                    broadcast::BroadcastContext{data, events, _deviceId, isTemp, kind, recordId});
            } else {
                qDebug().noquote() << "Unknown message type: " + kind;
            }
            // Replay entries are recorded whatever the branch made of them: the server has
            // settled them. A live broadcast only when it was applied.
            if (recordId > 0 && (isTemp || result == broadcast::BranchResult::Applied)) {
                _database.storeAppliedId(recordId);
            }
            return true;
        });
        if (turn.owns_lock()) {
            turn.unlock();  // before the events: a listener may write again
        }
        // Throwing leads to the catch blocks and Failed, and skips the flush below.
        if (!committed) {
            throw LinkDatabaseError("the transaction did not commit");
        }
        // Inside a slice only a savepoint is finished here; the outer transaction can still be
        // lost, so the events move to the slice's holder instead of the bus.
        if (_sliceEvents != nullptr) {
            events.flushTo(*_sliceEvents);
        } else {
            events.flushTo(_service);
            // A sale's sold lines are worked out after its commit, on a worker.
            SoldLineFolder::instance().noteWrites(DB::instance().filePath());
        }
        return result == broadcast::BranchResult::Applied ? Outcome::Applied : Outcome::NotApplied;
    } catch (const std::exception& error) {
        qDebug().noquote() << "Error processing socket message: " + kind + QStringLiteral(": ") +
                                  QString::fromUtf8(error.what());
    } catch (...) {
        qDebug().noquote() << "Error processing socket message: " + kind;
    }
    return Outcome::Failed;
}

std::vector<BroadcastHandler::Outcome> BroadcastHandler::processBurst(
    const QList<QueuedBroadcast>& burst) {
    std::vector<Outcome> outcomes(static_cast<size_t>(burst.size()), Outcome::Failed);
    qsizetype next = 0;
    // Terminates because a slice without mayTake moves next forward by at least one.
    while (next < burst.size()) {
        processSlice(burst, next, outcomes);
    }
    return outcomes;
}

void BroadcastHandler::processSlice(const QList<QueuedBroadcast>& burst, qsizetype& next,
                                    std::vector<Outcome>& outcomes,
                                    const std::function<bool(qsizetype)>& mayTake) {
    // The first broadcast is asked about before the transaction opens; a refusal leaves next and
    // the outcomes untouched.
    if (next >= burst.size() || (mayTake && !mayTake(next))) {
        return;
    }
    const qsizetype first = next;
    HeldEvents held;
    _sliceEvents = &held;
    QElapsedTimer slice;
    slice.start();
    bool committed = false;
    try {
        // Held for the whole slice including its commit, and released at the end of the try block,
        // before the events go out.
        const std::unique_lock turn = SoldLineFolder::instance().writerTurn();
        // Each broadcast's own transaction nests in this one as a savepoint.
        committed = _database.transaction([&] {
            // Time is checked after a broadcast, not during it. With three of 5 ms each, the
            // second starts at 5 ms, the check at 10 ms stops the slice, and the third waits for
            // the next one. A Failed outcome does not end the slice.
            do {
                const QueuedBroadcast& item = burst.at(next);
                outcomes[static_cast<size_t>(next)] =
                    _processSocketMessage(item.data, item.isTemp, item.replayEntryId);
                ++next;
            } while (next < burst.size() && slice.elapsed() < kBurstSliceMs &&
                     (!mayTake || mayTake(next)));
            return true;
        });
    } catch (const std::exception& error) {
        qDebug().noquote() << "Error committing broadcasts: " + QString::fromUtf8(error.what());
    } catch (...) {
        qDebug().noquote() << "Error committing broadcasts";
    }
    // Must be cleared on success and failure alike, since it points at a local of this call.
    _sliceEvents = nullptr;
    if (next == first) {
        ++next;  // the transaction never began: its broadcast is passed over, not tried forever
    }
    if (!committed) {
        qDebug().noquote() << QStringLiteral("Broadcasts %1 to %2 of a burst not committed")
                                  .arg(first + 1)
                                  .arg(next);
        // Savepoints fall with the outer transaction, so even outcomes set to Applied become
        // Failed. With first 4 and next 7, entries 4 to 6 are overwritten and the log says 5 to 7.
        std::fill(outcomes.begin() + first, outcomes.begin() + next, Outcome::Failed);
        return;
    }
    held.flushTo(_service);
    SoldLineFolder::instance().noteWrites(DB::instance().filePath(), int(next - first));
}
