/*
 * Recognises a stored sale by its content. A sale's lines, kept as JSON text, are reduced to one
 * total per product; the look-up fetches the rows sharing a device code and sequence number,
 * reduces each through the same function and returns the first whose totals agree.
 */
#include "db/sent_sale_match.h"

#include "db/db.h"
#include "util/json_number.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace sentsale {

QHash<qint64, double> quantitiesOf(const QString& allOrders) {
    QHash<qint64, double> quantities;
    const QJsonArray lines = QJsonDocument::fromJson(allOrders.toUtf8()).array();
    for (const QJsonValue& item : lines) {
        const QJsonObject line = item.toObject();
        // Several lines of one product add up: counts 2 and 1.5 of product 7 give 3.5 under key 7.
        quantities[jsonnum::intOr(line.value(QStringLiteral("productId")).toVariant(), 0)] +=
            jsonnum::realOr(line.value(QStringLiteral("count")).toVariant(), 0);
    }
    return quantities;
}

std::optional<QVariantMap> find(DB& db, const QString& deviceCode, qint64 seqId,
                                const QHash<qint64, double>& quantities, bool* read) {
    bool ok = false;
    // The condition is the device index's expression, so the look-up stays small.
    const QList<QVariantMap> rows = db.selectRows(
        QStringLiteral("SELECT id, seqId, allOrders FROM StoreMainInvoices WHERE deviceCode = ? "
                       "AND CAST(seqId AS INTEGER) = ?"),
        {deviceCode, seqId}, &ok);
    if (read)
        *read = ok;
    for (const QVariantMap& row : rows) {
        const QHash<qint64, double> stored =
            quantitiesOf(row.value(QStringLiteral("allOrders")).toString());
        // Equal sizes rule out a stored product that the sought sale lacks, since the loop walks
        // only the sought ones.
        bool same = stored.size() == quantities.size();
        // The tolerance absorbs rounding: 0.1 + 0.2 still matches 0.3.
        for (auto it = quantities.cbegin(); same && it != quantities.cend(); ++it) {
            same =
                stored.contains(it.key()) && std::abs(stored.value(it.key()) - it.value()) < 1e-6;
        }
        if (same)
            return QVariantMap{{QStringLiteral("id"), row.value(QStringLiteral("id"))},
                               {QStringLiteral("seqId"), row.value(QStringLiteral("seqId"))}};
    }
    return std::nullopt;
}

}  // namespace sentsale
