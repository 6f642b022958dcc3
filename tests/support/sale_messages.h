#pragma once

#include "models/order_lines.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

// Sale messages as the screens send them, for tests that play a store's day.
namespace salemessages {

// A sold line of a sale or a checkout: `count` of `product` at `price`, `off` off the line.
QVariantMap line(qint64 product, double count, qint64 price, qint64 off = 0);

// A new table order of `lines` at table `table`.
QVariantMap newTableOrder(const QList<orderlines::NewLine>& lines, const QString& table);

// Table order `order` checked out with `lines` to `phone` (none when empty), `off` off the
// invoice, with the invoice SMS when `sms`.
QVariantMap tableCheckout(qint64 order, const QVariantList& lines, const QString& phone, qint64 off,
                          bool sms);

}  // namespace salemessages
