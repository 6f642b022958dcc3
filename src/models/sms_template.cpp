/*
 * Converts a template to and from a table row, with the id kept optional both ways.
 */
#include "models/sms_template.h"

#include "util/json_number.h"

SmsTemplate SmsTemplate::fromMap(const QVariantMap& row) {
    SmsTemplate result;
    result.id = jsonnum::readWhole(row.value(QStringLiteral("id")));
    result.content = row.value(QStringLiteral("content")).toString();
    result.isActive = row.value(QStringLiteral("isActive")).toInt();
    return result;
}

QVariantMap SmsTemplate::toMap() const {
    // A template without an id writes a null variant here, so it is not mistaken for id 0.
    return {{QStringLiteral("id"), id ? QVariant(*id) : QVariant()},
            {QStringLiteral("content"), content},
            {QStringLiteral("isActive"), isActive}};
}
