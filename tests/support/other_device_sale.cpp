/*
 * Builds the broadcast as a variant map, with fixed device, date and time and the caller's lines
 * parsed from JSON.
 */
#include "support/other_device_sale.h"

#include "support/two_devices.h"

#include <QJsonArray>
#include <QJsonDocument>

QVariantMap otherDeviceSale(qint64 id, qint64 seqId, const QString& lines, const QString& phone,
                            bool credit, qint64 paid) {
    // Text that is not a JSON array gives an empty allOrders. seqId travels as text, while
    // invoiceId stays a number.
    return {{"message", "addMainOrder"},
            {"deviceId", TwoDevices::kOtherDevice},
            {"invoiceId", id},
            {"off", 0},
            {"phone", phone},
            {"debt", paid},
            {"hasDebt", credit},
            {"seqId", QString::number(seqId)},
            {"turn", 0},
            {"deviceCode", "D2"},
            {"date", "2025-03-07"},
            {"time", "09:10"},
            {"allOrders", QJsonDocument::fromJson(lines.toUtf8()).array().toVariantList()},
            {"allNewProductCount", QVariantList{}}};
}
