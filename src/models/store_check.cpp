/*
 * Converts a supplier's cheque or debt record to a row map or JSON and reads it back. toJson
 * builds on toMap, so the two share their keys and text handling. fromMap collects its fields
 * through one FieldReader and decides on success once, at the end.
 */
#include "models/store_check.h"

#include "models/record_fields.h"

// Only the due date goes through padDate; addedDate is written as held.
QVariantMap StoreCheck::toMap() const {
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("storeProviderId"), storeProviderId},
        {QStringLiteral("price"), price},
        {QStringLiteral("factorCode"), recordfields::rowText(factorCode)},
        {QStringLiteral("code"), recordfields::rowText(code)},
        {QStringLiteral("description"), recordfields::rowText(description)},
        {QStringLiteral("date"), recordfields::rowText(recordfields::padDate(date))},
        {QStringLiteral("checkType"), recordfields::rowText(checkType)},
        {QStringLiteral("allLogs"), recordfields::rowText(allLogs)},
        {QStringLiteral("addedDate"), recordfields::rowText(addedDate)},
        {QStringLiteral("isPassed"), isPassed},
        {QStringLiteral("finalPrice"),
         finalPrice ? QVariant(*finalPrice) : QVariant::fromValue(nullptr)},
    };
}

QJsonObject StoreCheck::toJson() const {
    QJsonObject json = QJsonObject::fromVariantMap(toMap());
    if (!finalPrice) {
        // Sets the null explicitly, so the key stays in the JSON when there is no total and does
        // not depend on how the variant converts.
        json.insert(QStringLiteral("finalPrice"), QJsonValue::Null);
    }
    return json;
}

std::optional<StoreCheck> StoreCheck::fromMap(const QVariantMap& map, QString* error) {
    recordfields::FieldReader r(map, QStringLiteral("StoreCheck"));
    StoreCheck check;
    check.id = r.requiredInt("id");
    check.storeProviderId = r.requiredInt("storeProviderId");
    check.price = r.requiredInt("price");
    check.isPassed = r.requiredInt("isPassed");
    check.factorCode = r.requiredText("factorCode");
    check.code = r.requiredText("code");
    check.description = r.requiredText("description");
    check.date = r.requiredText("date");
    check.checkType = r.requiredText("checkType");
    check.allLogs = r.requiredText("allLogs");
    check.addedDate = r.requiredText("addedDate");
    // Kept as an optional rather than defaulted to 0, so an absent total stays distinct from a
    // total of zero.
    check.finalPrice = r.optionalRealOrAbsent("finalPrice");
    // The fields above are assigned before any failure is looked at; a partly filled check is
    // dropped here and never reaches the caller.
    if (!r.ok()) {
        if (error) {
            *error = r.error();
        }
        return std::nullopt;
    }
    return check;
}
