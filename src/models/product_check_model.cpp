/*
 * Converts one purchase invoice line to a map or a JSON object and back. toJson builds on toMap,
 * and fromMap reads the same keys through a FieldReader, so a key changed on one side has to
 * change on the other. The input text and the two hold messages are left out in both directions: a
 * line read back starts with their defaults.
 */
#include "models/product_check_model.h"

#include "models/record_fields.h"

QVariantMap ProductCheckModel::toMap() const {
    return {
        {QStringLiteral("productId"), productId},
        {QStringLiteral("productName"), recordfields::rowText(productName)},
        {QStringLiteral("productUnit"), recordfields::rowText(productUnit)},
        {QStringLiteral("kID"), recordfields::rowText(kID)},
        {QStringLiteral("productCount"), productCount},
        {QStringLiteral("salePrice"), salePrice},
        {QStringLiteral("pastSalePrice"), pastSalePrice},
        {QStringLiteral("pastProductionPrice"), pastProductionPrice},
        {QStringLiteral("productionPrice"), productionPrice},
        {QStringLiteral("count"), count},
        {QStringLiteral("newSerial"),
         newSerial ? QVariant(*newSerial) : QVariant::fromValue(nullptr)},
        {QStringLiteral("finalPrice"), finalPrice},
    };
}

QJsonObject ProductCheckModel::toJson() const {
    QJsonObject json = QJsonObject::fromVariantMap(toMap());
    // An absent serial stays in the object as a null key, whatever the variant conversion made of
    // it.
    if (!newSerial) {
        json.insert(QStringLiteral("newSerial"), QJsonValue::Null);
    }
    return json;
}

std::optional<ProductCheckModel> ProductCheckModel::fromMap(const QVariantMap& map,
                                                            QString* error) {
    recordfields::FieldReader r(map, QStringLiteral("ProductCheckModel"));
    ProductCheckModel line;
    line.productId = r.requiredInt("productId");
    line.productName = r.optionalText("productName", QString());
    line.productUnit = r.optionalText("productUnit", QString());
    line.kID = r.optionalText("kID", QString());
    line.productCount = r.optionalReal("productCount", 0.0);
    line.salePrice = r.optionalInt("salePrice", 0);
    line.pastSalePrice = r.optionalInt("pastSalePrice", 0);
    line.pastProductionPrice = r.optionalInt("pastProductionPrice", 0);
    line.productionPrice = r.optionalInt("productionPrice", 0);
    line.count = r.optionalReal("count", 0.0);
    line.newSerial = r.optionalIntOrAbsent("newSerial");
    line.finalPrice = r.optionalInt("finalPrice", 0);
    // The reader remembers a failure while the fields are filled, so one test after the last read
    // is enough; the half-filled line is dropped, and error is written only here.
    if (!r.ok()) {
        if (error) {
            *error = r.error();
        }
        return std::nullopt;
    }
    return line;
}
