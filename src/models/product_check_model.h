#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <optional>

// One line of a purchase invoice while it is entered, edited or shown; held in memory by the
// purchase screens, never stored as a row of its own.
class ProductCheckModel {
public:
    qint64 productId = 0;  // the product, or the raw material of a raw-material purchase
    QString productName;
    QString productUnit;
    QString kID;                // "" for raw materials
    double productCount = 0.0;  // stock when the line was made
    qint64 salePrice = 0;
    qint64 pastSalePrice = 0;
    qint64 pastProductionPrice = 0;
    qint64 productionPrice = 0;
    double count = 0.0;  // quantity bought
    std::optional<qint64> newSerial;
    qint64 finalPrice = 0;                    // the line's total
    QString inputText = QStringLiteral("0");  // the line's input field
    // The quantity or price field refused what was typed or shows the form's own figure: the
    // message it is held with until the person's next edit of it (kept with the line, so a
    // rebuilt field is held again). Never sent.
    std::optional<QString> countHold;
    std::optional<QString> priceHold;

    // Keys are the field names; "newSerial" is null when absent.
    QVariantMap toMap() const;
    QJsonObject toJson() const;
    // Fails when "productId" is missing or unusable; other numbers missing read 0.
    static std::optional<ProductCheckModel> fromMap(const QVariantMap& map,
                                                    QString* error = nullptr);
};
