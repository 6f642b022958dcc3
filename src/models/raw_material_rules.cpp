/*
 * Computes the costs, totals and shortages of raw materials, writes the request messages for
 * material changes, purchases and production, and recognises the events that answer them. Each
 * request has a matching test that rebuilds the expected values from the same input and compares
 * them with the event, so a change to what a message sends usually needs the same change in its
 * test. Messages are put together as text to keep their key order. The functions hold no state
 * between calls; a caller keeps the change or the lines it sent until the answer arrives.
 */
#include "models/raw_material_rules.h"

#include "util/json_number.h"
#include "util/money.h"
#include "util/ordered_json.h"

#include <QJsonArray>
#include <QStringList>
#include <QJsonDocument>

#include <cmath>

namespace rawmaterial {

namespace {

// Two quantities are the same when they differ by no more than a JSON round trip can make.
bool sameAmount(double a, double b) {
    // The tolerance is 1e-9 up to an amount of 1 and grows in proportion above it: 0.1 × 3 and 0.3
    // differ in the last bits and match, while at 2,000,000 a gap of up to 0.002 passes.
    return std::fabs(a - b) <= 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

// A count as the applying side reads it: a number, or 0.
double countAsApplied(const QVariant& value) {
    return jsonnum::readReal(value).value_or(0.0);
}

QVariantList listOf(const QVariant& value) {
    // An event may carry its list as JSON text or as a real list. Text that does not parse to a
    // list gives an empty one, which matches only an empty expectation.
    if (value.typeId() == QMetaType::QString) {
        return QJsonDocument::fromJson(value.toString().toUtf8()).array().toVariantList();
    }
    return value.toList();
}

// Whether `items` lists exactly the expected (id, amount) pairs, in order.
bool sameAmounts(const QVariantList& items, const QList<QPair<qint64, double>>& expected) {
    // Equal sizes rule out extra or missing items and keep expected.at(i) within range below.
    if (items.size() != expected.size()) {
        return false;
    }
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QVariantMap item = items.at(i).toMap();
        const auto id = jsonnum::readWhole(item.value(QStringLiteral("productId")));
        const auto amount = jsonnum::readReal(item.value(QStringLiteral("count")));
        // The id and the amount are tested for presence before they are dereferenced, so an
        // unreadable item is a mismatch and not a 0. The same materials in another order do not
        // match either.
        if (!id || *id != expected.at(i).first || !amount ||
            !sameAmount(*amount, expected.at(i).second)) {
            return false;
        }
    }
    return true;
}

// {"key":[items...], ...rest}: a list written from its items' own texts ahead of an ordered object.
QString withListFirst(const QString& key, const QStringList& items, const QString& rest) {
    // mid(1) drops the opening brace of rest: key "k", item {"a":1} and rest {"b":2} give
    // {"k":[{"a":1}],"b":2}. The comma is written regardless, so rest must have at least one
    // member, and the items go in unescaped, so each must already be valid JSON.
    return QStringLiteral("{\"") + key + QStringLiteral("\":[") + items.join(QLatin1Char(',')) +
           QStringLiteral("],") + rest.mid(1);
}

QString withoutSeparators(const QString& text) {
    QString plain = text;
    plain.remove(QLatin1Char(','));
    return plain.trimmed();
}

}  // namespace

StoreInitProduct materialFromResult(const QVariantMap& result) {
    StoreInitProduct material;
    const QVariant id = result.value(QStringLiteral("productId"));
    // An id held as text is trimmed before it is read; one that is no whole number ends as 0.
    material.id = jsonnum::readWhole(
                      id.typeId() == QMetaType::QString ? QVariant(id.toString().trimmed()) : id)
                      .value_or(0);
    material.name = result.value(QStringLiteral("name")).toString();
    material.unit = result.value(QStringLiteral("unit")).toString();
    const QVariant price = result.value(QStringLiteral("price"));
    // Only text needs its separators removed, so " 12,000 " gives 12000; a numeric price is read
    // directly.
    material.price =
        price.typeId() == QMetaType::QString
            ? jsonnum::readWhole(QVariant(withoutSeparators(price.toString()))).value_or(0)
            : jsonnum::readWhole(price).value_or(0);
    material.count = jsonnum::readReal(result.value(QStringLiteral("count"))).value_or(0.0);
    material.inFormulaCount = 0.0;
    return material;
}

QString materialChangeMessage(const MaterialChange& change) {
    // A list of pairs keeps the order in which members are appended, where a QVariantMap would
    // sort them by key.
    QList<QPair<QString, QVariant>> members;
    members.append({QStringLiteral("type"), change.id ? QStringLiteral("updateStoreInitProduct")
                                                      : QStringLiteral("addInitStoreProduct")});
    if (change.id) {
        members.append({QStringLiteral("id"), *change.id});
    }
    members.append({QStringLiteral("name"), change.name});
    members.append({QStringLiteral("price"), change.price});
    members.append({QStringLiteral("count"), change.count});
    members.append({QStringLiteral("unit"), change.unit});
    return orderedJsonObject(members);
}

bool approvalMatches(const QVariantMap& event, const MaterialChange& change) {
    if (change.id) {
        // An event without a readable id gives an empty optional, which never equals the id of the
        // edit.
        return jsonnum::readWhole(event.value(QStringLiteral("productId"))) == change.id;
    }
    const auto price = jsonnum::readWhole(
        QVariant(withoutSeparators(event.value(QStringLiteral("price")).toString())));
    // Both sides are compared as numbers, so an event price of "12,000" matches a typed "12000". A
    // typed count that cannot be read stands for 0 and matches an event whose count is 0.
    return event.value(QStringLiteral("name")).toString() == change.name &&
           event.value(QStringLiteral("unit")).toString() == change.unit &&
           price == jsonnum::readWhole(QVariant(change.price)) &&
           sameAmount(countAsApplied(event.value(QStringLiteral("count"))),
                      countAsApplied(change.count));
}

qint64 lineAmount(const ProductCheckModel& line) {
    return money::lineGross(line.productionPrice, line.count, money::Rounding::TowardZero);
}

PurchaseTotals purchaseTotals(const QList<ProductCheckModel>& lines) {
    PurchaseTotals totals;
    money::Total total;
    for (const ProductCheckModel& line : lines) {
        // The total uses the same cut amount as each line shows, so the lines add up to it: two
        // lines of 333 × 1.5 give 499 + 499 = 998.
        total.add(lineAmount(line));
        totals.quantity += line.count;
    }
    totals.total = total.value();
    return totals;
}

QString purchaseMessage(const PurchaseMessage& purchase) {
    QStringList logs;
    for (const ProductCheckModel& line : purchase.lines) {
        // The line's purchase price is sent under the key "price", and its total is not sent.
        logs.append(orderedJsonObject({{QStringLiteral("productId"), line.productId},
                                       {QStringLiteral("count"), line.count},
                                       {QStringLiteral("price"), line.productionPrice}}));
    }
    // A cheque switched off sends none of its fields, whatever they still hold: the record would
    // otherwise owe the supplier an amount nobody asked for.
    const auto cheque = [&purchase](const QString& text) {
        return purchase.hasCheck ? text : QString();
    };
    const QString rest = orderedJsonObject({
        {QStringLiteral("factorCode"), purchase.factorCode},
        {QStringLiteral("selectedProviderId"), purchase.providerId},
        {QStringLiteral("hasCheck"), purchase.hasCheck ? QStringLiteral("1") : QStringLiteral("0")},
        {QStringLiteral("checkSerial"), cheque(purchase.checkSerial)},
        {QStringLiteral("checkPrice"), cheque(purchase.checkPrice)},
        {QStringLiteral("checkDescription"), cheque(purchase.checkDescription)},
        {QStringLiteral("checkDate"), cheque(purchase.checkDate)},
        {QStringLiteral("type"), QStringLiteral("addInitFactorCheck")},
    });
    // orderedJsonObject writes the plain members, and the list of already written lines is then
    // set in front of them.
    return withListFirst(QStringLiteral("allLogs"), logs, rest);
}

bool purchaseEventMatches(const QVariantMap& event, const PurchaseMessage& purchase) {
    // A missing or unreadable supplier id also differs from providerId and ends the match here.
    // Prices and cheque fields are not compared.
    if (event.value(QStringLiteral("factorCode")).toString() != purchase.factorCode ||
        jsonnum::readWhole(event.value(QStringLiteral("providerId"))) != purchase.providerId) {
        return false;
    }
    QList<QPair<qint64, double>> expected;
    for (const ProductCheckModel& line : purchase.lines) {
        expected.append({line.productId, line.count});
    }
    return sameAmounts(listOf(event.value(QStringLiteral("allLogs"))), expected);
}

QString storedDueDate(int year, int month, int day) {
    return QStringLiteral("%1/%2/%3").arg(year).arg(month).arg(day);
}

qint64 unitCost(const QList<StoreInitProduct>& lines) {
    money::Total cost;
    for (const StoreInitProduct& line : lines) {
        // Price 333 with a need of 1.5 adds 499, and price 10 with a need of 0.25 adds 2, so one
        // unit costs 501.
        cost.add(money::lineGross(line.price, line.inFormulaCount, money::Rounding::TowardZero));
    }
    return cost.value();
}

qint64 productionCost(const QList<StoreInitProduct>& lines, double count) {
    money::Total cost;
    for (const StoreInitProduct& line : lines) {
        // The cut comes after multiplying by count, so this is not unitCost × count: price 333,
        // need 1.5 and count 2 give 999, where the unit cost of 499 doubled gives 998.
        cost.add(
            money::lineGross(line.price, line.inFormulaCount * count, money::Rounding::TowardZero));
    }
    return cost.value();
}

qint64 saleProfit(double count, const QString& salePriceText, qint64 cost) {
    const QString plain = withoutSeparators(salePriceText);
    if (plain.isEmpty()) {
        return 0;
    }
    bool ok = false;
    // toLongLong takes whole numbers only, so "1,500" is read as 1500 once its comma is gone,
    // while "12.5" yields no profit.
    const qint64 salePrice = plain.toLongLong(&ok);
    if (!ok) {
        return 0;
    }
    // The cost covers the whole run, not one unit: 10 units at 1500 against a cost of 12000 leave
    // 3000, and against 16000 they leave 0.
    const qint64 profit = money::lineGross(salePrice, count, money::Rounding::TowardZero) - cost;
    return profit > 0 ? profit : 0;
}

std::optional<StoreInitProduct> lastShortMaterial(const QList<StoreInitProduct>& lines,
                                                  double count) {
    std::optional<StoreInitProduct> shortOne;
    for (const StoreInitProduct& line : lines) {
        // Stock that exactly meets the need is enough: with 3 in stock and a need of 1.5, 2 units
        // pass and 3 units, needing 4.5, fall short. The loop runs on after a hit, so a later
        // short line replaces an earlier one.
        if (line.count < line.inFormulaCount * count) {
            shortOne = line;
        }
    }
    return shortOne;
}

QString productionMessage(qint64 productId, const QString& salePrice, qint64 unitCost, double count,
                          const QList<StoreInitProduct>& lines) {
    QStringList uses;
    for (const StoreInitProduct& line : lines) {
        // Sends the amount for the whole run: a need of 1.5 for 4 units is sent as 6.
        uses.append(orderedJsonObject({{QStringLiteral("productId"), line.id},
                                       {QStringLiteral("count"), line.inFormulaCount * count}}));
    }
    // The sale price and unit cost are sent as text, the product id and the count as numbers.
    QString head = orderedJsonObject({
        {QStringLiteral("storeProductId"), productId},
        {QStringLiteral("newSalePrice"), withoutSeparators(salePrice)},
        {QStringLiteral("newProductionPrice"), QString::number(unitCost)},
        {QStringLiteral("newCount"), count},
    });
    head.chop(1);  // the closing brace: the list and the type follow
    return head + QStringLiteral(",\"initProducts\":[") + uses.join(QLatin1Char(',')) +
           QStringLiteral("],\"type\":\"editStoreProductCountByFormula\"}");
}

bool productionEventMatches(const QVariantMap& event, qint64 productId, double count,
                            const QList<StoreInitProduct>& lines) {
    if (jsonnum::readWhole(event.value(QStringLiteral("storeProductId"))) != productId) {
        return false;
    }
    QList<QPair<qint64, double>> expected;
    for (const StoreInitProduct& line : lines) {
        // The same product as in productionMessage, in the same line order, so the event's list
        // can be compared item by item.
        expected.append({line.id, line.inFormulaCount * count});
    }
    return sameAmounts(listOf(event.value(QStringLiteral("initProducts"))), expected);
}

}  // namespace rawmaterial
