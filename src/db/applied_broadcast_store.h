#pragma once

#include "db/read_result.h"

#include <QtGlobal>

class DB;

// The numbers of the broadcasts this device has applied (TemporaryData), read by the link to
// resume where it stopped; each read carries its success flag.
class AppliedBroadcastStore {
public:
    explicit AppliedBroadcastStore(DB& db);

    // The highest and the lowest number kept (0 when none is).
    ReadResult<qint64> lastAppliedId();
    ReadResult<qint64> firstAppliedId();
    ReadResult<bool> wasApplied(qint64 id);
    // The end of the unbroken run of numbers that starts at the lowest kept: every broadcast up
    // to it is held here (0 when none is kept). A number missing above it is a hole to fetch.
    ReadResult<qint64> appliedRunEnd();

    // The running number of the broadcast whose stock count a product holds (0 when none is
    // known): a count made earlier never replaces it.
    ReadResult<qint64> countOrder(qint64 productId);
    [[nodiscard]] bool storeCountOrder(qint64 productId, qint64 runningNumber);
    // The running number of the broadcast whose sale and buy prices (and previous prices) a
    // product holds (0 when none is known): prices set earlier never replace them.
    ReadResult<qint64> priceOrder(qint64 productId);
    [[nodiscard]] bool storePriceOrder(qint64 productId, qint64 runningNumber);

    // The table of count and price orders, beside the schema's tables: made (or given its price
    // column) on every open when missing.
    [[nodiscard]] static bool createCountOrderTable(DB& db);

private:
    DB& _db;
};
