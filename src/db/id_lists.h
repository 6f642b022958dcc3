#pragma once

// Reads by a list of ids: the list bound as one value, and the rows put back in its order.

#include <QList>
#include <QString>
#include <QVariantMap>

namespace dbrecords {

// Ids as one JSON list, bound as a single value and read back with json_each, so one statement
// serves any number of ids.
QString idsAsJson(const QList<qint64>& ids);

// Rows read with `id IN (…)` or through json_each come back in the table's order; screens want
// them in the order of the ids they asked for. Ids with no row are left out, a repeated id
// gives its row again.
QList<QVariantMap> rowsInIdOrder(const QList<QVariantMap>& rows, const QList<qint64>& ids);

}  // namespace dbrecords
