#pragma once

#include "models/store_products.h"

#include <QString>

// The catalogue product the tests use: id, name "کالا <id>", unit "عدد", no stock, no prices,
// made as the model's constructor makes a stored row (the cart's stock left equals the stock,
// nothing taken). The chained setters change only what a test is about:
// ProductBuilder(3).name("چای").count(5).price(12000).build().
class ProductBuilder {
public:
    explicit ProductBuilder(qint64 id);

    ProductBuilder& name(const QString& name);
    // The stock; the cart's stock left follows it.
    ProductBuilder& count(double count);
    ProductBuilder& unit(const QString& unit);
    ProductBuilder& price(qint64 price);
    ProductBuilder& pastPrice(qint64 price);
    // The production price.
    ProductBuilder& cost(qint64 cost);
    ProductBuilder& pastCost(qint64 cost);
    // Whole percent.
    ProductBuilder& off(qint64 percent);
    // The barcode (kID).
    ProductBuilder& code(const QString& kID);
    ProductBuilder& image(const QString& image);
    ProductBuilder& category(const QString& category);
    ProductBuilder& expired(const QString& date);
    // The extra fields as JSON text ("{}" when none).
    ProductBuilder& items(const QString& items);

    StoreProducts build() const { return _product; }
    operator StoreProducts() const { return _product; }

private:
    StoreProducts _product;
};
