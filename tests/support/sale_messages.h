#pragma once

#include "models/order_lines.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

// Sale and purchase messages as the screens send them, for tests that play a store's day.
namespace salemessages {

// A sold line of a sale or a checkout: `count` of `product` at `price`, `off` off the line.
QVariantMap line(qint64 product, double count, qint64 price, qint64 off = 0);

// A purchased line of a purchase document: `count` of `product` (its name and unit as the form
// shows them) at `salePrice`, bought at `productionPrice`, its barcode left as it is.
QVariantMap purchaseLine(qint64 product, double count, const QString& name, const QString& unit,
                         qint64 salePrice, qint64 productionPrice);

// A new table order of `lines` at table `table`.
QVariantMap newTableOrder(const QList<orderlines::NewLine>& lines, const QString& table);

// Table order `order` checked out with `lines` to `phone` (none when empty), `off` off the
// invoice, with the invoice SMS when `sms`.
QVariantMap tableCheckout(qint64 order, const QVariantList& lines, const QString& phone, qint64 off,
                          bool sms);

}  // namespace salemessages
