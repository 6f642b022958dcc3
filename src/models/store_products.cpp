/*
 * Builds catalogue products, which also serve as cart lines, and converts them to and from row
 * maps and JSON. The constructor and fromMap both end in the same starting state: pCount equals
 * the stock, pSaleCount equals saleCount and quantityText shows that quantity. The JSON functions
 * pass through the map ones, so the field rules live in one place.
 */
#include "models/store_products.h"

#include "models/record_fields.h"

#include <cmath>

// The parameters share the members' names; inside the parentheses of the initialisers the
// parameter is meant, which is why the moves take from the arguments. addedCount, isNew and
// quantityHold are not set here and start without a value.
StoreProducts::StoreProducts(qint64 id, QString name, double count, QString unit, QString expired,
                             qint64 price, qint64 pastPrice, qint64 off, qint64 productionPrice,
                             qint64 pastProductionPrice, double finalPrice, double saleCount,
                             QString kID, QString image, qint64 activePastPrice, QString category,
                             QString items)
    : id(id),
      name(std::move(name)),
      count(count),
      pCount(count),
      unit(std::move(unit)),
      expired(std::move(expired)),
      price(price),
      pastPrice(pastPrice),
      off(off),
      productionPrice(productionPrice),
      pastProductionPrice(pastProductionPrice),
      finalPrice(finalPrice),
      saleCount(saleCount),
      pSaleCount(saleCount),
      kID(std::move(kID)),
      image(std::move(image)),
      activePastPrice(activePastPrice),
      category(std::move(category)),
      items(std::move(items)),
      quantityText(formatQuantity(saleCount)) {}

QString StoreProducts::formatQuantity(double saleCount) {
    // Rounds for display only: 2.6 gives "3" while saleCount keeps 2.6.
    return QString::number(saleCount, 'f', 0);
}

std::optional<StoreProducts> StoreProducts::fromMap(const QVariantMap& map, QString* error) {
    using namespace recordfields;
    FieldReader r(map, QStringLiteral("StoreProducts"));
    StoreProducts p;
    p.id = r.requiredInt("id");
    p.name = r.requiredText("name");
    p.count = r.requiredReal("count");
    p.unit = r.requiredText("unit");
    p.expired = r.requiredText("expired");
    // Read with a default, like the other optional keys below, so a row without a category still
    // loads.
    p.category = r.optionalText("category", QString());
    p.price = r.requiredInt("price");
    p.productionPrice = r.requiredInt("productionPrice");
    p.finalPrice = r.requiredReal("finalPrice");
    p.saleCount = r.requiredReal("saleCount");
    p.kID = r.requiredText("kID");
    p.image = r.requiredText("image");
    p.off = r.optionalInt("off", 0);
    p.pastPrice = r.optionalInt("pastPrice", 0);
    p.pastProductionPrice = r.optionalInt("pastProductionPrice", 0);
    p.activePastPrice = r.optionalInt("activePastPrice", 0);
    // Falls back to an empty JSON object, the same as the member's own default, and not to an
    // empty text.
    p.items = r.optionalText("items", QStringLiteral("{}"));
    // r gathers the outcome of the reads above, so this check must follow the last of them.
    if (!r.ok()) {
        if (error) {
            *error = r.error();
        }
        return std::nullopt;
    }
    // The cart fields start from the stock and the kept quantity, whatever the map holds.
    p.pCount = p.count;
    // A line saved with count 10, pCount 7, saleCount 1 and pSaleCount 3 comes back with pCount 10
    // and pSaleCount 1. finalPrice is kept as read.
    p.pSaleCount = p.saleCount;
    p.quantityText = formatQuantity(p.saleCount);
    return p;
}

std::optional<StoreProducts> StoreProducts::fromJson(const QJsonObject& json, QString* error) {
    return fromMap(json.toVariantMap(), error);
}

// Leaves out addedCount, isNew, quantityText and quantityHold, so these do not survive a round
// trip; fromMap rebuilds only quantityText. The expiry date is padded on the way out, so it can
// differ in form from the member.
QVariantMap StoreProducts::toMap() const {
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), recordfields::rowText(name)},
        {QStringLiteral("count"), count},
        {QStringLiteral("pCount"), pCount},
        {QStringLiteral("unit"), recordfields::rowText(unit)},
        {QStringLiteral("off"), off},
        {QStringLiteral("expired"), recordfields::rowText(recordfields::padDate(expired))},
        {QStringLiteral("price"), price},
        {QStringLiteral("pastPrice"), pastPrice},
        {QStringLiteral("productionPrice"), productionPrice},
        {QStringLiteral("pastProductionPrice"), pastProductionPrice},
        {QStringLiteral("finalPrice"), finalPrice},
        {QStringLiteral("saleCount"), saleCount},
        {QStringLiteral("pSaleCount"), pSaleCount},
        {QStringLiteral("kID"), recordfields::rowText(kID)},
        {QStringLiteral("image"), recordfields::rowText(image)},
        {QStringLiteral("category"), recordfields::rowText(category)},
        {QStringLiteral("activePastPrice"), activePastPrice},
        {QStringLiteral("items"), recordfields::rowText(items)},
    };
}

QJsonObject StoreProducts::toJson() const {
    return QJsonObject::fromVariantMap(toMap());
}
