// Broadcast branches of selling: counter sales and their edits and deletes, a table order's
// checkout, queue numbers, the sent-SMS notice and printing on this computer. Payments are in
// broadcasts_payments.cpp, the table orders themselves in broadcasts_table_orders.cpp.
//
// Each branch runs inside the handler's transaction: a value it cannot read or a write that did
// not happen throws, and the whole broadcast is rolled back and left unmarked, so it can be applied
// again later. Events raised here reach the bus only once the transaction has committed.

#include "constants.h"
#include "db/customer_store.h"
#include "db/db.h"
#include "link/broadcast_branches.h"
#include "models/sale_customer_id.h"
#include "link/broadcast_reading.h"
#include "link/sale_broadcast_values.h"
#include "link/server_stock.h"
#include "bus/bus_events.h"
#include "util/money.h"
#include "db/product_store.h"
#include "db/queue_number_store.h"
#include "db/sale_invoice_store.h"
#include "db/table_order_store.h"

#include <QDateTime>
#include <QMap>
#include <QSet>

#include <cmath>
#include <optional>

namespace broadcast {

namespace {

QString deviceCodeOf(const QVariantMap& data) {
    return isAbsent(data, QStringLiteral("deviceCode")) ? QString()
                                                        : textForm(data.value("deviceCode"));
}

// The lines of a sale: text holding a JSON list (stored as received) or a list (stored as its
// JSON text).
struct SaleLines {
    QVariantList lines;
    QString text;
};

SaleLines readSaleLines(const QVariantMap& data) {
    const QVariant value = data.value(QStringLiteral("allOrders"));
    if (value.typeId() == QMetaType::QString) {
        const auto decoded = decodeJson(value.toString());
        if (!decoded || decoded->typeId() != QMetaType::QVariantList)
            throw BroadcastReadError(QStringLiteral("field \"allOrders\": JSON list expected"));
        return {decoded->toList(), value.toString()};
    }
    if (value.typeId() == QMetaType::QVariantList)
        return {value.toList(), jsonText(value)};
    throw BroadcastReadError(QStringLiteral("field \"allOrders\": list expected"));
}

// Sum of basePrice × count, exact to the millionth until it becomes the stored real; an absent
// value counts as 0, a present one must be a number.
double saleTotal(const QVariantList& lines, bool bothRequired) {
    money::ExactGrossTotal total;
    for (const QVariant& item : lines) {
        if (item.typeId() != QMetaType::QVariantMap)
            throw BroadcastReadError(QStringLiteral("sale line: map expected"));
        const QVariantMap line = item.toMap();
        auto factor = [&](const QString& key) {
            if (isAbsent(line, key)) {
                if (bothRequired)
                    throw BroadcastReadError(QStringLiteral("sale line: \"%1\" missing").arg(key));
                return 0.0;
            }
            return numberFromText(line.value(key), key);
        };
        total.add(money::whole(factor(QStringLiteral("basePrice"))),
                  factor(QStringLiteral("count")));
    }
    return total.value();
}

// The stock items of a sale carry the server's new stock: set it (less what this device's unsent
// sales still take); the screens are told what was stored. Read whole before the first write, so
// a bad item fails before anything changed.
void applyStockItems(const BroadcastContext& ctx, const QVariantList& items) {
    QList<std::pair<qint64, double>> stock;
    for (const QVariant& item : items) {
        if (item.typeId() != QMetaType::QVariantMap)
            throw BroadcastReadError(QStringLiteral("stock item: map expected"));
        const QVariantMap m = item.toMap();
        stock.append({requireInt(m, QStringLiteral("productId")),
                      boundedCount(m.value(QStringLiteral("count")), QStringLiteral("count"))});
    }
    ServerStock serverStock(ctx);
    for (const auto& [productId, serverCount] : stock) serverStock.store(productId, serverCount);
}

// The sale fields shared by the counter sale and the offline upload.
struct SaleHeader {
    qint64 off = 0;
    qint64 clubOff = 0;
    QString phone;
    qint64 debt = 0;
    bool hasDebt = false;
    SaleLines lines;
    QVariantList stockItems;
    double total = 0.0;
    double remaining = 0.0;
};

SaleHeader readSaleHeader(const QVariantMap& data) {
    SaleHeader h;
    h.off = requireInt(data, QStringLiteral("off"));
    h.clubOff = intOr(data, QStringLiteral("clubOff"), 0);
    h.phone = requireText(data, QStringLiteral("phone"));
    h.debt = requireInt(data, QStringLiteral("debt"));
    h.hasDebt = boolOr(data, QStringLiteral("hasDebt"), false);
    h.lines = readSaleLines(data);
    h.stockItems = requireList(data, QStringLiteral("allNewProductCount"));
    h.total = saleTotal(h.lines.lines, false);
    h.remaining = h.hasDebt ? h.total - h.debt : 0.0;
    return h;
}

// A customer that only the selling device stored (the counter keeps a new phone as a customer
// there) becomes one on every device, named as the sale names it and numbered as the server
// numbers it: from the sale's moment, in the broadcasts' order, so two phones sold in the same
// second hold the same ids everywhere (the seller's own guess yields, see settleSaleCustomer).
void settleSaleCustomer(DB& db, const QString& phone, const QString& date, const QString& time,
                        const QVariantMap& data) {
    const QString name = isAbsent(data, QStringLiteral("userName"))
                             ? QString()
                             : textForm(data.value(QStringLiteral("userName")));
    const qint64 id = salecustomer::idOf(date, time, QDateTime::currentSecsSinceEpoch());
    need(CustomerStore(db).settleSaleCustomer(phone, name, id), "settleSaleCustomer");
}

// Stores a sale this device did not hold; the club discount it took is spent from its customer's
// credit here, once, as the sale itself is stored once (an offline copy spent it when it was made).
void storeNewSale(DB& db, const StoreMainInvoice& inv, const QVariantMap& data) {
    need(SaleInvoiceStore(db).insertStoreMainInvoice(inv), "insertStoreMainInvoice");
    need(CustomerStore(db).spendUserLottery(inv.phone, inv.clubOff), "spendUserLottery");
    settleSaleCustomer(db, inv.phone, inv.date, inv.time, data);
}

// The server sent the sale's invoice SMS ("sendFactor"): the store's credit, which the server
// lowers by two, is lowered alike on every device that applies the sale (once per broadcast).
void chargeSentSms(const QVariantMap& data) {
    if (!isAbsent(data, QStringLiteral("sendFactor")) &&
        textForm(data.value(QStringLiteral("sendFactor"))).toLower() == QLatin1String("true"))
        constants::chargeInvoiceSms();
}

StoreMainInvoice saleRecord(qint64 id, const SaleHeader& h, const QVariantMap& data, qint64 turn) {
    StoreMainInvoice inv;
    inv.id = id;
    inv.seqId = tolerantInt(data.value(QStringLiteral("seqId")));
    inv.turn = turn;
    inv.off = h.off;
    inv.clubOff = h.clubOff;
    inv.phone = h.phone;
    inv.deviceCode = deviceCodeOf(data);
    inv.date = saleDate(data);
    inv.time = saleTime(data);
    inv.allOrders = h.lines.text;
    inv.debt = h.debt;
    inv.hasDebt = h.hasDebt;
    inv.finalPrice = h.total;
    inv.remindPrice = h.remaining;
    inv.paymentItems = QStringLiteral("{}");
    inv.selected = false;
    inv.isRegistered = true;
    return inv;
}

QVariant valueOf(const QVariantMap& data, const QString& key) {
    return data.value(key);
}

// This device's offline copy of a sale becomes the registered sale the server answered with: it
// takes the server's id, the figures every other device stores for it (the copy kept what the
// counter showed, which the other devices never see) and the server's stock, which now counts it.
void registerOfflineCopy(const BroadcastContext& ctx, const StoreMainInvoice& local,
                         const QString& payId, qint64 invoiceId, const SaleHeader* header) {
    DB& db = DB::instance();
    if (local.id != invoiceId)
        need(SaleInvoiceStore(db).deleteStoreMainInvoiceById(invoiceId),
             "deleteStoreMainInvoiceById");
    if (SaleInvoiceStore(db).updateStoreMainInvoiceByPaymentItems(payId, invoiceId) < 1)
        throw BroadcastWriteError(QStringLiteral("offline sale was not registered"));
    settleSaleCustomer(db, header ? header->phone : local.phone, local.date, local.time, ctx.data);
    if (!header)
        return;
    need(SaleInvoiceStore(db).updateStoreMainInvoiceById(
             invoiceId, header->off, header->clubOff, header->phone, header->lines.text,
             header->debt, header->hasDebt, header->total, header->remaining, QStringLiteral("{}")),
         "updateStoreMainInvoiceById");
    applyStockItems(ctx, header->stockItems);
}

}  // namespace

BranchResult addMainOrder(const BroadcastContext& ctx) {
    const QVariantMap& data = ctx.data;
    // The counter's key of the sale; it tells the counter which of its sales this answer is.
    const QString payId =
        isAbsent(data, QStringLiteral("payId")) ? QString() : textForm(data.value("payId"));
    auto withPayId = [&](QVariantMap event) {
        if (!payId.isEmpty())
            event.insert(QStringLiteral("payId"), payId);
        return event;
    };
    const QVariant check = data.value(QStringLiteral("check"));
    if (check.typeId() == QMetaType::Bool && !check.toBool()) {
        ctx.service.invoke(busevent::wrongAddMainProductSales,
                           withPayId({{"newMessage", valueOf(data, "newMessage")}}));
        return BranchResult::NotApplied;
    }
    const qint64 invoiceId = requireInt(data, QStringLiteral("invoiceId"));
    const SaleHeader header = readSaleHeader(data);
    const QString sendFactor = textForm(data.value(QStringLiteral("sendFactor")));
    DB& db = DB::instance();

    // An answer that comes after the counter gave up waiting: the sale is already kept here,
    // unregistered, under its pay id. That row is this sale; it takes the server's id.
    std::optional<StoreMainInvoice> local;
    if (!payId.isEmpty()) {
        // A copy that could not be read is not "no copy": a second invoice would be stored.
        bool read = false;
        local = SaleInvoiceStore(db).getInvoiceByPaymentItem(payId, &read);
        need(read, "getInvoiceByPaymentItem");
        if (local) {
            const bool sameSeq = isAbsent(data, QStringLiteral("seqId")) ||
                                 tolerantInt(data.value(QStringLiteral("seqId"))) == local->seqId;
            const bool sameDevice = isAbsent(data, QStringLiteral("deviceCode")) ||
                                    deviceCodeOf(data) == local->deviceCode;
            if (local->isRegistered || !sameSeq || !sameDevice)
                local.reset();
        }
    }
    bool storedRead = false;
    const auto stored = SaleInvoiceStore(db).getStoreMainInvoiceById(invoiceId, &storedRead);
    need(storedRead, "getStoreMainInvoiceById");
    qint64 turn = 0;
    qint64 seqId = tolerantInt(data.value(QStringLiteral("seqId")));
    if (local) {
        registerOfflineCopy(ctx, *local, payId, invoiceId, &header);
        turn = local->turn;
        seqId = local->seqId;
    } else if (stored && stored->isRegistered) {
        // Registered already (an upload of the same sale came first): nothing changes.
        turn = stored->turn;
        seqId = stored->seqId;
    } else {
        applyStockItems(ctx, header.stockItems);
        turn = settleTurn(data);
        const StoreMainInvoice inv = saleRecord(invoiceId, header, data, turn);
        storeNewSale(db, inv, data);
    }
    // Charged with the sale's first registration only (an upload of it may have come first).
    if (local || !(stored && stored->isRegistered))
        chargeSentSms(data);

    if (ctx.sentByThisDevice()) {
        ctx.service.invoke(busevent::approvedAddMainProductSales,
                           withPayId({{"invoiceId", invoiceId},
                                      {"sendFactor", sendFactor},
                                      {"turn", turn},
                                      {"seqId", seqId}}));
    }
    return BranchResult::Applied;
}

BranchResult resetTurn(const BroadcastContext& ctx) {
    need(QueueNumberStore(DB::instance()).resetTurn(), "resetTurn");
    ctx.service.invoke(busevent::turnReset, {{"currentTurn", 0}});
    return BranchResult::Applied;
}

BranchResult updateTurnResetTime(const BroadcastContext& ctx) {
    const QString key = QStringLiteral("resetTime");
    if (isAbsent(ctx.data, key))
        return BranchResult::Applied;
    need(QueueNumberStore(DB::instance())
             .updateTurnResetTime(textForm(ctx.data.value(key)).trimmed()),
         "updateTurnResetTime");
    ctx.service.invoke(busevent::turnResetTimeUpdated, {{"resetTime", ctx.data.value(key)}});
    return BranchResult::Applied;
}

BranchResult addOrderToInvoices(const BroadcastContext& ctx) {
    const QVariantMap& data = ctx.data;
    const qint64 newInvoiceId = requireInt(data, QStringLiteral("newInvoiceId"));
    const qint64 orderId = requireInt(data, QStringLiteral("invoiceId"));
    const QString phone = requireText(data, QStringLiteral("phone"));
    const qint64 userDbId = requireInt(data, QStringLiteral("userDbId"));
    const QString newUserPhone = requireText(data, QStringLiteral("newUserPhone"));
    const qint64 off = requireInt(data, QStringLiteral("newInvoiceOff"));
    const qint64 clubOff = intOr(data, QStringLiteral("clubOff"), 0);
    const qint64 debt = requireInt(data, QStringLiteral("debt"));
    const bool hasDebt = boolOr(data, QStringLiteral("hasDebt"), false);
    const bool sendFactor = requireBool(data, QStringLiteral("sendFactor"));

    DB& db = DB::instance();
    // An order that could not be read is not one already sold: the sale would never be stored.
    bool orderRead = false;
    const auto order = TableOrderStore(db).getInvoiceById(orderId, &orderRead);
    need(orderRead, "getInvoiceById");
    const bool soldGiven = !isAbsent(data, QStringLiteral("allOrders"));
    // The stock the server counts after the sale, when the broadcast names it.
    std::optional<QVariantList> serverCounts;
    if (!isAbsent(data, QStringLiteral("allNewProductCount")))
        serverCounts = requireList(data, QStringLiteral("allNewProductCount"));
    if (!order) {
        // Not held here: sold here already, or never seen (a download that came without it).
        // A sale the server registered is stored all the same, from the lines it carries; without
        // them its lines are the order's, which this device cannot know.
        if (!soldGiven)
            return BranchResult::Applied;
        bool storedRead = false;
        const auto stored = SaleInvoiceStore(db).getStoreMainInvoiceById(newInvoiceId, &storedRead);
        need(storedRead, "getStoreMainInvoiceById");
        if (stored && stored->isRegistered)
            return BranchResult::Applied;
    }

    // What the order reserved of each product: its stock was lowered by it when the order was
    // placed (and by each edit's added quantity).
    const QVariantMap orderLines = order ? readOrderLines(order->allOrders) : QVariantMap();
    QMap<qint64, double> reserved;
    for (const QVariant& value : orderLines) {
        if (value.typeId() != QMetaType::QVariantMap)
            throw BroadcastReadError(QStringLiteral("order line: map expected"));
        const QVariantMap line = value.toMap();
        reserved[requireInt(line, QStringLiteral("productId"))] +=
            numberOr0(line.value(QStringLiteral("count")));
    }

    QVariantList saleLines;
    double total = 0.0;
    QMap<qint64, double> stockAfter;
    if (soldGiven) {
        // The lines the checkout sold, at the prices it sold them: quantities raised or lines
        // deleted there change the stock by sold minus reserved, alike on every device. An order
        // never seen here took nothing from this stock, and the stock the download brought
        // already counts what it reserved: it is left as it is.
        saleLines = readSaleLines(data).lines;
        total = saleTotal(saleLines, true);
        QMap<qint64, double> sold;
        for (const QVariant& value : std::as_const(saleLines)) {
            const QVariantMap line = value.toMap();
            sold[requireInt(line, QStringLiteral("productId"))] +=
                numberOr0(line.value(QStringLiteral("count")));
        }
        QSet<qint64> products(reserved.keyBegin(), reserved.keyEnd());
        if (order)
            for (auto it = sold.cbegin(); it != sold.cend(); ++it) products.insert(it.key());
        for (const qint64 productId : std::as_const(products)) {
            const double change = reserved.value(productId) - sold.value(productId);
            if (change == 0.0)
                continue;
            if (const auto current = storedCount(db, productId))
                stockAfter.insert(productId, *current + change);
        }
    } else {
        // Without sold lines the order's own lines are sold, named and priced from the catalogue
        // as it is now; a product deleted since is left out. Totalled as every sale is.
        money::ExactGrossTotal gross;
        for (const QVariant& value : orderLines) {
            const QVariantMap line = value.toMap();
            const qint64 productId = requireInt(line, QStringLiteral("productId"));
            bool read = false;
            const auto product = ProductStore(db).getProductById(productId, &read);
            need(read, "getProductById");  // an unread product is not a deleted one
            if (!product)
                continue;
            saleLines.append(QVariantMap{{"productId", line.value(QStringLiteral("productId"))},
                                         {"count", line.value(QStringLiteral("count"))},
                                         {"name", product->name},
                                         {"basePrice", product->price},
                                         {"off", product->off},
                                         {"productionPrice", product->productionPrice}});
            gross.add(product->price, numberOr0(line.value(QStringLiteral("count"))));
        }
        total = gross.value();
    }

    StoreMainInvoice inv;
    inv.id = newInvoiceId;
    inv.seqId = tolerantInt(data.value(QStringLiteral("seqId")));
    inv.date = saleDate(data);
    inv.time = saleTime(data);
    inv.turn = settleTurn(data, order ? order->turn : 0);
    inv.off = off;
    inv.clubOff = clubOff;
    inv.phone = phone;
    inv.deviceCode = deviceCodeOf(data);
    inv.allOrders = jsonText(saleLines);
    inv.debt = debt;
    inv.hasDebt = hasDebt;
    inv.finalPrice = total;
    // As for every other sale: "debt" carries the part paid now, so what is left is the rest.
    inv.remindPrice = hasDebt ? total - debt : 0.0;
    inv.paymentItems = QStringLiteral("{}");
    inv.selected = false;
    inv.isRegistered = true;
    storeNewSale(db, inv, data);
    if (order)
        need(TableOrderStore(db).deleteInvoice(orderId), "deleteInvoice");
    if (serverCounts) {
        // The server's count after the sale is every device's, whether it held the order or
        // not: one that never held it cannot know what the order reserved.
        applyStockItems(ctx, *serverCounts);
    } else {
        for (auto it = stockAfter.cbegin(); it != stockAfter.cend(); ++it)
            writeStock(ctx, it.key(), it.value());
    }
    chargeSentSms(data);

    ctx.service.invoke(busevent::removeInvoice, {{"invoiceId", orderId},
                                                 {"deleteWaitingInvoice", true},
                                                 {"decreaseCount", true},
                                                 {"storeUserId", userDbId},
                                                 {"newUserPhone", newUserPhone}});
    if (ctx.sentByThisDevice()) {
        // "orderId" names the order sold, so only the checkout of that order takes it as its own.
        ctx.service.invoke(busevent::approvedAddMainProductSales, {{"invoiceId", newInvoiceId},
                                                                   {"sendFactor", sendFactor},
                                                                   {"turn", inv.turn},
                                                                   {"seqId", inv.seqId},
                                                                   {"orderId", orderId}});
    }
    return BranchResult::Applied;
}

BranchResult addPreMainInvoiceToMainInvoices(const BroadcastContext& ctx) {
    const QVariantMap& data = ctx.data;
    const qint64 invoiceId = requireInt(data, QStringLiteral("invoiceId"));
    const QString payId = requireText(data, QStringLiteral("payId"));
    DB& db = DB::instance();

    // The offline sale kept here under its pay id is this very sale, whoever the broadcast names
    // as sender (a device whose identity changed since still holds it): it becomes registered,
    // and no second row is made for it.
    bool read = false;
    std::optional<StoreMainInvoice> local =
        SaleInvoiceStore(db).getInvoiceByPaymentItem(payId, &read);
    need(read, "getInvoiceByPaymentItem");
    if (local) {
        const bool sameSeq = isAbsent(data, QStringLiteral("seqId")) ||
                             tolerantInt(data.value(QStringLiteral("seqId"))) == local->seqId;
        const bool sameDevice =
            isAbsent(data, QStringLiteral("deviceCode")) || deviceCodeOf(data) == local->deviceCode;
        if (local->isRegistered || !sameSeq || !sameDevice)
            local.reset();
    }

    if (local) {
        // A registration that names only the ids still registers the copy; one that carries the
        // sale brings its figures and stock, as on every other device.
        std::optional<SaleHeader> header;
        if (!isAbsent(data, QStringLiteral("allOrders")))
            header = readSaleHeader(data);
        registerOfflineCopy(ctx, *local, payId, invoiceId, header ? &*header : nullptr);
    } else {
        // No copy is held here: another device's upload, or this device's own when it was
        // signed in again since (its copy went with the rest); a copy is kept either way.
        const SaleHeader header = readSaleHeader(data);
        bool storedRead = false;
        const auto stored = SaleInvoiceStore(db).getStoreMainInvoiceById(invoiceId, &storedRead);
        need(storedRead, "getStoreMainInvoiceById");
        if (stored && stored->isRegistered) {
            // Already applied here: the sale and its stock stay as they are.
        } else {
            applyStockItems(ctx, header.stockItems);
            const qint64 turn = settleTurn(data, stored ? stored->turn : 0);
            storeNewSale(db, saleRecord(invoiceId, header, data, turn), data);
        }
    }

    if (ctx.sentByThisDevice() || local)
        ctx.service.invoke(busevent::approveAddPreMainInvoiceToMainInvoices,
                           {{"invoiceId", invoiceId}, {"payId", payId}});
    return BranchResult::Applied;
}

BranchResult editMainOrder(const BroadcastContext& ctx) {
    const QVariantMap& data = ctx.data;
    const qint64 invoiceId = requireInt(data, QStringLiteral("invoiceId"));
    const qint64 off = requireInt(data, QStringLiteral("off"));
    const qint64 clubOff = intOr(data, QStringLiteral("clubOff"), 0);
    const QString phone = requireText(data, QStringLiteral("phone"));
    const qint64 debt = requireInt(data, QStringLiteral("debt"));
    const bool hasDebt = boolOr(data, QStringLiteral("hasDebt"), false);
    const QVariant paymentItems = data.value(QStringLiteral("paymentItems"));
    const QVariantList stockItems = requireList(data, QStringLiteral("allNewProductCount"));
    const QVariantList lines = requireList(data, QStringLiteral("allOrders"));
    const double total = saleTotal(lines, true);
    const double remaining = hasDebt ? total - debt : 0.0;

    applyStockItems(ctx, stockItems);
    const QString linesText = jsonText(lines);
    const QString paymentText = jsonText(paymentItems);
    need(SaleInvoiceStore(DB::instance())
             .updateStoreMainInvoiceById(invoiceId, off, clubOff, phone, linesText, debt, hasDebt,
                                         total, remaining, paymentText),
         "updateStoreMainInvoiceById");
    // "invoiceId" lets the sheet that sent the edit tell its own echo from another device's.
    ctx.service.invoke(busevent::editMainProductSalesApprove, {{"invoiceId", invoiceId},
                                                               {"allOrders", linesText},
                                                               {"off", off},
                                                               {"clubOff", clubOff},
                                                               {"phone", phone},
                                                               {"debt", debt},
                                                               {"hasDebt", hasDebt},
                                                               {"paymentItems", paymentText}});
    return BranchResult::Applied;
}

BranchResult deleteMainStoreInvoice(const BroadcastContext& ctx) {
    const QVariantMap& data = ctx.data;
    const qint64 id = tolerantInt(data.value(QStringLiteral("invoiceId")));
    DB& db = DB::instance();
    const QVariant productCount = data.value(QStringLiteral("productCount"));
    if (productCount.typeId() == QMetaType::QVariantList) {
        ServerStock serverStock(ctx);
        for (const QVariant& item : productCount.toList()) {
            // An item that cannot be read is skipped; the others are applied.
            if (item.typeId() != QMetaType::QVariantMap)
                continue;
            const QVariantMap m = item.toMap();
            const qint64 productId = tolerantInt(m.value(QStringLiteral("productId")));
            const double serverCount = numberOr0(m.value(QStringLiteral("count")));
            if (productId <= 0)
                continue;
            serverStock.store(productId, serverCount);
        }
    }
    // An invoice this device never had is nothing to delete; a failed delete fails the broadcast.
    if (id > 0)
        need(SaleInvoiceStore(db).deleteStoreMainInvoiceById(id), "deleteStoreMainInvoiceById");
    ctx.service.invoke(busevent::approvedDeleteMainStoreInvoice, {{"invoiceId", id}});
    return BranchResult::Applied;
}

BranchResult sendSMS(const BroadcastContext& ctx) {
    const QVariantMap details = requireMap(ctx.data, QStringLiteral("details"));
    const QString phone = requireText(details, QStringLiteral("phone"));
    const QString body = requireText(details, QStringLiteral("body"));
    showSmsNotification(QStringLiteral("ارسال پیامک"), QStringLiteral("شماره: ") + phone + u'\n' +
                                                           QStringLiteral("پیام: ") + body);
    return BranchResult::Applied;
}

BranchResult printInPc(const BroadcastContext& ctx) {
    ctx.service.invoke(busevent::printInPc, ctx.data);
    return BranchResult::Applied;
}

}  // namespace broadcast
