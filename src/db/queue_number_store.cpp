#include "db/queue_number_store.h"

#include <algorithm>
#include <functional>

#include "db/db.h"
#include "db/turn_cycle.h"
#include "db/settings_store.h"

#include "platform/clock.h"
#include "util/date_text.h"

#include <QDateTime>

// Daily queue numbers: 1, 2, 3 ... within a cycle that starts at the store's reset time.

namespace {

const QString kDefaultResetTime = QStringLiteral("00:00");
const QString kFirstRow = QStringLiteral("id = (SELECT id FROM Settings ORDER BY id LIMIT 1)");
const QString kTurnRowQuery = QStringLiteral(
    "SELECT turnResetTime, lastTurnResetDate, currentTurn FROM Settings "
    "ORDER BY id LIMIT 1");

// The turn columns of the Settings row, read as the counter needs them; the defaults stand for
// no row at all.
struct TurnRow {
    QString resetTime = kDefaultResetTime;
    QString lastDate;
    int current = 0;
};

// The last number given out in the cycle of `cycleDate`: a stored number of an older cycle is
// spent, the daily reset having passed since.
int turnOfCycle(const TurnRow& stored, const QString& cycleDate) {
    return stored.lastDate == cycleDate ? stored.current : 0;
}

TurnRow readTurnRow(const QVariantMap& row) {
    TurnRow turn;
    const QString storedReset = row.value(QStringLiteral("turnResetTime")).toString().trimmed();
    if (!storedReset.isEmpty()) {
        turn.resetTime = storedReset;
    }
    turn.lastDate = row.value(QStringLiteral("lastTurnResetDate")).toString().trimmed();
    turn.current = int(row.value(QStringLiteral("currentTurn")).toDouble());
    return turn;
}

// Runs `change` on the stored turn columns in one transaction (nothing when there is no Settings
// row: no row is made here), logging `failure` with the error when it fails.
bool changeStoredTurn(DB& db, const std::function<bool()>& addColumns, const char* failure,
                      const std::function<bool(const TurnRow&)>& change) {
    const bool ok = db.transaction([&] {
        if (!addColumns()) {
            return false;
        }
        bool readOk = false;
        const std::optional<QVariantMap> row = db.selectFirst(kTurnRowQuery, {}, &readOk);
        if (!readOk) {
            return false;
        }
        return !row || change(readTurnRow(*row));
    });
    if (!ok) {
        qDebug("%s: %s", failure, qPrintable(db.lastError()));
    }
    return ok;
}

}  // namespace

QueueNumberStore::QueueNumberStore(DB& db) : _db(db) {}

bool QueueNumberStore::addTurnColumns() {
    return _db.addColumnIfNotExists(QStringLiteral("Settings"), QStringLiteral("currentTurn"),
                                    QStringLiteral("INTEGER NOT NULL DEFAULT 0")) &&
           _db.addColumnIfNotExists(QStringLiteral("Settings"), QStringLiteral("turnResetTime"),
                                    QStringLiteral("TEXT NOT NULL DEFAULT '00:00'")) &&
           _db.addColumnIfNotExists(QStringLiteral("Settings"), QStringLiteral("lastTurnResetDate"),
                                    QStringLiteral("TEXT NOT NULL DEFAULT ''"));
}

bool QueueNumberStore::makeSettingsRowIfMissing() {
    bool ok = false;
    if (SettingsStore(_db).settingsRowExists(&ok) || !ok) {
        return ok;
    }
    return SettingsStore(_db).insertDefaultSettings();
}

QString QueueNumberStore::turnCycleDateAt(const QDateTime& moment, const QString& resetTime) {
    const QStringList pieces = resetTime.split(QLatin1Char(':'));
    bool hourOk = false;
    int hour = pieces.value(0).toInt(&hourOk);
    int minute = 0;
    if (!hourOk) {
        hour = 0;
    } else if (pieces.size() >= 2) {
        bool minuteOk = false;
        minute = pieces.at(1).toInt(&minuteOk);
        if (!minuteOk) {
            minute = 0;
        }
    }
    // Out-of-range parts roll over into the neighbouring days ("24:00" is tomorrow's midnight).
    const QDateTime resetMoment =
        QDateTime(moment.date(), QTime(0, 0)).addSecs(qint64(hour) * 3600 + qint64(minute) * 60);
    const QDate cycleDate =
        moment < resetMoment ? moment.addSecs(-24 * 3600).date() : moment.date();
    return datetext::writeDate(cycleDate);
}

QString QueueNumberStore::_getCurrentTurnCycleDate(const QString& resetTime) {
    return turnCycleDateAt(_db.clock().now(), resetTime);
}

QString QueueNumberStore::currentTurnCycleDate() {
    return _getCurrentTurnCycleDate(getTurnResetTime());
}

int QueueNumberStore::getNextTurn(bool* ok) {
    int next = 1;
    // One unit: the number read and the number written cannot be split by another write.
    const bool written = _db.transaction([&] {
        if (!addTurnColumns() || !makeSettingsRowIfMissing()) {
            return false;
        }
        bool readOk = false;
        const std::optional<QVariantMap> row = _db.selectFirst(kTurnRowQuery, {}, &readOk);
        if (!readOk) {
            return false;
        }
        const TurnRow stored = row ? readTurnRow(*row) : TurnRow{};
        const QString cycleDate = _getCurrentTurnCycleDate(stored.resetTime);
        next = turnOfCycle(stored, cycleDate) + 1;
        return _db.exec(QStringLiteral("UPDATE Settings SET currentTurn = ?, lastTurnResetDate = ? "
                                       "WHERE ") +
                            kFirstRow,
                        {next, cycleDate});
    });
    if (ok) {
        *ok = written;
    }
    if (!written) {
        qDebug("Error generating next turn: %s", qPrintable(_db.lastError()));
        return 1;
    }
    return next;
}

bool QueueNumberStore::resetTurn() {
    const bool ok = _db.transaction([&] {
        if (!addTurnColumns()) {
            return false;
        }
        const QString cycleDate = _getCurrentTurnCycleDate(getTurnResetTime());
        if (!makeSettingsRowIfMissing()) {
            return false;
        }
        return _db.exec(QStringLiteral("UPDATE Settings SET currentTurn = 0, lastTurnResetDate = ? "
                                       "WHERE ") +
                            kFirstRow,
                        {cycleDate});
    });
    if (!ok) {
        qDebug("Error resetting turn: %s", qPrintable(_db.lastError()));
    }
    return ok;
}

bool QueueNumberStore::updateCurrentTurnIfGreater(int turn, const QString& cycleDate) {
    return changeStoredTurn(
        _db, [this] { return addTurnColumns(); }, "Error updating currentTurn if greater",
        [&](const TurnRow& stored) {
            const int current = stored.current;
            // The clock is read only when the cycles differ: a local time costs a time-zone
            // look-up, and the sales of a day all carry the stored cycle.
            if (!cycleDate.isEmpty() && stored.lastDate != cycleDate) {
                if (cycleDate == _getCurrentTurnCycleDate(stored.resetTime)) {
                    // The stored number belongs to an older cycle: the broadcast's number is the
                    // current cycle's, whatever its size, and it carries its cycle date along.
                    return _db.exec(QStringLiteral("UPDATE Settings SET currentTurn = ?, "
                                                   "lastTurnResetDate = ? WHERE ") +
                                        kFirstRow,
                                    {turn, cycleDate});
                }
            }
            if (turn <= current) {
                return true;
            }
            return _db.exec(
                QStringLiteral("UPDATE Settings SET currentTurn = ? WHERE ") + kFirstRow, {turn});
        });
}

bool QueueNumberStore::takeStoreTurn(std::optional<int> storeTurn) {
    return changeStoredTurn(
        _db, [this] { return addTurnColumns(); }, "Error taking the store's currentTurn",
        [&](const TurnRow& stored) {
            const QString cycleDate = _getCurrentTurnCycleDate(stored.resetTime);
            int current = std::max(0, storeTurn.value_or(0));
            if (!storeTurn) {
                // A sale of this cycle: of a later day than the cycle's, or of its day from the
                // reset on.
                bool readOk = false;
                const QVariant latest = _db.selectValue(
                    QStringLiteral("SELECT MAX(turn) FROM StoreMainInvoices WHERE turn > 0 AND "
                                   "(date > ? OR (date = ? AND time >= ?))"),
                    {cycleDate, cycleDate, stored.resetTime}, &readOk);
                if (!readOk) {
                    return false;
                }
                current = latest.toInt();
            }
            return _db.exec(
                QStringLiteral("UPDATE Settings SET currentTurn = ?, lastTurnResetDate = ? "
                               "WHERE ") +
                    kFirstRow,
                {current, cycleDate});
        });
}

int turnOfCurrentCycle(DB& db) {
    // Without the turn columns the read fails, and no number was given out yet.
    const std::optional<QVariantMap> row = db.selectFirst(kTurnRowQuery);
    if (!row) {
        return 0;
    }
    const TurnRow stored = readTurnRow(*row);
    return turnOfCycle(stored, QueueNumberStore(db)._getCurrentTurnCycleDate(stored.resetTime));
}

int QueueNumberStore::getCurrentTurn() {
    if (!addTurnColumns()) {
        return 0;
    }
    return int(
        _db.selectValue(QStringLiteral("SELECT currentTurn FROM Settings ORDER BY id LIMIT 1"))
            .toDouble());
}

bool QueueNumberStore::setCurrentTurn(int turn) {
    const bool ok = _db.transaction([&] {
        if (!addTurnColumns()) {
            return false;
        }
        bool countOk = false;
        if (!SettingsStore(_db).settingsRowExists(&countOk)) {
            return countOk && SettingsStore(_db).insertDefaultSettings(turn);
        }
        return _db.exec(QStringLiteral("UPDATE Settings SET currentTurn = ? WHERE ") + kFirstRow,
                        {turn});
    });
    if (!ok) {
        qDebug("Error setting currentTurn: %s", qPrintable(_db.lastError()));
    }
    return ok;
}

QString QueueNumberStore::getTurnResetTime() {
    if (!addTurnColumns()) {
        return kDefaultResetTime;
    }
    const QString stored =
        _db.selectValue(QStringLiteral("SELECT turnResetTime FROM Settings ORDER BY id LIMIT 1"))
            .toString()
            .trimmed();
    return stored.isEmpty() ? kDefaultResetTime : stored;
}

bool QueueNumberStore::updateTurnResetTime(const QString& resetTime) {
    const bool ok = _db.transaction([&] {
        return addTurnColumns() && makeSettingsRowIfMissing() &&
               _db.exec(QStringLiteral("UPDATE Settings SET turnResetTime = ? WHERE ") + kFirstRow,
                        {resetTime});
    });
    if (!ok) {
        qDebug("Error updating turnResetTime: %s", qPrintable(_db.lastError()));
    }
    return ok;
}
