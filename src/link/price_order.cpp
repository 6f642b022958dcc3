#include "link/price_order.h"

#include "db/applied_broadcast_store.h"
#include "db/db.h"
#include "link/broadcast_reading.h"

namespace broadcast {

bool PriceOrder::mayWrite(qint64 productId) const {
    if (_runningNumber <= 0)
        return true;
    const ReadResult<qint64> newest = AppliedBroadcastStore(DB::instance()).priceOrder(productId);
    need(newest.ok, "priceOrder");
    return newest.value <= _runningNumber;
}

void PriceOrder::record(qint64 productId) const {
    if (_runningNumber > 0)
        need(AppliedBroadcastStore(DB::instance()).storePriceOrder(productId, _runningNumber),
             "storePriceOrder");
}

}  // namespace broadcast
