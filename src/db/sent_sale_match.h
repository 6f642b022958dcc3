#pragma once

#include <QHash>
#include <QString>
#include <QVariantMap>

#include <optional>

class DB;

// Finding again a sale this device sent once the server registered it: the registered row
// keeps neither the pay id nor the local id, but the device's code, its sequence number and the
// same products in the same quantities tell it apart from a later sale that took the number.
namespace sentsale {

// The quantity of each product in a sale's lines (the JSON text of its "allOrders").
QHash<qint64, double> quantitiesOf(const QString& allOrders);

// The stored sale of `deviceCode` numbered `seqId` whose lines hold `quantities`, as its row's
// "id" and "seqId"; nullopt when none. `read` (when given) is false when the read failed.
std::optional<QVariantMap> find(DB& db, const QString& deviceCode, qint64 seqId,
                                const QHash<qint64, double>& quantities, bool* read = nullptr);

}  // namespace sentsale
