#pragma once

#include <QHash>

#include <optional>

namespace broadcast {

// The stock a device keeps for a product is the server's latest count less what this device's
// own unsent sales still take: the server counts an offline sale only once it is uploaded, so its
// count written as it is would give those units back. Once the queue is empty the two agree.
// Used inside one broadcast's transaction; the unsent sales are read once, on first use.
class ServerStock {
public:
    // The count this device keeps when the server counts `serverCount`.
    double localCount(qint64 productId, double serverCount);
    // Writes that count and returns it; a failed read or write fails the broadcast.
    double store(qint64 productId, double serverCount);

private:
    std::optional<QHash<qint64, double>> _unsent;
};

}  // namespace broadcast
