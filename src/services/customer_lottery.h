#pragma once

#include "db/read_result.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

class RandomSource;

// The club lottery: which invoices earn a chance and the weighted draw of distinct winners.
// Runs on a worker with its own read connection; nothing here touches a widget.
namespace customerclub {

// One sale as the draw reads it.
struct LotteryInvoice {
    QString phone;
    QString date;       // Gregorian "year-month-day"
    qint64 amount = 0;  // what was paid, whole toman
};

struct LotteryInput {
    QList<LotteryInvoice> invoices;
    QString startDate;     // empty: no lower bound
    QString endDate;       // empty: no upper bound
    qint64 minAmount = 0;  // whole toman
    int winnerCount = 0;
};

struct LotteryWinner {
    QString phone;
    qint64 total = 0;   // the qualifying invoices' amounts, whole toman
    qint64 points = 0;  // the qualifying invoices
};

// The draw's end: the winners in rank order, or why it failed. `noInvoices` marks a store with
// no invoice that names a phone (nothing to draw from at all).
struct LotteryOutcome {
    QList<LotteryWinner> value;
    bool ok = true;
    QString error;
    bool noInvoices = false;
};

// Every invoice that names a phone, in the order the database gives them.
ReadResult<QList<LotteryInvoice>> readLotteryInvoices(QSqlDatabase connection);

// The weighted draw without replacement over candidates in their order: each pick chooses
// among those not yet drawn with a probability proportional to their points. At most `count`
// winners, in draw order.
QList<LotteryWinner> drawWinners(const QList<LotteryWinner>& candidates, qsizetype count,
                                 RandomSource& random);

// Filters the invoices (both range ends and the exact minimum count; a date that does not split
// into three parts at "-" is 1970-01-01; a part that is no integer fails the draw) and draws up
// to winnerCount distinct phones, each pick weighted by the qualifying invoices of the phones
// not yet drawn. The numbers come from `random`.
LotteryOutcome runLottery(const LotteryInput& input, RandomSource& random);

// The read and the draw in one go, for the worker: the start and end dates, the minimum and
// the winner count of `input` with the invoices read from `connection`.
LotteryOutcome readAndDraw(QSqlDatabase connection, LotteryInput input, RandomSource& random);

}  // namespace customerclub
