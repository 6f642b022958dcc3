/*
 * Builds sale and purchase messages as variant maps, with the fields a test does not choose fixed
 * to constants. line() makes entries for a checkout's list, whereas newTableOrder() converts its
 * lines through the program's own order-lines text.
 */
#include "support/sale_messages.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace salemessages {

QVariantMap line(qint64 product, double count, qint64 price, qint64 off) {
    // The discount is carried beside the price, not subtracted: price 5000 with `off` 500 gives
    // basePrice 5000 and off 500.
    return {{"productId", product}, {"count", count},       {"basePrice", price},
            {"off", off},           {"productionPrice", 0}, {"name", QString()}};
}

QVariantMap purchaseLine(qint64 product, double count, const QString& name, const QString& unit,
                         qint64 salePrice, qint64 productionPrice) {
    // The invalid QVariant in newSerial becomes null when the message is turned into JSON.
    return {{"productId", product},   {"count", count},
            {"productName", name},    {"productUnit", unit},
            {"salePrice", salePrice}, {"productionPrice", productionPrice},
            {"newSerial", QVariant()}};
}

// Text that does not parse would give an empty allOrders map, with no error raised.
QVariantMap newTableOrder(const QList<orderlines::NewLine>& lines, const QString& table) {
    // The screen sends the lines as an object, not as their text.
    const QVariantMap orderLines =
        QJsonDocument::fromJson(orderlines::newOrderLinesText(lines).toUtf8())
            .object()
            .toVariantMap();
    return {{"type", "addNewWaitingInvoice"},
            {"allOrders", orderLines},
            {"number", ""},
            {"tableName", table}};
}

QVariantMap tableCheckout(qint64 order, const QVariantList& lines, const QString& phone, qint64 off,
                          bool sms) {
    // waitingInvoiceId names the table order being checked out.
    return {{"user", phone},
            {"activeSMS", sms},
            {"allOrders", lines},
            {"off", off},
            {"debt", 0},
            {"hasDept", false},
            {"clubOff", 0},
            {"deviceCode", "DV9"},
            {"newSeqId", 2},
            {"waitingInvoiceId", order},
            {"type", "addOrderToInvoices"}};
}

}  // namespace salemessages
