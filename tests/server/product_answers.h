#pragma once

#include "server/broadcast_answers.h"

#include <QString>
#include <QVariant>

#include <optional>

// The double's answers about products: the memory of each store's products (price, stock, name)
// that bulk changes are answered from, pictures kept and served, stock changes and write-offs.
// How each is answered is told in broadcast_answers.cpp, whose table names them.
namespace testserver {

QList<Outgoing> answerNewProduct(const QVariantMap& received, AnswerContext& context);
QList<Outgoing> answerUpdateProduct(const QVariantMap& received, AnswerContext& context);
QList<Outgoing> answerStockChange(const QVariantMap& received, AnswerContext& context);
QList<Outgoing> answerDeleteProduct(const QVariantMap& received, AnswerContext& context);
QList<Outgoing> answerBulkDelete(const QVariantMap& received, AnswerContext& context);
QList<Outgoing> answerBulkPrice(const QVariantMap& received, AnswerContext& context);
// Keeps what each broadcast of `inner` says of a product's price and stock.
Answer remembering(Answer inner);

// A whole number in a value (text or number), or nothing.
std::optional<qint64> wholeNumber(const QVariant& value);
// The stock the double keeps of a product (by id as text): its counted stock, else the product
// memory's.
double keptStock(const AnswerContext& context, const QString& id);
// The new sale and buy prices a stock raise or a production run names, as the product's (a price
// that is not a number leaves the product's own).
void keepProductPrices(AnswerContext& context, const QString& id, const QVariant& salePrice,
                       const QVariant& productionPrice);
// A purchase line's new prices as the devices take them (rounded to whole toman): a price that
// is none or not above 0 leaves the product's own.
void keepPurchasePrices(AnswerContext& context, const QVariantList& lines);

}  // namespace testserver
