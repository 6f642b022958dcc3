/*
 * Converts a product's formula to and from a row map, with JSON derived from that map. The
 * material list travels as opaque text: nothing here parses it.
 */
#include "models/store_init_product_formula.h"

#include "models/record_fields.h"

QVariantMap StoreInitProductFormula::toMap() const {
    return {{QStringLiteral("mainProductId"), mainProductId},
            {QStringLiteral("allInitProduct"), recordfields::rowText(allInitProduct)}};
}

QJsonObject StoreInitProductFormula::toJson() const {
    return QJsonObject::fromVariantMap(toMap());
}

std::optional<StoreInitProductFormula> StoreInitProductFormula::fromMap(const QVariantMap& map,
                                                                        QString* error) {
    recordfields::FieldReader r(map, QStringLiteral("StoreInitProductFormula"));
    StoreInitProductFormula formula;
    // Both fields are required, so a row without its list is refused and does not fall back to the
    // member's default "[]".
    formula.mainProductId = r.requiredInt("mainProductId");
    formula.allInitProduct = r.requiredText("allInitProduct");
    if (!r.ok()) {
        if (error) {
            *error = r.error();
        }
        return std::nullopt;
    }
    return formula;
}
