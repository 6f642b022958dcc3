#include "server/broadcast_answers.h"

#include "server/download_rows.h"
#include "server/product_answers.h"
#include "server/raw_material_answers.h"
#include "server/store_keeping_answers.h"
#include "server/table_checkout_answers.h"
#include "util/json_number.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <optional>

// How the double answers each change message. The real server's side is open in several places;
// the choices made here:
// - Ids: a message that names no id of its own (a new sale, order, purchase, product, supplier,
//   raw material, expense, reminder or customer) gets the store's next id, counted from 1000 per
//   store, under the key its broadcast carries.
// - Stock: the double keeps a stock count per store (seeded from its fixture's products, or by a
//   test with TestServer::setStoreStock; a product added by "addStoreProduct" from its sent
//   "count", so products made during the day are counted like the others). A sale that sends no
//   "allNewProductCount" gets one: the new count of each of its products the double keeps, lowered
//   once when the sale is registered. A sale that sends one has it passed on as sent; with no stock
//   kept the list is empty.
// - "addMainOrder" is accepted ("check" true) unless the sender already set "check".
// - Sales come back under the names the branches read: the counter and the uploader write the
//   customer as "user", the credit flag as "hasDept" and the counter its number as "newSeqId";
//   the broadcast carries them as "phone", "hasDebt" and "seqId" (the sent names stay too).
// - A pay id ("payId": the counter's key of a sale, which its offline copy and the upload of that
//   copy carry too) is registered once per store across "addMainOrder" and
//   "addPreMainInvoiceToMainInvoices": a later send of the same pay id is answered with the same
//   id and lowers no stock a second time.
// - "storeEmployeeAction" (the staff page's request) comes back as "storeEmployeeActionBroadcast"
//   with a "result" that carries "check" true and the new row's "id" (and the new "employee",
//   with the day it was registered as its "addedDate", "yyyy-MM-dd").
// - "addStoreProduct" (the add-product form's message) comes back with the new "productId" and the
//   names the branch reads: "unit" as "unitName", "expired" as "expiredDate", "off" as a whole
//   number (the fraction dropped), and the sender's "deviceId" as sent. A sent picture is kept and
//   served over HTTP; the broadcast names it as "productImage" ("/media/products/<id>_<file name>",
//   the bytes are not passed on). With "hasMainImage" "true" the catalogue's picture is named
//   instead (its "mainImageUrl" read as a path under the server's "media/").
// - Products: the double keeps a memory of each store's products (id -> price and stock), filled
//   from the store's download rows and following every product answer (added, updated, counted,
//   deleted). "bulkIncreasePrice" is answered from it with "updatedProducts" [{id, price}]: a
//   percentage raises price × (1 + value / 100), an amount adds the value, and the new price is
//   rounded to whole toman, halves away from zero; ids it does not hold are left out.
//   "deleteMultipleStoreProducts" drops the listed products from it and comes back as sent.
//   A test can make either bulk kind be refused: the answer then carries "e" and nothing else
//   changes (failBulkKey()).
// - Purchases: "addFactorCheck" comes back as "addCheck" with a new "checkId", "providerId" taken
//   from "selectedProviderId", "isPassed" 1 when "hasCheck" is "1" (else 0) and the lines as sent.
//   Both kinds of purchase carry the "addedDate" the double stamps (stampAddedDate).
//   The double remembers each purchase's lines and adds their counts to the stock it keeps; a
//   line's new sale and purchase prices (positive whole numbers) become the product's prices it
//   holds, as every device stores them, so a later bulk change starts from them;
//   "editFactorCheck" comes back with "providerId" and "oldLogs" (the lines it held) and moves the
//   stock from the old lines to the new, its prices left as they are; "deleteCheck" comes back with
//   "newCount" [{productId, count}]: the stock less that purchase's counts.
// - "editMainOrder" (an edited sale) carries only the sale's id, lines, discounts, cash part and
//   credit flag; the branch also reads "phone", "paymentItems" and "allNewProductCount". The
//   double remembers each sale it registered (its customer's phone, lines and later payment
//   forms) and fills these in: the phone and payment forms it holds ("" and {} for a sale it never
//   saw), and the stock after the edit (each product's kept count plus its old quantity less its
//   new one; only products whose stock it keeps). "payMainStoreInvoice" is echoed and its forms
//   remembered for the sale.
// - Raw materials: the double keeps each store's raw-material stock (seeded from the fixture's
//   "init_products", or by a test with TestServer::rememberInitProducts) and follows its own
//   answers. "addInitStoreProduct" gets the new "productId"; "updateStoreInitProduct" comes back as
//   "updateInitStoreProduct" with "productId" set to the sent "id".
// - "addInitFactorCheck" gets the new "checkId", "providerId" (the sent "selectedProviderId"),
//   "situation" (1 when "hasCheck" is "1", else 0) and "newCount": one entry per bought material,
//   {"productId", "price" (the line's price), "count" (text: the kept stock plus what was bought;
//   a material the double does not know starts from 0)}.
// - "deleteInitCheck" of a raw-material purchase the double answered comes back with "newCount"
//   [{productId, count}]: its kept stock less that purchase's counts (below 0 when the material
//   was used meanwhile, as the server counts what the store holds); a purchase it
//   never saw comes back as sent, without "newCount".
// - "editStoreProductCountByFormula" carries the units made in "newCount"; the double answers with
//   the product's new stock, its kept stock plus those units (from 0 when it keeps none), and
//   "changeType" "add"; it lowers its raw-material stock by "initProducts", never below 0, and
//   keeps the run's "newSalePrice" and "newProductionPrice" as the product's prices, as every
//   device stores them.
// - "addNewWaitingInvoice" (a new table order) comes back as "addOrder" with the new order's
//   "invoiceId", "tableNumber" from "tableName", "orders" from "allOrders" and a queue number
//   ("turn"), the next after the last one the store gave out since the queue's last reset, so
//   every device shows the same number; the
//   "number" stands as the "sender".
// - "addOrderToInvoices" of an order the double no longer holds open is refused, or, repeated by
//   the device that sold it, answered again to it alone (table_checkout_answers.h). Otherwise it
//   (a table order sold) comes back with the new sale's "newInvoiceId" and
//   the names its branch reads: the order's id "invoiceId" from "waitingInvoiceId", "newInvoiceOff"
//   from "off", "phone" from "user", "hasDebt" from "hasDept", "seqId" from "newSeqId";
//   "sendFactor" is true when "activeSMS" was set and there is a phone; "userDbId" is 0 and
//   "newUserPhone" the phone ("0" without one). The sold lines ("allOrders") are passed on.
// - "addNewExpense" gets the new "id", and its "date" text ("2024-07-30") comes back as the
//   [year, month, day] list the branch reads (a date sent as a list is passed on).
// - "updateStoreProduct" (the edit sheet's message) comes back under the branch's names: "id" as
//   "productId", "salePrice" as "price", "unit" as "unitName"; a sent picture is kept and named as
//   "productImage" like an added product's ("" without one); "expiredDate" is the sent "expired"
//   only when "changeDate" is "1", else "" (unchanged). The sent "count" is dropped: stock changes
//   only through its own message.
// - "editStoreProductCount" comes back with "newCount" the resulting stock: the kept stock plus
//   ("add") or less ("min", never below 0) the sent units. An "add" also keeps the new prices.
//   A "min" with "expense" "1" books the write-off as an expense: "isExpense" "1", a new
//   "expenseId", "expenseName" "کسر موجودی " + the product's name, "expenseDate" today
//   ("yyyy-MM-dd") and "expensePrice" the kept purchase price times the units, rounded to whole
//   toman; otherwise "isExpense" "0".
// - "payDocument" (a customer's payment document, {"type", "data"}) comes back with the
//   sender's "deviceId" (from "data") at the top and "details": the transaction the server stores
//   for it (a new "id", "phone", "date" as the double's local time "YYYY-MM-DD HH:MM:SS",
//   "amount", "transactionType" as sent ("document"), "invoiceIds" 0, "description") with the sent
//   "invoice_ids". "payMultiInvoice" comes back as sent.
// - The stock of table orders, the "productCount" of a deleted sale, the customer transactions
//   of credit sales, part payments and settlements, club credit, and the card reader's messages
//   ("sendToPos", "printInPos": kept, not echoed to the desktops): store_keeping_answers.h.
// - The products' answers are in product_answers.cpp, the raw materials' in
//   raw_material_answers.cpp.
// - Everything else comes back as sent, to every device of the store, sender included.
namespace testserver {

QList<Outgoing> echoAnswer(const QVariantMap& received, AnswerContext&) {
    return {Outgoing{received}};
}

double numberIn(const QVariant& value) {
    bool ok = false;
    const double d = value.toString().trimmed().toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0.0;
}

qint64 nextId(AnswerContext& context) {
    const qint64 id = context.storeMemory.value(QStringLiteral("nextId"), 1000).toLongLong();
    context.storeMemory.insert(QStringLiteral("nextId"), id + 1);
    return id;
}

bool hasValue(const QVariantMap& map, const QString& key) {
    return map.contains(key) && !map.value(key).isNull();
}

void stampAddedDate(QVariantMap& broadcast) {
    if (!hasValue(broadcast, QStringLiteral("addedDate")))
        broadcast.insert(QStringLiteral("addedDate"),
                         QDateTime::currentDateTime().toString(Qt::ISODateWithMs));
}

void carryAs(QVariantMap& broadcast, const QString& sent, const QString& carried) {
    if (!hasValue(broadcast, carried) && broadcast.contains(sent))
        broadcast.insert(carried, broadcast.value(sent));
}

namespace {

const QString kType = QStringLiteral("type");

// Echo that fills in the server's id under `key` when the sender left it out.
Answer withNewId(const QString& key) {
    return [key](const QVariantMap& received, AnswerContext& context) {
        QVariantMap broadcast = received;
        if (!hasValue(broadcast, key))
            broadcast.insert(key, nextId(context));
        return QList<Outgoing>{Outgoing{broadcast}};
    };
}

void carrySaleFields(QVariantMap& broadcast) {
    carryAs(broadcast, QStringLiteral("user"), QStringLiteral("phone"));
    carryAs(broadcast, QStringLiteral("hasDept"), QStringLiteral("hasDebt"));
    carryAs(broadcast, QStringLiteral("newSeqId"), QStringLiteral("seqId"));
}

// The server id of a pay id: the one it was registered under, or a new one it is now registered
// under (second: whether it is new). A sale without pay id always gets a new id.
std::pair<qint64, bool> idForPayId(const QString& payId, AnswerContext& context) {
    QVariantMap registered = context.storeMemory.value(QStringLiteral("payIds")).toMap();
    if (!payId.isEmpty() && registered.contains(payId))
        return {registered.value(payId).toLongLong(), false};
    const qint64 id = nextId(context);
    if (!payId.isEmpty()) {
        registered.insert(payId, id);
        context.storeMemory.insert(QStringLiteral("payIds"), registered);
    }
    return {id, true};
}

// The lines of a sale as sent: a list, or JSON text holding one.
QVariantList saleLines(const QVariantMap& received) {
    const QVariant lines = received.value(QStringLiteral("allOrders"));
    if (lines.typeId() == QMetaType::QString)
        return QJsonDocument::fromJson(lines.toString().toUtf8()).array().toVariantList();
    return lines.toList();
}

// The stock counts of the sale's products that the double keeps, lowered by the sale (never
// below 0) when `lower` is set.
QVariantList stockAfterSale(const QVariantMap& received, AnswerContext& context, bool lower) {
    QVariantMap stock = context.storeMemory.value(QStringLiteral("stock")).toMap();
    QVariantList counts;
    QSet<QString> listed;
    for (const QVariant& item : saleLines(received)) {
        const QVariantMap line = item.toMap();
        const QString id = QString::number(line.value(QStringLiteral("productId")).toLongLong());
        if (!stock.contains(id))
            continue;
        double count = stock.value(id).toDouble();
        if (lower) {
            count =
                std::max(0.0, count - line.value(QStringLiteral("count")).toString().toDouble());
            stock.insert(id, count);
        }
        if (!listed.contains(id)) {
            listed.insert(id);
            counts.append(QVariantMap{{"productId", id.toLongLong()}, {"count", count}});
        }
    }
    // Filled in after the lines, so two lines of one product give its final count.
    for (QVariant& entry : counts) {
        QVariantMap m = entry.toMap();
        m.insert(QStringLiteral("count"),
                 stock.value(QString::number(m.value(QStringLiteral("productId")).toLongLong())));
        entry = m;
    }
    if (lower)
        context.storeMemory.insert(QStringLiteral("stock"), stock);
    return counts;
}

const QString kSales = QStringLiteral("sales");

// A sale's moment is the sender's when it gave one, else when the double registered it; the
// broadcast carries it, so every device files the sale (and numbers a customer it makes) alike.
void stampSaleMoment(QVariantMap& broadcast) {
    const QDateTime now = QDateTime::currentDateTime();
    if (!hasValue(broadcast, QStringLiteral("date")))
        broadcast.insert(QStringLiteral("date"), now.date().toString(QStringLiteral("yyyy-MM-dd")));
    if (!hasValue(broadcast, QStringLiteral("time")))
        broadcast.insert(QStringLiteral("time"), now.time().toString(QStringLiteral("HH:mm:ss")));
}

// What the double keeps of a registered sale, by id.
QVariantMap saleMemory(const AnswerContext& context, qint64 id) {
    return context.storeMemory.value(kSales).toMap().value(QString::number(id)).toMap();
}

void rememberSale(AnswerContext& context, qint64 id, const QVariantMap& sale) {
    QVariantMap sales = context.storeMemory.value(kSales).toMap();
    QVariantMap kept = sales.value(QString::number(id)).toMap();
    for (auto it = sale.begin(); it != sale.end(); ++it) kept.insert(it.key(), it.value());
    sales.insert(QString::number(id), kept);
    context.storeMemory.insert(kSales, sales);
}

// Quantity per product id of a list of sale lines.
QHash<QString, double> quantities(const QVariantList& lines) {
    QHash<QString, double> out;
    for (const QVariant& item : lines) {
        const QVariantMap line = item.toMap();
        const QVariant id = line.contains(QStringLiteral("productId"))
                                ? line.value(QStringLiteral("productId"))
                                : line.value(QStringLiteral("id"));
        out[QString::number(id.toLongLong())] +=
            line.value(QStringLiteral("count")).toString().toDouble();
    }
    return out;
}

QList<Outgoing> answerEditSale(const QVariantMap& received, AnswerContext& context) {
    QVariantMap broadcast = received;
    const qint64 id = received.value(QStringLiteral("invoiceId")).toLongLong();
    const QVariantMap sale = saleMemory(context, id);
    carryAs(broadcast, QStringLiteral("hasDept"), QStringLiteral("hasDebt"));
    if (!hasValue(broadcast, QStringLiteral("phone")))
        broadcast.insert(QStringLiteral("phone"), sale.value(QStringLiteral("phone")).toString());
    if (!hasValue(broadcast, QStringLiteral("paymentItems")))
        broadcast.insert(QStringLiteral("paymentItems"),
                         sale.contains(QStringLiteral("paymentItems"))
                             ? sale.value(QStringLiteral("paymentItems"))
                             : QVariant(QVariantMap()));
    const QVariantList newLines = saleLines(received);
    if (!hasValue(broadcast, QStringLiteral("allNewProductCount"))) {
        QVariantMap stock = context.storeMemory.value(QStringLiteral("stock")).toMap();
        const QHash<QString, double> before =
            quantities(sale.value(QStringLiteral("lines")).toList());
        const QHash<QString, double> after = quantities(newLines);
        QSet<QString> touched;
        for (auto it = before.begin(); it != before.end(); ++it) touched.insert(it.key());
        for (auto it = after.begin(); it != after.end(); ++it) touched.insert(it.key());
        QVariantList counts;
        for (const QString& product : std::as_const(touched)) {
            if (!stock.contains(product))
                continue;
            const double count = std::max(0.0, stock.value(product).toDouble() +
                                                   before.value(product) - after.value(product));
            stock.insert(product, count);
            counts.append(QVariantMap{{"productId", product.toLongLong()}, {"count", count}});
        }
        context.storeMemory.insert(QStringLiteral("stock"), stock);
        broadcast.insert(QStringLiteral("allNewProductCount"), counts);
    }
    // A later download holds the sale as edited: its lines, discounts, cash part and credit flag.
    QVariantMap edited{{"lines", newLines}};
    for (const char* key : {"off", "clubOff", "debt", "hasDebt"}) {
        if (hasValue(broadcast, QLatin1String(key)))
            edited.insert(QLatin1String(key), broadcast.value(QLatin1String(key)));
    }
    rememberSale(context, id, edited);
    return {Outgoing{broadcast}};
}

QList<Outgoing> answerPaySale(const QVariantMap& received, AnswerContext& context) {
    rememberSale(context, received.value(QStringLiteral("invoiceId")).toLongLong(),
                 {{"paymentItems", received.value(QStringLiteral("paymentItems"))}});
    return {Outgoing{received}};
}

// Both sale messages: the server's id (once per pay id) and the stock after the sale.
QList<Outgoing> answerRegisteredSale(const QVariantMap& received, AnswerContext& context,
                                     bool keepSentId) {
    QVariantMap broadcast = received;
    carrySaleFields(broadcast);
    bool fresh = true;
    if (!keepSentId || !hasValue(broadcast, QStringLiteral("invoiceId"))) {
        const auto [id, isNew] =
            idForPayId(received.value(QStringLiteral("payId")).toString(), context);
        broadcast.insert(QStringLiteral("invoiceId"), id);
        fresh = isNew;
    }
    if (!hasValue(broadcast, QStringLiteral("allNewProductCount")))
        broadcast.insert(QStringLiteral("allNewProductCount"),
                         stockAfterSale(received, context, fresh));
    stampSaleMoment(broadcast);
    // The server sends the invoice SMS the counter asked for, to the sale's customer.
    if (!hasValue(broadcast, QStringLiteral("sendFactor")))
        broadcast.insert(
            QStringLiteral("sendFactor"),
            received.value(QStringLiteral("activeSMS")).toString() == QLatin1String("true") &&
                !broadcast.value(QStringLiteral("phone")).toString().isEmpty());
    QVariantMap kept{{"phone", broadcast.value(QStringLiteral("phone")).toString()},
                     {"lines", saleLines(received)},
                     {"payId", received.value(QStringLiteral("payId")).toString()}};
    // What the books and a later download show of the sale, its moment included.
    for (const char* key : {"off", "clubOff", "debt", "hasDebt", "seqId", "deviceCode", "turn",
                            "date", "time", "deviceId"}) {
        if (hasValue(broadcast, QLatin1String(key)))
            kept.insert(QLatin1String(key), broadcast.value(QLatin1String(key)));
    }
    if (fresh)
        rememberSale(context, broadcast.value(QStringLiteral("invoiceId")).toLongLong(), kept);
    return {Outgoing{broadcast}};
}

QList<Outgoing> answerSale(const QVariantMap& received, AnswerContext& context) {
    // A refusal the sender asked for registers nothing and sells nothing.
    const QVariant check = received.value(QStringLiteral("check"));
    if (check.typeId() == QMetaType::Bool && !check.toBool()) {
        QVariantMap broadcast = received;
        carrySaleFields(broadcast);
        return {Outgoing{broadcast}};
    }
    QList<Outgoing> answer = answerRegisteredSale(received, context, true);
    if (!answer.first().broadcast.contains(QStringLiteral("check")))
        answer.first().broadcast.insert(QStringLiteral("check"), true);
    return answer;
}

QList<Outgoing> answerOfflineSale(const QVariantMap& received, AnswerContext& context) {
    return answerRegisteredSale(received, context, false);
}

QList<Outgoing> answerStaffAction(const QVariantMap& received, AnswerContext& context) {
    QVariantMap broadcast = received;
    broadcast.insert(kType, QStringLiteral("storeEmployeeActionBroadcast"));
    // The staff page sends its fields flat beside "action"; the broadcast carries them as
    // "payload" (the sender's "deviceId" kept). A nested "payload" is taken as it is.
    QVariantMap payload = received.value(QStringLiteral("payload")).toMap();
    if (!received.contains(QStringLiteral("payload"))) {
        payload = received;
        for (const char* frameKey : {"action", "type", "message", "result"}) {
            payload.remove(QLatin1String(frameKey));
        }
        broadcast.insert(QStringLiteral("payload"), payload);
    }
    if (!hasValue(broadcast, QStringLiteral("result"))) {
        const QString action = received.value(QStringLiteral("action")).toString();
        QVariantMap result{{"check", true}};
        if (action == QStringLiteral("add")) {
            QVariantMap employee = payload;
            const qint64 id = nextId(context);
            employee.insert(QStringLiteral("id"), id);
            // Registered today: every device and a later download hold the same date, never a
            // missing one on some and an empty one on others.
            if (!hasValue(employee, QStringLiteral("addedDate")))
                employee.insert(QStringLiteral("addedDate"),
                                QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
            result.insert(QStringLiteral("id"), id);
            result.insert(QStringLiteral("employee"), employee);
        } else if (action == QStringLiteral("add_attendance") ||
                   action == QStringLiteral("add_salary_slip")) {
            result.insert(QStringLiteral("id"), nextId(context));
        } else {
            result.insert(QStringLiteral("id"), payload.value(QStringLiteral("id")));
            result.insert(QStringLiteral("isActive"), payload.value(QStringLiteral("isActive")));
        }
        broadcast.insert(QStringLiteral("result"), result);
    }
    return {Outgoing{broadcast}};
}

const QString kPurchases = QStringLiteral("purchases");

QVariantList purchaseLinesOf(const QVariant& value) {
    if (value.typeId() == QMetaType::QString)
        return QJsonDocument::fromJson(value.toString().toUtf8()).array().toVariantList();
    return value.toList();
}

// Adds each line's count (times `sign`) to the kept stock; the products named, in order.
QStringList moveStock(AnswerContext& context, const QVariantList& lines, double sign) {
    QVariantMap stock = context.storeMemory.value(QStringLiteral("stock")).toMap();
    QStringList ids;
    for (const QVariant& item : lines) {
        const QVariantMap line = item.toMap();
        const auto id = wholeNumber(line.value(QStringLiteral("productId")));
        if (!id)
            continue;
        const QString key = QString::number(*id);
        const double before =
            stock.contains(key) ? stock.value(key).toDouble() : keptStock(context, key);
        stock.insert(key,
                     before + sign * line.value(QStringLiteral("count")).toString().toDouble());
        if (!ids.contains(key))
            ids.append(key);
    }
    context.storeMemory.insert(QStringLiteral("stock"), stock);
    return ids;
}

void rememberPurchase(AnswerContext& context, qint64 checkId, const QVariantList& lines) {
    QVariantMap purchases = context.storeMemory.value(kPurchases).toMap();
    purchases.insert(QString::number(checkId), lines);
    context.storeMemory.insert(kPurchases, purchases);
}

QList<Outgoing> answerNewPurchase(const QVariantMap& received, AnswerContext& context) {
    QVariantMap broadcast = received;
    broadcast.insert(kType, QStringLiteral("addCheck"));
    if (!hasValue(broadcast, QStringLiteral("checkId")))
        broadcast.insert(QStringLiteral("checkId"), nextId(context));
    broadcast.insert(QStringLiteral("providerId"),
                     wholeNumber(received.value(QStringLiteral("selectedProviderId"))).value_or(0));
    broadcast.insert(
        QStringLiteral("isPassed"),
        received.value(QStringLiteral("hasCheck")).toString() == QLatin1String("1") ? 1 : 0);
    stampAddedDate(broadcast);
    const QVariantList lines = purchaseLinesOf(received.value(QStringLiteral("allLogs")));
    moveStock(context, lines, 1.0);
    keepPurchasePrices(context, lines);
    rememberPurchase(context, broadcast.value(QStringLiteral("checkId")).toLongLong(), lines);
    return {Outgoing{broadcast}};
}

QList<Outgoing> answerEditPurchase(const QVariantMap& received, AnswerContext& context) {
    QVariantMap broadcast = received;
    const qint64 checkId = wholeNumber(received.value(QStringLiteral("checkId"))).value_or(0);
    broadcast.insert(QStringLiteral("providerId"),
                     wholeNumber(received.value(QStringLiteral("selectedProviderId"))).value_or(0));
    const QVariantList oldLines =
        context.storeMemory.value(kPurchases).toMap().value(QString::number(checkId)).toList();
    const QVariantList newLines = purchaseLinesOf(received.value(QStringLiteral("allLogs")));
    broadcast.insert(QStringLiteral("oldLogs"), oldLines);
    // The branch stores "allLogs" as text.
    broadcast.insert(
        QStringLiteral("allLogs"),
        QString::fromUtf8(
            QJsonDocument(QJsonArray::fromVariantList(newLines)).toJson(QJsonDocument::Compact)));
    moveStock(context, oldLines, -1.0);
    moveStock(context, newLines, 1.0);
    rememberPurchase(context, checkId, newLines);
    return {Outgoing{broadcast}};
}

QList<Outgoing> answerDeletePurchase(const QVariantMap& received, AnswerContext& context) {
    QVariantMap broadcast = received;
    const qint64 checkId = wholeNumber(received.value(QStringLiteral("checkId"))).value_or(0);
    QVariantMap purchases = context.storeMemory.value(kPurchases).toMap();
    const QVariantList lines = purchases.take(QString::number(checkId)).toList();
    context.storeMemory.insert(kPurchases, purchases);
    QVariantList newCount;
    for (const QString& id : moveStock(context, lines, -1.0))
        newCount.append(
            QVariantMap{{"productId", id.toLongLong()}, {"count", keptStock(context, id)}});
    if (!hasValue(broadcast, QStringLiteral("newCount")))
        broadcast.insert(QStringLiteral("newCount"), newCount);
    return {Outgoing{broadcast}};
}

QList<Outgoing> answerNewTableOrder(const QVariantMap& received, AnswerContext& context) {
    QVariantMap broadcast = received;
    broadcast.insert(kType, QStringLiteral("addOrder"));
    if (!hasValue(broadcast, QStringLiteral("invoiceId")))
        broadcast.insert(QStringLiteral("invoiceId"), nextId(context));
    carryAs(broadcast, QStringLiteral("tableName"), QStringLiteral("tableNumber"));
    carryAs(broadcast, QStringLiteral("allOrders"), QStringLiteral("orders"));
    // Taken at the store's own device: the customer's number stands as the order's sender.
    carryAs(broadcast, QStringLiteral("number"), QStringLiteral("sender"));
    // Numbered on from the last number the store gave out since the queue's last reset (the
    // broadcast, once numbered, makes it the last).
    if (!hasValue(broadcast, QStringLiteral("turn")))
        broadcast.insert(QStringLiteral("turn"), lastTurn(context.storeMemory, 0).toInteger() + 1);
    // The order's number goes with its sale when it is checked out.
    QVariantMap turns = context.storeMemory.value(QStringLiteral("orderTurns")).toMap();
    turns.insert(broadcast.value(QStringLiteral("invoiceId")).toString(),
                 broadcast.value(QStringLiteral("turn")));
    context.storeMemory.insert(QStringLiteral("orderTurns"), turns);
    return {Outgoing{broadcast}};
}

QList<Outgoing> answerTableSale(const QVariantMap& received, AnswerContext& context) {
    QVariantMap broadcast = received;
    if (!hasValue(broadcast, QStringLiteral("newInvoiceId")))
        broadcast.insert(QStringLiteral("newInvoiceId"), nextId(context));
    carryAs(broadcast, QStringLiteral("waitingInvoiceId"), QStringLiteral("invoiceId"));
    carryAs(broadcast, QStringLiteral("off"), QStringLiteral("newInvoiceOff"));
    carrySaleFields(broadcast);
    const QString phone = broadcast.value(QStringLiteral("phone")).toString();
    if (!hasValue(broadcast, QStringLiteral("sendFactor")))
        broadcast.insert(QStringLiteral("sendFactor"),
                         broadcast.value(QStringLiteral("activeSMS")).toBool() && !phone.isEmpty());
    if (!hasValue(broadcast, QStringLiteral("userDbId")))
        broadcast.insert(QStringLiteral("userDbId"), 0);
    if (!hasValue(broadcast, QStringLiteral("newUserPhone")))
        broadcast.insert(QStringLiteral("newUserPhone"),
                         phone.isEmpty() ? QStringLiteral("0") : phone);
    if (!hasValue(broadcast, QStringLiteral("debt")))
        broadcast.insert(QStringLiteral("debt"), 0);
    const QVariant turn = context.storeMemory.value(QStringLiteral("orderTurns"))
                              .toMap()
                              .value(broadcast.value(QStringLiteral("invoiceId")).toString());
    if (!hasValue(broadcast, QStringLiteral("turn")) && turn.isValid())
        broadcast.insert(QStringLiteral("turn"), turn);
    stampSaleMoment(broadcast);
    return {Outgoing{broadcast}};
}

QList<Outgoing> answerNewExpense(const QVariantMap& received, AnswerContext& context) {
    QList<Outgoing> out = withNewId(QStringLiteral("id"))(received, context);
    QVariantMap& broadcast = out.first().broadcast;
    const QVariant date = broadcast.value(QStringLiteral("date"));
    if (date.typeId() == QMetaType::QString) {
        const QStringList parts = date.toString().split(QLatin1Char('-'));
        if (parts.size() == 3) {
            QVariantList numbers;
            for (const QString& part : parts) numbers.append(part.toInt());
            broadcast.insert(QStringLiteral("date"), numbers);
        }
    }
    return out;
}

QList<Outgoing> answerPaymentDocument(const QVariantMap& received, AnswerContext& context) {
    const QVariantMap data = received.value(QStringLiteral("data")).toMap();
    QVariantMap details;
    details.insert(QStringLiteral("id"), nextId(context));
    details.insert(QStringLiteral("phone"), data.value(QStringLiteral("phone")));
    details.insert(QStringLiteral("date"),
                   QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    details.insert(QStringLiteral("amount"), data.value(QStringLiteral("amount")));
    details.insert(QStringLiteral("transactionType"),
                   data.value(QStringLiteral("transactionType")));
    details.insert(QStringLiteral("invoiceIds"), 0);
    details.insert(QStringLiteral("description"), data.value(QStringLiteral("description")));
    details.insert(QStringLiteral("invoice_ids"), data.value(QStringLiteral("invoice_ids")));
    return {
        Outgoing{QVariantMap{{kType, QStringLiteral("payDocument")},
                             {QStringLiteral("deviceId"), data.value(QStringLiteral("deviceId"))},
                             {QStringLiteral("details"), details}}}};
}

}  // namespace

const QHash<QString, Answer>& broadcastAnswers() {
    static const QHash<QString, Answer> answers = {
        {QStringLiteral("addMainOrder"), recordingTransactions(keepingClubCredit(answerSale))},
        {QStringLiteral("addPreMainInvoiceToMainInvoices"),
         recordingTransactions(keepingClubCredit(answerOfflineSale))},
        {QStringLiteral("editMainOrder"), answerEditSale},
        {QStringLiteral("payMainStoreInvoice"), recordingTransactions(answerPaySale)},
        {QStringLiteral("payMultiInvoice"), recordingTransactions(echoAnswer)},
        {QStringLiteral("deleteMainStoreInvoice"), answerDeleteSale},
        {QStringLiteral("addOrder"), keepingOrderStock(withNewId(QStringLiteral("invoiceId")))},
        {QStringLiteral("addOrderToInvoices"),
         sellingOpenOrdersOnly(
             recordingTransactions(keepingClubCredit(keepingOrderStock(answerTableSale))))},
        {QStringLiteral("addNewWaitingInvoice"), keepingOrderStock(answerNewTableOrder)},
        {QStringLiteral("editInvoiceOrders"), keepingOrderStock(echoAnswer)},
        {QStringLiteral("deleteOrder"), keepingOrderStock(echoAnswer)},
        {QStringLiteral("addCheck"), withNewId(QStringLiteral("checkId"))},
        {QStringLiteral("addFactorCheck"), keepingPastPrices(answerNewPurchase)},
        // An edit replaces the lines and the header: every device keeps the prices as they were.
        {QStringLiteral("editFactorCheck"), answerEditPurchase},
        {QStringLiteral("deleteCheck"), answerDeletePurchase},
        {QStringLiteral("addInitFactorCheck"), answerMaterialPurchase},
        {QStringLiteral("deleteInitCheck"), answerDeleteMaterialPurchase},
        {QStringLiteral("addProvider"), withNewId(QStringLiteral("providerId"))},
        {QStringLiteral("addNewProviderOrder"), withNewId(QStringLiteral("invoiceId"))},
        {QStringLiteral("addInitStoreProduct"), answerNewMaterial},
        {QStringLiteral("updateStoreInitProduct"), answerMaterialUpdate},
        {QStringLiteral("editStoreProductCountByFormula"), keepingPastPrices(answerProduction)},
        {QStringLiteral("addStoreProduct"), remembering(answerNewProduct)},
        {QStringLiteral("updateStoreProduct"), keepingPastPrices(remembering(answerUpdateProduct))},
        {QStringLiteral("editStoreProductCount"), keepingPastPrices(answerStockChange)},
        {QStringLiteral("deleteStoreProduct"), answerDeleteProduct},
        {QStringLiteral("deleteMultipleStoreProducts"), answerBulkDelete},
        {QStringLiteral("bulkIncreasePrice"), answerBulkPrice},
        {QStringLiteral("addNewExpense"), answerNewExpense},
        {QStringLiteral("addNewReminder"), withNewId(QStringLiteral("id"))},
        {QStringLiteral("addNewStoreUser"), keepingClubCredit(withNewId(QStringLiteral("id")))},
        {QStringLiteral("updateWinnersLottery"), keepingClubCredit(echoAnswer)},
        {QStringLiteral("sendToPos"), answerCardReader},
        {QStringLiteral("printInPos"), answerCardReader},
        {QStringLiteral("storeEmployeeAction"), answerStaffAction},
        {QStringLiteral("payDocument"), recordingTransactions(answerPaymentDocument)},
    };
    return answers;
}

QList<Outgoing> answerFor(const QVariantMap& received, AnswerContext& context) {
    const QString type = received.value(kType).toString();
    const auto found = broadcastAnswers().constFind(type);
    if (found != broadcastAnswers().constEnd())
        return (*found)(received, context);
    return echoAnswer(received, context);
}

}  // namespace testserver
