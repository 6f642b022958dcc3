// The values the sale and table-order branches settle alike: a sale's moment, its queue number and
// a product's stock as stored here.

#include "link/sale_broadcast_values.h"

#include "db/db.h"
#include "db/product_store.h"
#include "db/queue_number_store.h"
#include "link/broadcast_reading.h"
#include "util/date_text.h"

#include <QDateTime>
#include <QStringList>

namespace broadcast {

namespace {

const QString kDate = QStringLiteral("date");
const QString kTime = QStringLiteral("time");

// The daily cycle a broadcast's queue number was given out in, from its sale's date and time
// (now when it names none). Without it, a number of the new cycle from another device would
// raise the count but leave this device in the old cycle, and its next number would repeat 1.
QString turnCycleOf(const QVariantMap& data) {
    const QString dateText = saleDate(data);
    const QString timeText = saleTime(data);
    const QString resetTime = QueueNumberStore(DB::instance()).getTurnResetTime();
    // The sales of a burst mostly share their minute: the local-time conversions behind the cycle
    // date (a time-zone look-up each) are done once for them.
    struct Known {
        QString date, time, resetTime, cycleDate;
    };
    thread_local std::optional<Known> last;
    if (last && last->date == dateText && last->time == timeText && last->resetTime == resetTime)
        return last->cycleDate;
    const QDate date = datetext::readDate(dateText);
    const QStringList pieces = timeText.split(QLatin1Char(':'));
    bool hourOk = false;
    bool minuteOk = false;
    const int hour = pieces.value(0).toInt(&hourOk);
    const int minute = pieces.value(1).toInt(&minuteOk);
    const QTime time(hour, minute, pieces.size() > 2 ? pieces.at(2).toInt() : 0);
    if (!date.isValid() || !hourOk || !minuteOk || !time.isValid())
        return QString();
    const QString cycleDate = QueueNumberStore::turnCycleDateAt(QDateTime(date, time), resetTime);
    last = Known{dateText, timeText, resetTime, cycleDate};
    return cycleDate;
}

}  // namespace

// The date of a new sale: the broadcast's own, else today, zero-padded like every stored date.
QString saleDate(const QVariantMap& data) {
    if (!isAbsent(data, kDate)) {
        const QString given = textForm(data.value(kDate)).trimmed();
        if (!given.isEmpty())
            return given;
    }
    return datetext::writeDate(now().date());
}

// The time of a new sale: the broadcast's own, else now, written as the counter writes it (with
// seconds), so a sale's stored time has one form whichever device stored it.
QString saleTime(const QVariantMap& data) {
    if (!isAbsent(data, kTime)) {
        const QString given = textForm(data.value(kTime)).trimmed();
        if (!given.isEmpty())
            return given;
    }
    return datetext::writeTime(now().time(), true);
}

// "turn" when it holds a whole number above 0.
std::optional<qint64> givenTurn(const QVariantMap& data) {
    const auto n = wholeNumber(data.value(QStringLiteral("turn")));
    if (n && *n > 0)
        return n;
    return std::nullopt;
}

// The queue number of a new sale or order: the broadcast's, else the branch's own fall-back, else
// the next of this device's daily cycle. This device's current number never stays below it.
qint64 settleTurn(const QVariantMap& data, qint64 fallback) {
    DB& db = DB::instance();
    qint64 turn = 0;
    QString cycleDate;
    if (const auto given = givenTurn(data)) {
        turn = *given;
        cycleDate = turnCycleOf(data);
    } else if (fallback >= 1) {
        turn = fallback;
    } else {
        bool drawn = false;
        turn = QueueNumberStore(db).getNextTurn(&drawn);
        need(drawn, "getNextTurn");
    }
    need(QueueNumberStore(db).updateCurrentTurnIfGreater(static_cast<int>(turn), cycleDate),
         "updateCurrentTurnIfGreater");
    return turn;
}

// A product's stored stock (nothing when it has no row here); a failed read fails the broadcast
// rather than passing for a missing product or a stock of 0.
std::optional<double> storedCount(DB& db, qint64 productId) {
    bool read = false;
    const auto count = ProductStore(db).getProductCount(productId, &read);
    need(read, "getProductCount");
    return count;
}

}  // namespace broadcast
