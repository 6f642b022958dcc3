#pragma once

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

class DB;

// The trigram index of the customers' name, phone, id and sequence number (StoreUsersSearch),
// kept by triggers on StoreUsers, so that a search for a text inside them reads only the
// customers that hold it instead of every row.
namespace customersearch {

// Makes the index from the customers in one transaction when any part of it is missing (made
// and dropped with the record indexes).
[[nodiscard]] bool create(DB& db);
[[nodiscard]] bool drop(DB& db);

// At most `limit` rows of `columns` of the customers that satisfy `condition` (over StoreUsers'
// own columns, its marks bound from `values`), in the table's own order. `text` must be one that
// every such row contains in its name, phone, id or sequence number (ignoring case): only the
// customers the index finds for it are tested. Without the index, or for a text under three
// characters, every row is. Columns and condition are fixed texts of the caller.
QList<QVariantMap> selectContaining(DB& db, const QString& text, const QString& columns,
                                    const QString& condition, const QVariantList& values,
                                    int limit);

}  // namespace customersearch
