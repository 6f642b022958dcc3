#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <optional>

// A raw material (one StoreInitProducts row): bought from suppliers, consumed by production.
class StoreInitProduct {
public:
    qint64 id = 0;
    QString name;
    QString unit;
    qint64 price = 0;             // buying price per unit
    double count = 0.0;           // stock
    double inFormulaCount = 0.0;  // per unit of a product, on the production sheet's copies only

    // Keys "id", "name", "unit", "price", "count", "inFormulaCount" (a real).
    QVariantMap toMap() const;
    QJsonObject toJson() const;

    // Fails when "id", "price", "name", "unit" or "count" is missing or unusable; numbers are
    // read tolerantly. "inFormulaCount" reads 0 when null, empty or not a number.
    static std::optional<StoreInitProduct> fromMap(const QVariantMap& map,
                                                   QString* error = nullptr);
};
