/*
 * Turns an id list into JSON text for a query and sorts the rows that come back into the order of
 * that list.
 */
#include "db/id_lists.h"

#include <QHash>

namespace dbrecords {

// Ids 4 and 9 give "[4,9]"; an empty list gives "[]", which is still valid JSON.
QString idsAsJson(const QList<qint64>& ids) {
    QString json = QStringLiteral("[");
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (i > 0) {
            json += QLatin1Char(',');
        }
        json += QString::number(ids[i]);
    }
    return json + QLatin1Char(']');
}

QList<QVariantMap> rowsInIdOrder(const QList<QVariantMap>& rows, const QList<qint64>& ids) {
    QHash<qint64, const QVariantMap*> byId;
    byId.reserve(rows.size());
    for (const QVariantMap& row : rows) {
        // Points into rows, which outlives the map; if two rows share an id, the later one wins.
        byId.insert(row.value(QStringLiteral("id")).toLongLong(), &row);
    }
    QList<QVariantMap> ordered;
    ordered.reserve(ids.size());
    for (const qint64 id : ids) {
        if (const auto found = byId.constFind(id); found != byId.cend()) {
            ordered.append(**found);
        }
    }
    return ordered;
}

}  // namespace dbrecords
