#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

class DB;

// The daily queue numbers, kept in the Settings row with the date of their cycle.
// Made where needed over the one connection: QueueNumberStore(DB::instance()).<read or write>.
class QueueNumberStore {
public:
    explicit QueueNumberStore(DB& db);

    // The next queue number of the current daily cycle, stored with the cycle date; 1 on error,
    // with *ok false (a caller that must not go on after a failed write asks for it).
    int getNextTurn(bool* ok = nullptr);
    // The cycle date ("2025-03-07") a moment belongs to under a reset time ("06:30"): moments
    // before the day's reset time belong to the previous day's cycle. Malformed parts count 0.
    static QString turnCycleDateAt(const QDateTime& moment, const QString& resetTime);
    // The cycle date of now under the stored reset time.
    QString _getCurrentTurnCycleDate(const QString& resetTime);
    QString currentTurnCycleDate();
    // Starts the cycle again: the next number is 1.
    [[nodiscard]] bool resetTurn();
    // Raises the stored number to `turn` when it is greater. With `cycleDate` (the cycle the
    // number was given out in, e.g. turnCycleDateAt(sale time)) equal to the current cycle,
    // a number from an older stored cycle is replaced and the cycle date stored with it, so
    // devices do not hand out the same numbers again after the daily reset.
    [[nodiscard]] bool updateCurrentTurnIfGreater(int turn, const QString& cycleDate = QString());
    // The queue as the store holds it, taken at a sign-in once the downloaded rows are stored.
    // `storeTurn` is the download's number: the last one the store gave out since the queue's
    // last reset (the daily one or a manual one), open table orders included; it is this cycle's
    // whatever the downloaded rows carry, since a row's number may have been given before that
    // reset. A download that names no number leaves the highest number of this cycle's
    // downloaded sales (a manual reset cannot be told from them then).
    [[nodiscard]] bool takeStoreTurn(std::optional<int> storeTurn);
    int getCurrentTurn();  // 0 when none or on error.
    [[nodiscard]] bool setCurrentTurn(int turn);
    QString getTurnResetTime();  // "00:00" when none or on error.
    [[nodiscard]] bool updateTurnResetTime(const QString& resetTime);

private:
    // Making the Settings row needs the queue columns first.
    friend class SettingsStore;

    [[nodiscard]] bool makeSettingsRowIfMissing();
    [[nodiscard]] bool addTurnColumns();

    DB& _db;
};
