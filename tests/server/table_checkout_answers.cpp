/*
 * Keeps, in each store's memory, which table orders are open and which were sold, and lets a
 * checkout through only while its order is open. Numbered broadcasts drive the state through
 * followTableOrders, so an order counts as sold once its sale has been numbered, not when the
 * checkout is answered. The wrapper reads the same two maps to choose between the inner answer,
 * the repeated earlier answer and a refusal. Orders are keyed by their id as text throughout.
 */
#include "server/table_checkout_answers.h"

#include "util/json_number.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>

namespace testserver {

namespace {

// Maps an order's id to true; only the presence of the key matters.
const QString kOpenTableOrders = QStringLiteral("openTableOrders");
// Maps a sold order's id to the selling "deviceId" and the "answer" that registered the sale.
const QString kSoldTableOrders = QStringLiteral("soldTableOrders");
// The stock counts the answers keep (broadcast_answers.h).
const QString kStock = QStringLiteral("stock");

// Gives an empty key for anything but a whole number above 0. Callers skip an empty key, so it
// never enters the maps; order and product ids share this form.
QString orderKey(const QVariant& id) {
    const std::optional<qint64> whole = jsonnum::readWhole(id);
    return whole && *whole > 0 ? QString::number(*whole) : QString();
}

// Some broadcasts name their kind in "type" and others in "message"; "type" wins when both are
// there.
QString kindOf(const QVariantMap& broadcast) {
    const QString type = broadcast.value(QStringLiteral("type")).toString();
    return type.isEmpty() ? broadcast.value(QStringLiteral("message")).toString() : type;
}

// The products of a sale's lines, in either form a message carries them (a list or its text).
QSet<QString> soldProducts(const QVariant& lines) {
    QVariantList list = lines.toList();
    if (lines.typeId() == QMetaType::QString)
        list = QJsonDocument::fromJson(lines.toString().toUtf8()).array().toVariantList();
    // A set, so a product sold on two lines is named once.
    QSet<QString> products;
    for (const QVariant& line : std::as_const(list)) {
        const QString product = orderKey(line.toMap().value(QStringLiteral("productId")));
        if (!product.isEmpty())
            products.insert(product);
    }
    return products;
}

// The stock the double keeps after the sale, as the server names it to every device: each sold
// product's count and each whose count the sale moved (a reserved line sold short or not at all).
// A device that never held the order cannot know what it reserved; it takes these counts.
void nameStockAfterSale(QVariantMap& broadcast, const QVariantMap& stockBefore,
                        const QVariantMap& storeMemory) {
    // A count list already in the broadcast is kept as it is.
    if (hasValue(broadcast, QStringLiteral("allNewProductCount")))
        return;
    const QVariantMap stock = storeMemory.value(kStock).toMap();
    QSet<QString> products = soldProducts(broadcast.value(QStringLiteral("allOrders")));
    // Finds products the sale moved without selling them: a reserved line left out of the sale
    // that takes product 9 from 4 to 6 puts 9 in the answer, though "allOrders" does not list it.
    for (auto it = stock.cbegin(); it != stock.cend(); ++it) {
        if (!stockBefore.contains(it.key()) || stockBefore.value(it.key()) != it.value())
            products.insert(it.key());
    }
    QList<qint64> ids;
    for (const QString& product : std::as_const(products)) {
        // A sold product without a kept count is left out, as there is no number to give.
        if (stock.contains(product))
            ids << product.toLongLong();
    }
    // A set has no fixed order. Sorting as numbers puts 9 before 10, which sorting the text keys
    // would not.
    std::sort(ids.begin(), ids.end());
    QVariantList counts;
    for (const qint64 id : std::as_const(ids))
        counts << QVariantMap{{"productId", id}, {"count", stock.value(QString::number(id))}};
    broadcast.insert(QStringLiteral("allNewProductCount"), counts);
}

}  // namespace

void rememberOpenTableOrders(QVariantMap& storeMemory, const QJsonArray& rows) {
    // The map is copied out, changed and put back at the end. The rows add to the orders already
    // held and remove none.
    QVariantMap open = storeMemory.value(kOpenTableOrders).toMap();
    for (const QJsonValue& row : rows) {
        const QString key = orderKey(row.toObject().value(QStringLiteral("id")).toVariant());
        if (!key.isEmpty())
            open.insert(key, true);
    }
    storeMemory.insert(kOpenTableOrders, open);
}

void followTableOrders(QVariantMap& storeMemory, const QVariantMap& broadcast) {
    const QString kind = kindOf(broadcast);
    const QString key = orderKey(broadcast.value(QStringLiteral("invoiceId")));
    if (key.isEmpty())
        return;
    QVariantMap open = storeMemory.value(kOpenTableOrders).toMap();
    if (kind == QLatin1String("addOrder")) {
        // Placed again, an order that was sold stays sold.
        if (!storeMemory.value(kSoldTableOrders).toMap().contains(key))
            open.insert(key, true);
    } else if (kind == QLatin1String("deleteOrder")) {
        open.remove(key);
    } else if (kind == QLatin1String("addOrderToInvoices")) {
        open.remove(key);
        QVariantMap sold = storeMemory.value(kSoldTableOrders).toMap();
        // number() has already put "temporaryId" into the broadcast, so a repeated answer carries
        // the number of the first one.
        sold.insert(key, QVariantMap{{"deviceId", broadcast.value(QStringLiteral("deviceId"))},
                                     {"answer", broadcast}});
        storeMemory.insert(kSoldTableOrders, sold);
    } else {
        // Other kinds leave both maps as they were.
        return;
    }
    storeMemory.insert(kOpenTableOrders, open);
}

Answer sellingOpenOrdersOnly(Answer inner) {
    return [inner](const QVariantMap& received, AnswerContext& context) -> QList<Outgoing> {
        // The checkout names its order in "waitingInvoiceId", while the broadcasts that
        // followTableOrders reads name it in "invoiceId".
        const QString key = orderKey(received.value(QStringLiteral("waitingInvoiceId")));
        if (context.storeMemory.value(kOpenTableOrders).toMap().contains(key)) {
            // Taken before inner runs, because inner works on the same memory and the later
            // comparison needs the old counts.
            const QVariantMap stockBefore = context.storeMemory.value(kStock).toMap();
            QList<Outgoing> out = inner(received, context);
            for (Outgoing& o : out) {
                if (kindOf(o.broadcast) == QLatin1String("addOrderToInvoices"))
                    nameStockAfterSale(o.broadcast, stockBefore, context.storeMemory);
            }
            return out;
        }
        const QVariantMap sold =
            context.storeMemory.value(kSoldTableOrders).toMap().value(key).toMap();
        const QString sender = received.value(QStringLiteral("deviceId")).toString();
        // An empty sender must not match: a sale kept without a device id would otherwise be
        // repeated to any device that sends none.
        if (!sold.isEmpty() && !sender.isEmpty() &&
            sold.value(QStringLiteral("deviceId")).toString() == sender)
            return {Outgoing{sold.value(QStringLiteral("answer")).toMap(),
                             Outgoing::Audience::SenderOnly, false}};
        const QString why = sold.isEmpty() ? QStringLiteral("سفارش پیدا نشد")
                                           : QStringLiteral("این سفارش قبلا تسویه شده است");
        // Without a usable id the key is empty, and "waitingInvoiceId" goes back as 0.
        return {Outgoing{QVariantMap{{"type", QStringLiteral("addMainOrder")},
                                     {"check", false},
                                     {"newMessage", why},
                                     {"deviceId", sender},
                                     {"waitingInvoiceId", key.toLongLong()}},
                         Outgoing::Audience::SenderOnly, false}};
    };
}

}  // namespace testserver
