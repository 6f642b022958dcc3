/*
 * Draws lottery winners from stored invoices, weighting each phone by how many of its invoices
 * qualify. readAndDraw reads the invoices and hands them to runLottery, which filters them,
 * gathers them into one candidate per phone and passes the candidates to drawWinners. Each pick
 * there takes a random number below the sum of the points left, and ChanceTree finds the candidate
 * it falls on. A date part that is no integer leaves the parsing helpers as a DateError, which
 * runLottery turns into a failed outcome.
 */
#include "services/customer_lottery.h"

#include "db/worker_row_reads.h"
#include "platform/random_source.h"
#include "util/money.h"

#include <QDate>
#include <QHash>

#include <stdexcept>
#include <vector>

namespace customerclub {

namespace {

// A type of its own, so that runLottery catches a bad date and lets other exceptions pass through.
struct DateError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

qint64 datePart(const QString& text, const QString& whole) {
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok) {
        throw DateError(QStringLiteral("تاریخ نامعتبر: %1").arg(whole).toStdString());
    }
    return value;
}

// The day a stored date names; a month or day past its end runs on into the next ones, as a
// calendar day built from three numbers does.
QDate parseDate(const QString& text) {
    // An empty text also splits into one part and would become 1970-01-01, so callers test for
    // empty dates first.
    const QStringList parts = text.split(QLatin1Char('-'));
    if (parts.size() != 3) {
        return QDate(1970, 1, 1);
    }
    const qint64 year = datePart(parts.at(0), text);
    const qint64 month = datePart(parts.at(1), text);
    const qint64 day = datePart(parts.at(2), text);
    // Starting from 1 January keeps the steps on real days: "2024-02-30" goes to 1 February, then
    // 29 days on to 1 March.
    return QDate(int(year), 1, 1).addMonths(int(month - 1)).addDays(day - 1);
}

// Chances per candidate with the search "first candidate whose running sum passes r" in
// O(log n), so drawing every one of 20k candidates stays quick. A drawn candidate's chances
// become 0, which is the walk that passes over drawn candidates.
class ChanceTree {
public:
    explicit ChanceTree(const std::vector<qint64>& weights) : _tree(weights.size() + 1, 0) {
        for (std::size_t i = 0; i < weights.size(); ++i) {
            add(i, weights[i]);
        }
        // The largest power of two not above the number of weights, the first step find tries.
        _top = 1;
        while (_top * 2 <= weights.size()) {
            _top *= 2;
        }
    }
    void add(std::size_t index, qint64 delta) {
        // i & (~i + 1) is the lowest set bit of i. Slots count from 1, so in a tree of 8 a change
        // at index 4 updates slots 5, 6 and 8.
        for (std::size_t i = index + 1; i < _tree.size(); i += i & (~i + 1)) {
            _tree[i] += delta;
        }
    }
    // The first index whose running sum exceeds r (r below the total).
    std::size_t find(qint64 r) const {
        std::size_t position = 0;
        for (std::size_t step = _top; step > 0; step /= 2) {
            const std::size_t next = position + step;
            // Equality moves on too, which is what passes over zero weights. With weights 2, 0, 3
            // and r = 2, slot 2 holds 2, so position becomes 2 and r 0; slot 3 holds 3 and stops
            // the walk, giving index 2.
            if (next < _tree.size() && _tree[next] <= r) {
                position = next;
                r -= _tree[next];
            }
        }
        return position;  // 0-based index of the next candidate
    }

private:
    std::vector<qint64> _tree;
    std::size_t _top = 1;
};

}  // namespace

ReadResult<QList<LotteryInvoice>> readLotteryInvoices(QSqlDatabase connection) {
    QList<LotteryInvoice> invoices;
    const QString error = workerrows::eachInvoiceWithPhone(
        connection, [&](const QVariant& phone, const QVariant& date, qint64 paid) {
            invoices.append({phone.toString(), date.toString(), paid});
        });
    if (!error.isEmpty()) {
        return ReadResult<QList<LotteryInvoice>>::failure(error);
    }
    return ReadResult<QList<LotteryInvoice>>::success(std::move(invoices));
}

QList<LotteryWinner> drawWinners(const QList<LotteryWinner>& candidates, qsizetype count,
                                 RandomSource& random) {
    QList<LotteryWinner> winners;
    // A zero or negative count gives no winners, as the loop below does not start.
    const qsizetype target = std::min<qsizetype>(candidates.size(), count);
    std::vector<qint64> weights;
    weights.reserve(std::size_t(candidates.size()));
    qint64 remaining = 0;
    for (const LotteryWinner& candidate : candidates) {
        weights.push_back(candidate.points);
        remaining += candidate.points;
    }
    ChanceTree tree(weights);
    // Candidates without points cannot be drawn, so the list may end short of target; the test
    // also keeps below from being asked for a number under 0.
    while (winners.size() < target && remaining >= 1) {
        const qint64 r = qint64(random.below(quint64(remaining)));
        const std::size_t chosen = tree.find(r);
        const LotteryWinner& winner = candidates.at(qsizetype(chosen));
        winners.append(winner);
        // The tree and remaining must fall together, or a later r could lie past the tree's total.
        // With points 2 and 3, r = 2 draws the second candidate and leaves 2 in both.
        tree.add(chosen, -winner.points);
        remaining -= winner.points;
    }
    return winners;
}

LotteryOutcome runLottery(const LotteryInput& input, RandomSource& random) {
    LotteryOutcome outcome;
    try {
        const std::optional<QDate> from =
            input.startDate.isEmpty() ? std::nullopt : std::optional(parseDate(input.startDate));
        const std::optional<QDate> to =
            input.endDate.isEmpty() ? std::nullopt : std::optional(parseDate(input.endDate));
        QList<LotteryWinner> candidates;
        QHash<QString, qsizetype> indexOf;
        for (const LotteryInvoice& invoice : input.invoices) {
            if (invoice.phone.isEmpty() || invoice.date.isEmpty()) {
                continue;
            }
            // Parsed before the amount is tested, so a malformed date fails the draw even on an
            // invoice below the minimum.
            const QDate day = parseDate(invoice.date);
            if ((from && day < *from) || (to && day > *to) || invoice.amount < input.minAmount) {
                continue;
            }
            // The hash keeps positions, not pointers, because append may move the candidates in
            // memory.
            auto found = indexOf.constFind(invoice.phone);
            if (found == indexOf.constEnd()) {
                found = indexOf.insert(invoice.phone, candidates.size());
                candidates.append({invoice.phone, 0, 0});
            }
            LotteryWinner& candidate = candidates[*found];
            // Only the points weigh in the draw: three small invoices give three times the chance
            // of one large one, whatever the totals.
            candidate.points += 1;
            candidate.total = money::Total(candidate.total).add(invoice.amount).value();
        }
        outcome.value = drawWinners(candidates, input.winnerCount, random);
    } catch (const DateError& error) {
        outcome.ok = false;
        outcome.error = QString::fromStdString(error.what());
        outcome.value.clear();
    }
    return outcome;
}

LotteryOutcome readAndDraw(QSqlDatabase connection, LotteryInput input, RandomSource& random) {
    const auto invoices = readLotteryInvoices(connection);
    LotteryOutcome outcome;
    if (!invoices.ok) {
        outcome.ok = false;
        outcome.error = invoices.error;
        return outcome;
    }
    if (invoices.value.isEmpty()) {
        // ok stays true here, so callers must look at noInvoices as well; invoices that are all
        // filtered out give an empty list without this mark.
        outcome.noInvoices = true;
        return outcome;
    }
    input.invoices = invoices.value;
    return runLottery(input, random);
}

}  // namespace customerclub
