#include "models/sms_template.h"

SmsTemplate SmsTemplate::fromMap(const QVariantMap& row) {
    SmsTemplate result;
    const QVariant id = row.value(QStringLiteral("id"));
    bool ok = false;
    const qint64 number = id.toLongLong(&ok);
    if (!id.isNull() && ok) {
        result.id = number;
    }
    result.content = row.value(QStringLiteral("content")).toString();
    result.isActive = row.value(QStringLiteral("isActive")).toInt();
    return result;
}

QVariantMap SmsTemplate::toMap() const {
    return {{QStringLiteral("id"), id ? QVariant(*id) : QVariant()},
            {QStringLiteral("content"), content},
            {QStringLiteral("isActive"), isActive}};
}
