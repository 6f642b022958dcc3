#pragma once

#include "models/formula_text.h"
#include "models/product_check_model.h"
#include "models/store_init_product.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// The figures and messages of the raw-material warehouse, its add, edit and purchase sheets and
// the production from a formula, kept apart from the widgets so they are tested and measured alone.
namespace rawmaterial {

// A raw material from the map the add and edit sheets close with: id and price tolerant (a price
// text may hold ","), name and unit as text, count a real; missing or unreadable values give 0.
StoreInitProduct materialFromResult(const QVariantMap& result);

// What the add and edit sheets send, as typed.
struct MaterialChange {
    std::optional<qint64> id;  // the edit only
    QString name;              // trimmed
    QString price;             // "," removed, trimmed
    QString count;             // trimmed
    QString unit;
};
// The change message: keys type, id (edit only, a number), name, price, count, unit; all but the
// id are strings.
QString materialChangeMessage(const MaterialChange& change);
// Whether an approval event is the answer to this change: the edit by its id; the add (the
// server gives the id) by name, unit, price and count as the applying side reads them.
bool approvalMatches(const QVariantMap& event, const MaterialChange& change);

// A purchase line's amount: price × quantity cut toward zero.
qint64 lineAmount(const ProductCheckModel& line);
struct PurchaseTotals {
    qint64 total = 0;       // the sum of the cut line amounts
    double quantity = 0.0;  // the sum of the quantities
};
PurchaseTotals purchaseTotals(const QList<ProductCheckModel>& lines);

struct PurchaseMessage {
    QList<ProductCheckModel> lines;
    QString factorCode;
    qint64 providerId = 0;
    bool hasCheck = false;
    QString checkSerial;
    QString checkPrice;
    QString checkDescription;
    QString checkDate;  // Gregorian "2025/3/21", or empty
};
// The "addInitFactorCheck" message with its keys in order; without the cheque its four fields go
// empty.
QString purchaseMessage(const PurchaseMessage& purchase);
// Whether an "addInitCheckFinalMessage" event answers this purchase: its factor code, supplier and
// the materials with their quantities.
bool purchaseEventMatches(const QVariantMap& event, const PurchaseMessage& purchase);

// A Gregorian date as the purchase stores a due date: "2025/3/21", no leading zeros.
QString storedDueDate(int year, int month, int day);

// Production: each line is a material with inFormulaCount = the need of one unit.
// Σ trunc(price × need), each term cut before it is added.
qint64 unitCost(const QList<StoreInitProduct>& lines);
// Σ trunc(need × price × N).
qint64 productionCost(const QList<StoreInitProduct>& lines, double count);
// trunc(N × salePrice − cost) when that is above 0, else 0; 0 for a sale price text that is no
// whole number.
qint64 saleProfit(double count, const QString& salePriceText, qint64 cost);
// The last line whose stock is below need × N, or none.
std::optional<StoreInitProduct> lastShortMaterial(const QList<StoreInitProduct>& lines,
                                                  double count);
// The "editStoreProductCountByFormula" request with its keys in order.
QString productionMessage(qint64 productId, const QString& salePrice, qint64 unitCost, double count,
                          const QList<StoreInitProduct>& lines);
// Whether an "approvedEditInitProductCount" event answers this production: the product and the
// amounts taken of each material.
bool productionEventMatches(const QVariantMap& event, qint64 productId, double count,
                            const QList<StoreInitProduct>& lines);

}  // namespace rawmaterial
