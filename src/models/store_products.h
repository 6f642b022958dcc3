#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <optional>

// A product of the catalogue (one StoreProducts row), also used as a cart line: the cart-only
// fields carry the quantity taken, the stock that would remain and the line amount.
class StoreProducts {
public:
    qint64 id = 0;
    QString name;
    double count = 0.0;
    double pCount = 0.0;  // cart: stock left once this line's quantity is taken
    QString unit;
    QString expired;
    qint64 price = 0;
    qint64 pastPrice = 0;
    qint64 off = 0;  // whole percent
    qint64 productionPrice = 0;
    qint64 pastProductionPrice = 0;
    double finalPrice = 0.0;           // cart: the line amount
    std::optional<qint64> addedCount;  // table orders only; unset until a table screen sets it
    std::optional<qint64> isNew;       // table orders only; unset until a table screen sets it
    double saleCount = 0.0;
    double pSaleCount = 0.0;  // cart: quantity of this line
    QString kID;
    QString image;
    qint64 activePastPrice = 0;
    QString category;
    QString items = QStringLiteral("{}");
    QString quantityText;  // cart: the text of the line's quantity box
    // cart: the box refused what was typed or shows the form's own figure (the stock, the
    // bound): the message it is held with until the person's next edit of it.
    std::optional<QString> quantityHold;

    StoreProducts() = default;
    StoreProducts(qint64 id, QString name, double count, QString unit, QString expired,
                  qint64 price, qint64 pastPrice, qint64 off, qint64 productionPrice,
                  qint64 pastProductionPrice, double finalPrice, double saleCount, QString kID,
                  QString image, qint64 activePastPrice = 0, QString category = QString(),
                  QString items = QStringLiteral("{}"));

    // Reads a table row or a map written by toJson. Numbers are read tolerantly (an integer, a
    // real or numeric text; reals in integer fields are rounded), so one odd row never makes a
    // whole list unreadable. Fails (nullopt, with the reason in *error) only when one of the
    // required keys is missing, null or not of a usable kind.
    static std::optional<StoreProducts> fromMap(const QVariantMap& map, QString* error = nullptr);
    static std::optional<StoreProducts> fromJson(const QJsonObject& json, QString* error = nullptr);

    // The nineteen stored fields keyed by column name: the row insertProduct writes and the form
    // in which parked invoices hold cart lines.
    QVariantMap toMap() const;
    QJsonObject toJson() const;

    // The quantity box text: saleCount with no decimal places (1.0 gives "1").
    static QString formatQuantity(double saleCount);
};
