#pragma once

#include "link/broadcast_branches.h"

#include <QHash>

#include <optional>

namespace broadcast {

// The one way a branch changes a product's stored stock: writes it and tells the screens
// ("changeProductCount", raised once the broadcast has committed), so every counter and stock
// card shows the stock stored, whichever broadcast changed it. A failed write fails the
// broadcast.
void writeStock(const BroadcastContext& ctx, qint64 productId, double count);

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
    // The broadcast's running number orders the counts written (0: a broadcast without one,
    // written as before); each count written is told to the screens (writeStock).
    explicit ServerStock(const BroadcastContext& ctx)
        : _ctx(ctx), _runningNumber(ctx.runningNumber) {}

    // The count this device keeps when the server counts `serverCount`.
    double localCount(qint64 productId, double serverCount);
    // Writes that count and returns it, or returns the count kept when a newer one is stored; a
    // failed read or write fails the broadcast.
    double store(qint64 productId, double serverCount);

private:
    const BroadcastContext& _ctx;
    qint64 _runningNumber = 0;
    std::optional<QHash<qint64, double>> _unsent;
};

}  // namespace broadcast
