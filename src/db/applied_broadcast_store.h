#pragma once

#include "db/read_result.h"

#include <QList>
#include <QSet>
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
    // A product's sale price and its buy price are ordered apart: a broadcast may set either.
    enum class PriceKind { Sale, Production };
    // The running number of the broadcast whose price of that kind (and previous price) a product
    // holds (0 when none is known): a price set earlier never replaces it.
    ReadResult<qint64> priceOrder(qint64 productId, PriceKind kind);
    // The products that hold a price of that kind from a broadcast newer than `runningNumber`.
    ReadResult<QSet<qint64>> productsWithNewerPrices(qint64 runningNumber, PriceKind kind);
    [[nodiscard]] bool storePriceOrder(const QList<qint64>& productIds, qint64 runningNumber,
                                       PriceKind kind);

    // The table of count and price orders, beside the schema's tables: made (or given its price
    // column) on every open when missing.
    [[nodiscard]] static bool createCountOrderTable(DB& db);

private:
    DB& _db;
};
