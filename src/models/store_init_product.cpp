/*
 * Converts a raw material to and from a row map, with JSON derived from that same map. Reading
 * gathers the fields first and then either returns the whole material or nothing with the reader's
 * reason.
 */
#include "models/store_init_product.h"

#include "models/record_fields.h"

QVariantMap StoreInitProduct::toMap() const {
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), recordfields::rowText(name)},
        {QStringLiteral("unit"), recordfields::rowText(unit)},
        {QStringLiteral("price"), price},
        {QStringLiteral("count"), count},
        {QStringLiteral("inFormulaCount"), inFormulaCount},
    };
}

QJsonObject StoreInitProduct::toJson() const {
    return QJsonObject::fromVariantMap(toMap());
}

std::optional<StoreInitProduct> StoreInitProduct::fromMap(const QVariantMap& map, QString* error) {
    recordfields::FieldReader r(map, QStringLiteral("StoreInitProduct"));
    StoreInitProduct material;
    material.id = r.requiredInt("id");
    material.name = r.requiredText("name");
    material.unit = r.requiredText("unit");
    material.price = r.requiredInt("price");
    material.count = r.requiredReal("count");
    // Optional because only the production sheet's copies carry it; a stock row without it must
    // still load.
    material.inFormulaCount = r.optionalReal("inFormulaCount", 0.0);
    if (!r.ok()) {
        // The reason is written only if the caller passed a pointer, which is null by default.
        if (error) {
            *error = r.error();
        }
        return std::nullopt;
    }
    return material;
}
