#include "server/table_checkout_answers.h"

#include "util/json_number.h"

#include <QJsonObject>

namespace testserver {

namespace {

const QString kOpenTableOrders = QStringLiteral("openTableOrders");
const QString kSoldTableOrders = QStringLiteral("soldTableOrders");

QString orderKey(const QVariant& id) {
    const std::optional<qint64> whole = jsonnum::readWhole(id);
    return whole && *whole > 0 ? QString::number(*whole) : QString();
}

QString kindOf(const QVariantMap& broadcast) {
    const QString type = broadcast.value(QStringLiteral("type")).toString();
    return type.isEmpty() ? broadcast.value(QStringLiteral("message")).toString() : type;
}

}  // namespace

void rememberOpenTableOrders(QVariantMap& storeMemory, const QJsonArray& rows) {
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
        sold.insert(key, QVariantMap{{"deviceId", broadcast.value(QStringLiteral("deviceId"))},
                                     {"answer", broadcast}});
        storeMemory.insert(kSoldTableOrders, sold);
    } else {
        return;
    }
    storeMemory.insert(kOpenTableOrders, open);
}

Answer sellingOpenOrdersOnly(Answer inner) {
    return [inner](const QVariantMap& received, AnswerContext& context) -> QList<Outgoing> {
        const QString key = orderKey(received.value(QStringLiteral("waitingInvoiceId")));
        if (context.storeMemory.value(kOpenTableOrders).toMap().contains(key))
            return inner(received, context);
        const QVariantMap sold =
            context.storeMemory.value(kSoldTableOrders).toMap().value(key).toMap();
        const QString sender = received.value(QStringLiteral("deviceId")).toString();
        if (!sold.isEmpty() && !sender.isEmpty() &&
            sold.value(QStringLiteral("deviceId")).toString() == sender)
            return {Outgoing{sold.value(QStringLiteral("answer")).toMap(),
                             Outgoing::Audience::SenderOnly, false}};
        const QString why = sold.isEmpty() ? QStringLiteral("سفارش پیدا نشد")
                                           : QStringLiteral("این سفارش قبلا تسویه شده است");
        return {Outgoing{QVariantMap{{"type", QStringLiteral("addMainOrder")},
                                     {"check", false},
                                     {"newMessage", why},
                                     {"deviceId", sender},
                                     {"waitingInvoiceId", key.toLongLong()}},
                         Outgoing::Audience::SenderOnly, false}};
    };
}

}  // namespace testserver
