#pragma once

#include <QtGlobal>

namespace broadcast {

// A product's sale and buy prices, and the previous ones they moved aside, are those of the
// newest broadcast that set them: one applied late (a retried apply, a missed backlog page, a
// live broadcast ahead of the backlog) never writes over them, as its stock count never does
// (ServerStock). Used inside one broadcast's transaction; a failed read or write fails it.
class PriceOrder {
public:
    // `runningNumber` orders the prices written (0: a broadcast without one, always written).
    explicit PriceOrder(qint64 runningNumber) : _runningNumber(runningNumber) {}

    // False when the product holds prices of a newer broadcast than this one.
    bool mayWrite(qint64 productId) const;
    // This broadcast's prices are now the product's.
    void record(qint64 productId) const;

private:
    qint64 _runningNumber = 0;
};

}  // namespace broadcast
