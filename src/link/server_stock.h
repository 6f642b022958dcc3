#pragma once

#include <QHash>

#include <optional>

namespace broadcast {

// The stock a device keeps for a product is the server's latest count less what this device's
// own unsent sales still take: the server counts an offline sale only once it is uploaded, so its
// count written as it is would give those units back. Once the queue is empty the two agree.
// Used inside one broadcast's transaction; the unsent sales are read once, on first use.
//
// A count is the server's after the broadcast of a running number: one applied late (a retried
// apply, a missed backlog page, a live broadcast ahead of the backlog) is older than the count
// the product holds and never replaces it, else the stock would go back.
class ServerStock {
public:
    // `runningNumber` orders the counts written (0: a broadcast without one, written as before).
    explicit ServerStock(qint64 runningNumber) : _runningNumber(runningNumber) {}

    // The count this device keeps when the server counts `serverCount`.
    double localCount(qint64 productId, double serverCount);
    // Writes that count and returns it, or returns the count kept when a newer one is stored; a
    // failed read or write fails the broadcast.
    double store(qint64 productId, double serverCount);

private:
    qint64 _runningNumber = 0;
    std::optional<QHash<qint64, double>> _unsent;
};

}  // namespace broadcast
