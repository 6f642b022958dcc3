#pragma once

#include <QList>
#include <QVariantMap>

namespace dbrecords {

// Rows read with `id IN (…)` or through json_each come back in the table's order; screens want
// them in the order of the ids they asked for. Ids with no row are left out, a repeated id
// gives its row again.
QList<QVariantMap> rowsInIdOrder(const QList<QVariantMap>& rows, const QList<qint64>& ids);

}  // namespace dbrecords
