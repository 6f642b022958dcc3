/*
 * Maps the signed-in account between its struct and a table row. Reading keeps NULL apart from
 * empty text for the optional fields, and writing turns a field without value back into NULL, so a
 * row survives the round trip in that respect. The three plain text fields have no such state and
 * fall back to empty text.
 */
#include "models/user_model.h"

#include "util/json_number.h"

namespace {

// A missing key and a NULL column both give no value; an empty text "" is still a value.
std::optional<QString> optionalText(const QVariantMap& row, const char* key) {
    const QVariant value = row.value(QLatin1String(key));
    if (value.isNull()) {
        return std::nullopt;
    }
    return value.toString();
}

std::optional<qint64> optionalInteger(const QVariantMap& row, const char* key) {
    return jsonnum::readWhole(row.value(QLatin1String(key)));
}

// An invalid QVariant is what Qt SQL binds as NULL; an empty QString would be stored as text
// instead.
QVariant orNull(const std::optional<QString>& value) {
    return value ? QVariant(*value) : QVariant();
}

QVariant orNull(const std::optional<qint64>& value) {
    return value ? QVariant(*value) : QVariant();
}

}  // namespace

userModel userModel::fromMap(const QVariantMap& row) {
    userModel user;
    user.id = optionalInteger(row, "id");
    // toString on a missing or NULL value gives "", so a row without these two still loads, with
    // empty texts.
    user.userName = row.value(QStringLiteral("userName")).toString();
    user.userCode = row.value(QStringLiteral("userCode")).toString();
    user.name = optionalText(row, "name");
    user.status = optionalText(row, "status");
    user.address = optionalText(row, "address");
    user.latitude = optionalText(row, "latitude");
    user.longitude = optionalText(row, "longitude");
    user.province = optionalText(row, "province");
    user.city = optionalText(row, "city");
    user.area = optionalText(row, "area");
    // NULL is folded into "" here, and toMap then writes that empty text, not NULL.
    user.lastClubDate = optionalText(row, "lastClubDate").value_or(QString());
    user.deviceNumber = optionalInteger(row, "deviceNumber");
    user.deviceCode = optionalText(row, "deviceCode");
    user.managerName = optionalText(row, "managerName");
    return user;
}

QVariantMap userModel::toMap() const {
    return {
        {QStringLiteral("id"), orNull(id)},
        {QStringLiteral("userName"), userName},
        {QStringLiteral("userCode"), userCode},
        {QStringLiteral("name"), orNull(name)},
        {QStringLiteral("status"), orNull(status)},
        {QStringLiteral("address"), orNull(address)},
        {QStringLiteral("latitude"), orNull(latitude)},
        {QStringLiteral("longitude"), orNull(longitude)},
        {QStringLiteral("province"), orNull(province)},
        {QStringLiteral("city"), orNull(city)},
        {QStringLiteral("area"), orNull(area)},
        {QStringLiteral("lastClubDate"), lastClubDate},
        {QStringLiteral("deviceNumber"), orNull(deviceNumber)},
        {QStringLiteral("deviceCode"), orNull(deviceCode)},
        {QStringLiteral("managerName"), orNull(managerName)},
    };
}
