/*
 * Reads an open table order from loosely typed input, where the same field may come as text,
 * number, bool or parsed JSON, and settles each on one type. The order lines always end up as
 * text, and the approval as a bool. toJson writes the settled values, which fromJson accepts
 * again.
 */
#include "models/waiting_invoice.h"

#include "util/json_number.h"

#include <QJsonDocument>
#include <QJsonValue>

namespace {

QString text(const QVariant& value, const QString& fallback = QString()) {
    if (!value.isValid() || value.isNull()) {
        return fallback;
    }
    return value.toString();
}

}  // namespace

WaitingInvoice WaitingInvoice::fromJson(const QVariantMap& map) {
    WaitingInvoice order;
    // An id or queue number with a fraction is none at all.
    order.id = jsonnum::readWhole(map.value(QStringLiteral("id"))).value_or(0);
    order.turn = int(jsonnum::readWhole(map.value(QStringLiteral("turn"))).value_or(0));
    order.sender = text(map.value(QStringLiteral("sender")));
    order.number = text(map.value(QStringLiteral("number")));
    order.address = text(map.value(QStringLiteral("address")));
    // The fallback is for a missing or null value only; an empty text stays empty.
    order.tableNumber = text(map.value(QStringLiteral("tableNumber")), QStringLiteral("0"));

    const QVariant lines = map.value(QStringLiteral("allOrders"));
    if (!lines.isValid() || lines.isNull()) {
        order.allOrders = QStringLiteral("{}");
    } else if (lines.typeId() == QMetaType::QString) {
        // Text is passed on unparsed, because a strict JSON parser would reject bare keys or
        // single quotes.
        order.allOrders = lines.toString();
    } else {
        // Lines that arrive already parsed, as a list or map, are written back to compact JSON
        // text.
        order.allOrders =
            QString::fromUtf8(QJsonDocument::fromVariant(lines).toJson(QJsonDocument::Compact));
    }

    const QVariant approved = map.value(QStringLiteral("approved"));
    // Chosen by the stored type, since QVariant's own toBool would take the text "true" or the
    // number 2 as approved. Here only true, "1" and 1 count; null, missing and other types end in
    // the default.
    switch (approved.typeId()) {
        case QMetaType::Bool:
            order.approved = approved.toBool();
            break;
        case QMetaType::QString:
            order.approved = approved.toString() == QLatin1String("1");
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Double:
            order.approved = approved.toDouble() == 1.0;
            break;
        default:
            order.approved = false;
    }
    return order;
}

// `deleting` is left out because it is a passing state of the list.
QVariantMap WaitingInvoice::toJson() const {
    return {{QStringLiteral("id"), id},
            {QStringLiteral("sender"), sender},
            {QStringLiteral("number"), number},
            {QStringLiteral("tableNumber"), tableNumber},
            {QStringLiteral("allOrders"), allOrders},
            {QStringLiteral("address"), address},
            {QStringLiteral("approved"), approved},
            {QStringLiteral("turn"), turn}};
}
