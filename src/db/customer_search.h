#pragma once

#include <QFuture>
#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

class DB;

// The trigram index of the customers' name, phone, id and sequence number (StoreUsersSearch),
// kept by triggers on StoreUsers, so that a search for a text inside them reads only the
// customers that hold it instead of every row.
namespace customersearch {

// Makes the index from the customers in one transaction when any part of it is missing (made
// and dropped with the record indexes).
[[nodiscard]] bool create(DB& db);
[[nodiscard]] bool drop(DB& db);

// Whether the open file has every part of the index (a look at the schema only); nullopt when
// the schema cannot be read.
std::optional<bool> isWhole(DB& db);
// Whether the store has at most `limit` customers; counts no further than one past it.
bool hasAtMostCustomers(DB& db, int limit);

// Makes the index, as create does, on a write connection of its own to the file at `filePath`
// on a worker thread: a store opened without it stays live meanwhile, its searches scanning
// the table. When the future has finished, call recheck on the thread of DB.
QFuture<bool> createOnWorker(const QString& filePath);
// Makes the searches ask again whether the index is whole: after another connection made it, or
// an open that left it for later.
void recheck(DB& db);

// At most `limit` rows of `columns` of the customers that satisfy `condition` (over StoreUsers'
// own columns, its marks bound from `values`), in the table's own order. `text` must be one that
// every such row contains in its name, phone, id or sequence number (ignoring case): only the
// customers the index finds for it are tested. Without the index, or for a text under three
// characters, every row is. Columns and condition are fixed texts of the caller.
QList<QVariantMap> selectContaining(DB& db, const QString& text, const QString& columns,
                                    const QString& condition, const QVariantList& values,
                                    int limit);

}  // namespace customersearch
