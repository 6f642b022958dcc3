// Broadcast branches of table orders: an order placed or changed, approved, its lines edited and
// the order deleted. Its checkout (an order becoming a sale) is in broadcasts_sales.cpp.
//
// Each branch runs inside the handler's transaction: a value it cannot read or a write that did
// not happen throws, and the whole broadcast is rolled back and left unmarked, so it can be applied
// again later. Events raised here reach the bus only once the transaction has committed.

#include "bus/bus_events.h"
#include "db/db.h"
#include "db/product_store.h"
#include "db/queue_number_store.h"
#include "db/table_order_store.h"
#include "link/broadcast_branches.h"
#include "link/broadcast_reading.h"
#include "link/sale_broadcast_values.h"
#include "link/server_stock.h"

#include <QDebug>

#include <optional>

namespace broadcast {

BranchResult addOrder(const BroadcastContext& ctx) {
    const QVariantMap& data = ctx.data;
    auto optionalText = [&](const QString& key) -> std::optional<QString> {
        if (isAbsent(data, key))
            return std::nullopt;
        return textForm(data.value(key));
    };
    // An order that the store placed with itself is not a table order.
    if (optionalText(QStringLiteral("sender")) == optionalText(QStringLiteral("storeId")))
        return BranchResult::Applied;

    const qint64 id = tolerantInt(data.value(QStringLiteral("invoiceId")));
    if (id < 1)
        throw BroadcastReadError(QStringLiteral("field \"invoiceId\": order id expected"));
    const QString sender = optionalText(QStringLiteral("sender")).value_or(QString());
    const QString number = optionalText(QStringLiteral("number")).value_or(QString());
    const QString table = optionalText(QStringLiteral("tableNumber")).value_or(QStringLiteral("0"));
    const QString address = optionalText(QStringLiteral("address")).value_or(QString());
    const QString from = optionalText(QStringLiteral("from")).value_or(QString());

    QVariantMap lines;
    QString linesText = QStringLiteral("{}");
    const QVariant orders = data.value(QStringLiteral("orders"));
    if (orders.typeId() == QMetaType::QString) {
        // Kept as received, but only when it reads as lines (strict, else relaxed): text that
        // does not would leave an order no device can check out or delete.
        linesText = orders.toString();
        lines = readOrderLines(linesText);
    } else if (orders.typeId() == QMetaType::QVariantMap) {
        lines = orders.toMap();
        linesText = jsonText(lines);
    } else if (orders.typeId() == QMetaType::QVariantList) {
        lines = listByPosition(orders.toList());
        linesText = jsonText(lines);
    }

    DB& db = DB::instance();
    bool read = false;
    const auto stored = TableOrderStore(db).getInvoiceById(id, &read);
    need(read, "getInvoiceById");
    if (stored) {
        // Only the lines change; table, number, approval and queue number stay. A queue number is
        // drawn only for a new order, but one the broadcast names still raises this device's.
        need(TableOrderStore(db).updateInvoiceAllOrders(id, linesText), "updateInvoiceAllOrders");
        if (const auto turn = givenTurn(data))
            need(QueueNumberStore(db).updateCurrentTurnIfGreater(static_cast<int>(*turn)),
                 "updateCurrentTurnIfGreater");
    } else {
        WaitingInvoice order;
        order.id = id;
        order.sender = sender;
        order.number = number;
        order.tableNumber = table;
        order.allOrders = linesText;
        order.approved = false;
        order.address = address;
        order.turn = settleTurn(data);
        need(TableOrderStore(db).insertInvoice(order), "insertInvoice");
    }

    for (const QVariant& value : std::as_const(lines)) {
        if (value.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap line = value.toMap();
        const qint64 productId = tolerantInt(line.value(QStringLiteral("productId")));
        if (productId < 1)
            continue;
        const double added = numberOr0(line.value(QStringLiteral("addCount")));
        const double current = storedCount(db, productId).value_or(0.0);
        writeStock(ctx, productId, current - added);
    }

    ctx.service.invoke(busevent::addSomeOrder, {{"order", QVariantMap{{"id", id},
                                                                      {"sender", sender},
                                                                      {"address", address},
                                                                      {"number", number},
                                                                      {"from", from},
                                                                      {"allOrders", linesText},
                                                                      {"approved", 0},
                                                                      {"tableNumber", table}}},
                                                {"editCount", true}});
    if (!isAbsent(data, QStringLiteral("deviceId")) && ctx.sentByThisDevice())
        // Table and number let the sheet that sent the order know its own echo.
        ctx.service.invoke(busevent::approveAddNewWaitingInvoice,
                           {{"invoiceId", id}, {"tableNumber", table}, {"number", number}});
    showDesktopNotification(QStringLiteral("ثبت سفارش جدید"),
                            QStringLiteral("سفارش جدید برای میز شماره ") + table +
                                QStringLiteral(" توسط ") + number + QStringLiteral(" ثبت شد"));
    return BranchResult::Applied;
}

BranchResult approveOrder(const BroadcastContext& ctx) {
    const qint64 id = requireInt(ctx.data, QStringLiteral("invoiceId"));
    need(TableOrderStore(DB::instance()).updateInvoiceApproved(id), "updateInvoiceApproved");
    ctx.service.invoke(busevent::approveInvoice, {{"invoiceId", id}});
    return BranchResult::Applied;
}

BranchResult deleteOrder(const BroadcastContext& ctx) {
    const qint64 id = tolerantInt(ctx.data.value(QStringLiteral("invoiceId")));
    if (id <= 0)
        return BranchResult::Applied;
    DB& db = DB::instance();
    bool read = false;
    const auto order = TableOrderStore(db).getInvoiceById(id, &read);
    need(read, "getInvoiceById");
    if (order) {
        // Give the ordered quantities back. Lines that cannot be read give nothing back; the
        // order is deleted all the same.
        QVariantMap lines;
        try {
            lines = readOrderLines(order->allOrders);
        } catch (const BroadcastReadError&) {
            qDebug() << "deleteOrder: lines of order" << id << "are not readable";
        }
        for (const QVariant& value : std::as_const(lines)) {
            const QVariantMap line = value.toMap();
            const auto productId = wholeNumber(line.value(QStringLiteral("productId")));
            const auto count = realNumber(line.value(QStringLiteral("count")));
            if (!productId || !count)
                continue;
            const double current = storedCount(db, *productId).value_or(0.0);
            writeStock(ctx, *productId, current + *count);
        }
        need(TableOrderStore(db).deleteInvoice(id), "deleteInvoice");
    }
    ctx.service.invoke(busevent::removeInvoice, {{"invoiceId", id},
                                                 {"deleteWaitingInvoice", true},
                                                 {"decreaseCount", false},
                                                 {"storeUserId", 0},
                                                 {"newUserPhone", "0"}});
    return BranchResult::Applied;
}

BranchResult editInvoiceOrders(const BroadcastContext& ctx) {
    const QVariantMap& data = ctx.data;
    const qint64 invoiceId = requireInt(data, QStringLiteral("invoiceId"));
    QVariant orders = data.value(QStringLiteral("allOrders"));
    if (orders.typeId() == QMetaType::QString) {
        const auto decoded = decodeJson(orders.toString());
        if (!decoded)
            throw BroadcastReadError(QStringLiteral("field \"allOrders\": JSON expected"));
        orders = *decoded;
    }
    // Lines that are neither a map nor a list ("null", a number) would leave the order unreadable.
    if (orders.typeId() != QMetaType::QVariantMap && orders.typeId() != QMetaType::QVariantList)
        throw BroadcastReadError(QStringLiteral("field \"allOrders\": map or list expected"));
    // Read every line before the first write.
    QList<std::pair<qint64, double>> added;
    if (orders.typeId() == QMetaType::QVariantMap) {
        for (const QVariant& value : orders.toMap()) {
            const QVariantMap line = value.toMap();
            const qint64 productId = integerFromText(line.value("productId"), "productId");
            const QVariant addCount = line.value(QStringLiteral("addCount"));
            const double n =
                isAbsent(line, "addCount") ? 0.0 : numberFromText(addCount, "addCount");
            if (n != 0.0)
                added.append({productId, n});
        }
    }
    DB& db = DB::instance();
    need(TableOrderStore(db).updateInvoiceAllOrders(invoiceId, jsonText(orders)),
         "updateInvoiceAllOrders");
    for (const auto& [productId, n] : added) {
        const double current = storedCount(db, productId).value_or(0.0);
        writeStock(ctx, productId, current - n);
    }
    ctx.service.invoke(busevent::approveEditInvoiceOrder,
                       {{"invoiceId", invoiceId},
                        {"orders", orders},
                        {"isNew", data.value(QStringLiteral("isNew"))}});
    return BranchResult::Applied;
}

}  // namespace broadcast
