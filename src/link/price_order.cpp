/*
 * Compares a broadcast's running number with the one stored per product and price kind. A number
 * of 0 or below skips the store entirely: nothing is held back and nothing recorded.
 */
#include "link/price_order.h"

#include "db/db.h"
#include "link/broadcast_reading.h"

namespace broadcast {

bool PriceOrder::mayWrite(qint64 productId, Kind kind) const {
    if (_runningNumber <= 0)
        return true;
    const ReadResult<qint64> newest =
        AppliedBroadcastStore(DB::instance()).priceOrder(productId, kind);
    need(newest.ok, "priceOrder");
    // Equality passes, so a broadcast applied again may rewrite its own price: with 41 stored, 41
    // and 42 may write, 40 may not.
    return newest.value <= _runningNumber;
}

QSet<qint64> PriceOrder::heldNewer(Kind kind) const {
    if (_runningNumber <= 0)
        return {};
    const ReadResult<QSet<qint64>> newer =
        AppliedBroadcastStore(DB::instance()).productsWithNewerPrices(_runningNumber, kind);
    need(newer.ok, "productsWithNewerPrices");
    return newer.value;
}

void PriceOrder::record(const QList<qint64>& productIds, Kind kind) const {
    if (_runningNumber > 0)
        need(
            AppliedBroadcastStore(DB::instance()).storePriceOrder(productIds, _runningNumber, kind),
            "storePriceOrder");
}

}  // namespace broadcast
