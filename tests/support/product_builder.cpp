/*
 * Fills one product held by value: each setter writes to it as given and returns the same builder,
 * so calls chain in any order and the last call for a field wins. build() hands out a copy, so one
 * builder can make several products.
 */
#include "support/product_builder.h"

// The arguments go by position, and many neighbours share a type, so a reordered model constructor
// could still compile with values in the wrong fields.
ProductBuilder::ProductBuilder(qint64 id)
    : _product(id, QStringLiteral("کالا %1").arg(id), 0.0, QStringLiteral("عدد"), QString(), 0, 0,
               0, 0, 0, 0.0, 0.0, QString(), QString()) {}

ProductBuilder& ProductBuilder::name(const QString& name) {
    _product.name = name;
    return *this;
}

ProductBuilder& ProductBuilder::count(double count) {
    _product.count = count;
    // No setter changes pCount alone; a test that needs the two to differ changes the built copy.
    _product.pCount = count;
    return *this;
}

ProductBuilder& ProductBuilder::unit(const QString& unit) {
    _product.unit = unit;
    return *this;
}

ProductBuilder& ProductBuilder::price(qint64 price) {
    _product.price = price;
    return *this;
}

ProductBuilder& ProductBuilder::pastPrice(qint64 price) {
    _product.pastPrice = price;
    return *this;
}

ProductBuilder& ProductBuilder::cost(qint64 cost) {
    _product.productionPrice = cost;
    return *this;
}

ProductBuilder& ProductBuilder::pastCost(qint64 cost) {
    _product.pastProductionPrice = cost;
    return *this;
}

ProductBuilder& ProductBuilder::off(qint64 percent) {
    _product.off = percent;
    return *this;
}

ProductBuilder& ProductBuilder::code(const QString& kID) {
    _product.kID = kID;
    return *this;
}

ProductBuilder& ProductBuilder::image(const QString& image) {
    _product.image = image;
    return *this;
}

ProductBuilder& ProductBuilder::category(const QString& category) {
    _product.category = category;
    return *this;
}

ProductBuilder& ProductBuilder::expired(const QString& date) {
    _product.expired = date;
    return *this;
}

ProductBuilder& ProductBuilder::items(const QString& items) {
    _product.items = items;
    return *this;
}
