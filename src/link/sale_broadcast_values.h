#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

class DB;

// The values the sale and table-order branches settle alike. Each runs inside a branch: a failed
// read or write throws, as the branch's own do.
namespace broadcast {

// The date of a new sale: the broadcast's own, else today, zero-padded like every stored date.
QString saleDate(const QVariantMap& data);
// The time of a new sale: the broadcast's own, else now, with seconds.
QString saleTime(const QVariantMap& data);

// "turn" when it holds a whole number above 0.
std::optional<qint64> givenTurn(const QVariantMap& data);
// The queue number of a new sale or order: the broadcast's, else `fallback` when above 0, else
// the next of this device's daily cycle; this device's current number never stays below it.
qint64 settleTurn(const QVariantMap& data, qint64 fallback = 0);

// A product's stored stock (nothing when it has no row here); a failed read throws.
std::optional<double> storedCount(DB& db, qint64 productId);

}  // namespace broadcast
