#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <optional>

// The production formula of one sale product: which raw materials, and how much of each, one
// unit takes. One formula per product (the writers by product keep that rule).
class StoreInitProductFormula {
public:
    qint64 mainProductId = 0;  // StoreProducts.id
    // JSON list of {"initProductId": integer, "count": real}.
    QString allInitProduct = QStringLiteral("[]");

    QVariantMap toMap() const;
    QJsonObject toJson() const;
    // Fails when "mainProductId" or "allInitProduct" is missing or unusable.
    static std::optional<StoreInitProductFormula> fromMap(const QVariantMap& map,
                                                          QString* error = nullptr);
};
