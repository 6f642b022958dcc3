/*
 * Turns raw-material messages into the broadcasts that answer them and keeps the counts behind
 * those broadcasts in the store memory. Each answer works on a copy of the received message, fills
 * in what it lacks and returns that copy as its one broadcast. The counts lie in one map from
 * material id to count, which rememberInitProducts fills from rows and the answers then read and
 * rewrite. A purchase also files its lines under its check id, and deleting that check needs them
 * to undo the counts.
 */
#include "server/raw_material_answers.h"

#include "server/product_answers.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace testserver {

namespace {

const QString kInitStock = QStringLiteral("initStock");

// Stores an absolute count, not a difference, so a caller that adds or subtracts reads initStock
// first. The map comes out of the store memory as a copy, so it has to be inserted again for the
// change to last.
void keepInitStock(AnswerContext& context, qint64 id, double count) {
    QVariantMap stock = context.storeMemory.value(kInitStock).toMap();
    stock.insert(QString::number(id), count);
    context.storeMemory.insert(kInitStock, stock);
}

double initStock(const AnswerContext& context, qint64 id) {
    return context.storeMemory.value(kInitStock).toMap().value(QString::number(id), 0.0).toDouble();
}

const QString kMaterialPurchases = QStringLiteral("materialPurchases");

void rememberMaterialPurchase(AnswerContext& context, qint64 checkId, const QVariantList& lines) {
    QVariantMap purchases = context.storeMemory.value(kMaterialPurchases).toMap();
    purchases.insert(QString::number(checkId), lines);
    context.storeMemory.insert(kMaterialPurchases, purchases);
}

}  // namespace

QList<Outgoing> answerNewMaterial(const QVariantMap& received, AnswerContext& context) {
    QVariantMap broadcast = received;
    // The id must be settled first, because both the count and the added material below are filed
    // under it.
    if (!hasValue(broadcast, QStringLiteral("productId")))
        broadcast.insert(QStringLiteral("productId"), nextId(context));
    keepInitStock(context, broadcast.value(QStringLiteral("productId")).toLongLong(),
                  numberIn(broadcast.value(QStringLiteral("count"))));
    QVariantMap added = context.storeMemory.value(QStringLiteral("addedMaterials")).toMap();
    added.insert(QString::number(broadcast.value(QStringLiteral("productId")).toLongLong()),
                 broadcast);
    context.storeMemory.insert(QStringLiteral("addedMaterials"), added);
    return {Outgoing{broadcast}};
}

QList<Outgoing> answerMaterialUpdate(const QVariantMap& received, AnswerContext& context) {
    QVariantMap broadcast = received;
    broadcast.insert(QStringLiteral("type"), QStringLiteral("updateInitStoreProduct"));
    carryAs(broadcast, QStringLiteral("id"), QStringLiteral("productId"));
    keepInitStock(context, broadcast.value(QStringLiteral("productId")).toLongLong(),
                  numberIn(broadcast.value(QStringLiteral("count"))));
    return {Outgoing{broadcast}};
}

// A deleted raw-material purchase takes its counts back off the stock the double keeps (below 0
// when the material was used meanwhile); the
// answer names the new stock of each material it knows, and has no "newCount" for a purchase it
// never saw.
QList<Outgoing> answerDeleteMaterialPurchase(const QVariantMap& received, AnswerContext& context) {
    QVariantMap broadcast = received;
    QVariantMap purchases = context.storeMemory.value(kMaterialPurchases).toMap();
    const QString key = QString::number(received.value(QStringLiteral("checkId")).toLongLong());
    // A message that already names its counts passes through and changes nothing here; so does an
    // unknown check, which keeps a repeated deletion from subtracting twice.
    if (hasValue(broadcast, QStringLiteral("newCount")) || !purchases.contains(key))
        return {Outgoing{broadcast}};
    const QVariantList lines = purchases.take(key).toList();
    context.storeMemory.insert(kMaterialPurchases, purchases);
    QVariantList newCount;
    for (const QVariant& item : lines) {
        const QVariantMap line = item.toMap();
        const qint64 id = line.value(QStringLiteral("productId")).toLongLong();
        // The server counts what the store holds: a purchase deleted after its material was used
        // leaves the stock below 0.
        const double count = initStock(context, id) - numberIn(line.value(QStringLiteral("count")));
        // Kept inside the loop so that a material on two lines is counted down twice: from 10,
        // lines of 4 and 3 give 6 and then 3, and newCount has an entry for both.
        keepInitStock(context, id, count);
        newCount.append(QVariantMap{{"productId", id}, {"count", count}});
    }
    broadcast.insert(QStringLiteral("newCount"), newCount);
    return {Outgoing{broadcast}};
}

QList<Outgoing> answerMaterialPurchase(const QVariantMap& received, AnswerContext& context) {
    QVariantMap broadcast = received;
    if (!hasValue(broadcast, QStringLiteral("checkId")))
        broadcast.insert(QStringLiteral("checkId"), nextId(context));
    carryAs(broadcast, QStringLiteral("selectedProviderId"), QStringLiteral("providerId"));
    if (!hasValue(broadcast, QStringLiteral("situation")))
        broadcast.insert(
            QStringLiteral("situation"),
            received.value(QStringLiteral("hasCheck")).toString() == QLatin1String("1") ? 1 : 0);
    stampAddedDate(broadcast);
    // A purchase that arrives with newCount is neither filed nor counted, so deleting it later
    // finds no lines to take back.
    if (!hasValue(broadcast, QStringLiteral("newCount"))) {
        QVariantList newCount;
        QVariant logs = received.value(QStringLiteral("allLogs"));
        // The lines come either as a list or as a text holding a JSON array; a text that does not
        // parse gives no lines and so an empty newCount.
        if (logs.typeId() == QMetaType::QString)
            logs = QJsonDocument::fromJson(logs.toString().toUtf8()).array().toVariantList();
        rememberMaterialPurchase(context, broadcast.value(QStringLiteral("checkId")).toLongLong(),
                                 logs.toList());
        for (const QVariant& item : logs.toList()) {
            const QVariantMap line = item.toMap();
            const qint64 id = line.value(QStringLiteral("productId")).toLongLong();
            const double count =
                initStock(context, id) + numberIn(line.value(QStringLiteral("count")));
            keepInitStock(context, id, count);
            // Fifteen digits hide the noise of binary fractions: 0.1 + 0.2 is sent as 0.3. The
            // kept count is the unrounded number.
            newCount.append(QVariantMap{{"productId", id},
                                        {"price", line.value(QStringLiteral("price"))},
                                        {"count", QString::number(count, 'g', 15)}});
        }
        broadcast.insert(QStringLiteral("newCount"), newCount);
    }
    return {Outgoing{broadcast}};
}

void rememberInitProducts(QVariantMap& storeMemory, const QVariantList& rows) {
    QVariantMap stock = storeMemory.value(kInitStock).toMap();
    for (const QVariant& row : rows) {
        const QVariantMap material = row.toMap();
        stock.insert(QString::number(material.value(QStringLiteral("id")).toLongLong()),
                     numberIn(material.value(QStringLiteral("count"))));
    }
    storeMemory.insert(kInitStock, stock);
}

QList<Outgoing> answerProduction(const QVariantMap& received, AnswerContext& context) {
    QVariantMap broadcast = received;
    for (const QVariant& item : received.value(QStringLiteral("initProducts")).toList()) {
        const QVariantMap use = item.toMap();
        const qint64 id = use.value(QStringLiteral("productId")).toLongLong();
        // Unlike a deleted purchase, production stops at 0: with 3 in stock, a use of 5 leaves 0,
        // not -2.
        keepInitStock(
            context, id,
            std::max(0.0, initStock(context, id) - numberIn(use.value(QStringLiteral("count")))));
    }
    // Without a changeType, the received newCount is the amount made, and the broadcast carries
    // the total instead: 12 in stock and 5 made are sent as 17. With one, the message's newCount
    // goes out untouched and the product's stock is not changed here.
    if (!hasValue(broadcast, QStringLiteral("changeType"))) {
        const QString id =
            QString::number(received.value(QStringLiteral("storeProductId")).toLongLong());
        QVariantMap stock = context.storeMemory.value(QStringLiteral("stock")).toMap();
        const double count =
            stock.value(id, 0.0).toDouble() + numberIn(received.value(QStringLiteral("newCount")));
        stock.insert(id, count);
        context.storeMemory.insert(QStringLiteral("stock"), stock);
        broadcast.insert(QStringLiteral("newCount"), count);
        // Set before the price step below, which tests the broadcast, so that a run sent without a
        // changeType has its prices kept too.
        broadcast.insert(QStringLiteral("changeType"), QStringLiteral("add"));
    }
    // What the run raised is sold and costed at its new prices on every device, and a later
    // download holds them.
    if (broadcast.value(QStringLiteral("changeType")).toString() == QLatin1String("add"))
        keepProductPrices(
            context, QString::number(received.value(QStringLiteral("storeProductId")).toLongLong()),
            received.value(QStringLiteral("newSalePrice")),
            received.value(QStringLiteral("newProductionPrice")));
    return {Outgoing{broadcast}};
}

}  // namespace testserver
