/*
 * Turns a customer into a map or JSON and reads it back leniently. Both JSON methods go through
 * the map ones, so keys and defaults are decided in one place.
 */
#include "models/store_user.h"

#include "models/record_fields.h"
#include "util/json_number.h"

QVariantMap StoreUser::toMap() const {
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("seqId"), seqId},
        {QStringLiteral("name"), recordfields::rowText(name)},
        {QStringLiteral("phone"), recordfields::rowText(phone)},
        {QStringLiteral("address"), recordfields::rowText(address)},
        {QStringLiteral("selected"), selected ? 1 : 0},
        {QStringLiteral("lottery"), lottery.value_or(0)},
    };
}

QJsonObject StoreUser::toJson() const {
    return QJsonObject::fromVariantMap(toMap());
}

StoreUser StoreUser::fromMap(const QVariantMap& map, bool selectedWhenNull) {
    StoreUser user;
    user.id = jsonnum::intOr(map.value(QStringLiteral("id")), 0);
    user.seqId = jsonnum::intOr(map.value(QStringLiteral("seqId")), 0);
    user.name = recordfields::readText(map.value(QStringLiteral("name"))).value_or(QString());
    user.phone = recordfields::readText(map.value(QStringLiteral("phone"))).value_or(QString());
    user.address = recordfields::readText(map.value(QStringLiteral("address"))).value_or(QString());
    const QVariant selected = map.value(QStringLiteral("selected"));
    if (selected.isNull()) {
        user.selected = selectedWhenNull;
    } else {
        // Only 1 ticks the customer: 0, 2 or a value that gives no number all read as false,
        // whatever selectedWhenNull says.
        const auto flag = jsonnum::readInt(selected);
        user.selected = flag && *flag == 1;
    }
    // Stays optional here, but toMap writes an absent credit as 0, so the map no longer tells
    // "none" from 0.
    user.lottery = jsonnum::readInt(map.value(QStringLiteral("lottery")));
    return user;
}

// Takes the default selectedWhenNull, so JSON without "selected" gives a ticked customer.
StoreUser StoreUser::fromJson(const QJsonObject& json) {
    return fromMap(json.toVariantMap());
}
