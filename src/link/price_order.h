#pragma once

#include "db/applied_broadcast_store.h"

#include <QList>
#include <QSet>
#include <QtGlobal>

namespace broadcast {

// A product's sale price and its buy price, each with the previous one it moved aside, are those
// of the newest broadcast that set them: one applied late (a retried apply, a missed backlog
// page, a live broadcast ahead of the backlog) never writes over them, as its stock count never
// does (ServerStock). The two are ordered apart, since a broadcast may set only one of them.
// Used inside one broadcast's transaction; a failed read or write fails it.
class PriceOrder {
public:
    using Kind = AppliedBroadcastStore::PriceKind;

    // `runningNumber` orders the prices written (0: a broadcast without one, always written).
    explicit PriceOrder(qint64 runningNumber) : _runningNumber(runningNumber) {}

    // False when the product holds a price of that kind from a newer broadcast than this one.
    bool mayWrite(qint64 productId, Kind kind) const;
    // The products, among many, that hold a price of that kind from a newer broadcast.
    QSet<qint64> heldNewer(Kind kind) const;
    // This broadcast's price of that kind is now these products'.
    void record(const QList<qint64>& productIds, Kind kind) const;

private:
    qint64 _runningNumber = 0;
};

}  // namespace broadcast
