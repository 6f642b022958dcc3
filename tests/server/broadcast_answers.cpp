#include "server/broadcast_answers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <optional>

// How the double answers each change message. The real server's side is open in several places;
// the choices made here:
// - Ids: a message that names no id of its own (a new sale, order, purchase, product, supplier,
//   raw material, expense, reminder or customer) gets the store's next id, counted from 1000 per
//   store, under the key its broadcast carries.
// - Stock: the double keeps a stock count per store (seeded from its fixture's products, or by a
//   test with TestServer::setStoreStock). A sale that sends no "allNewProductCount" gets one: the
//   new count of each of its products the double keeps, lowered once when the sale is registered.
//   A sale that sends one has it passed on as sent; with no stock kept the list is empty.
// - "addMainOrder" is accepted ("check" true) unless the sender already set "check".
// - Sales come back under the names the branches read: the counter and the uploader write the
//   customer as "user", the credit flag as "hasDept" and the counter its number as "newSeqId";
//   the broadcast carries them as "phone", "hasDebt" and "seqId" (the sent names stay too).
// - A pay id ("payId": the counter's key of a sale, which its offline copy and the upload of that
//   copy carry too) is registered once per store across "addMainOrder" and
//   "addPreMainInvoiceToMainInvoices": a later send of the same pay id is answered with the same
//   id and lowers no stock a second time.
// - "storeEmployeeAction" (the staff page's request) comes back as "storeEmployeeActionBroadcast"
//   with a "result" that carries "check" true and the new row's "id" (and the new "employee").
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
// - Raw materials: the double keeps each store's raw-material stock (seeded from the fixture's
//   "init_products", or by a test with TestServer::rememberInitProducts) and follows its own
//   answers. "addInitStoreProduct" gets the new "productId"; "updateStoreInitProduct" comes back as
//   "updateInitStoreProduct" with "productId" set to the sent "id".
// - "addInitFactorCheck" gets the new "checkId", "providerId" (the sent "selectedProviderId"),
//   "situation" (1 when "hasCheck" is "1", else 0) and "newCount": one entry per bought material,
//   {"productId", "price" (the line's price), "count" (text: the kept stock plus what was bought;
//   a material the double does not know starts from 0)}.
// - "editStoreProductCountByFormula" carries the units made in "newCount"; the double answers with
//   the product's new stock, its kept stock plus those units (from 0 when it keeps none), and
//   "changeType" "add"; it lowers its raw-material stock by "initProducts", never below 0.
// - Everything else comes back as sent, to every device of the store, sender included.
namespace testserver {

QList<Outgoing> echoAnswer(const QVariantMap& received, AnswerContext&) {
    return {Outgoing{received}};
}

QString failBulkKey(const QString& type) {
    return QStringLiteral("refuse:") + type;
}

void rememberProducts(QVariantMap& storeMemory, const QVariantList& rows) {
    QVariantMap products = storeMemory.value(QStringLiteral("products")).toMap();
    for (const QVariant& row : rows) {
        const QVariantMap product = row.toMap();
        const QString id = QString::number(product.value(QStringLiteral("id")).toLongLong());
        products.insert(
            id,
            QVariantMap{{"price", product.value(QStringLiteral("price")).toString().toDouble()},
                        {"count", product.value(QStringLiteral("count")).toString().toDouble()}});
    }
    storeMemory.insert(QStringLiteral("products"), products);
}

namespace {
const QString kInitStock = QStringLiteral("initStock");

double numberIn(const QVariant& value) {
    bool ok = false;
    const double d = value.toString().trimmed().toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0.0;
}
}  // namespace

void rememberInitProducts(QVariantMap& storeMemory, const QVariantList& rows) {
    QVariantMap stock = storeMemory.value(kInitStock).toMap();
    for (const QVariant& row : rows) {
        const QVariantMap material = row.toMap();
        stock.insert(QString::number(material.value(QStringLiteral("id")).toLongLong()),
                     numberIn(material.value(QStringLiteral("count"))));
    }
    storeMemory.insert(kInitStock, stock);
}

namespace {

const QString kType = QStringLiteral("type");

qint64 nextId(AnswerContext& context) {
    const qint64 id = context.storeMemory.value(QStringLiteral("nextId"), 1000).toLongLong();
    context.storeMemory.insert(QStringLiteral("nextId"), id + 1);
    return id;
}

bool hasValue(const QVariantMap& map, const QString& key) {
    return map.contains(key) && !map.value(key).isNull();
}

// Echo that fills in the server's id under `key` when the sender left it out.
Answer withNewId(const QString& key) {
    return [key](const QVariantMap& received, AnswerContext& context) {
        QVariantMap broadcast = received;
        if (!hasValue(broadcast, key))
            broadcast.insert(key, nextId(context));
        return QList<Outgoing>{Outgoing{broadcast}};
    };
}

// The sent value under the name the broadcast carries, unless the sender used that name itself.
void carryAs(QVariantMap& broadcast, const QString& sent, const QString& carried) {
    if (!hasValue(broadcast, carried) && broadcast.contains(sent))
        broadcast.insert(carried, broadcast.value(sent));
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

// The part of a file name that is safe in a path: letters, digits, ".", "_" and "-".
QString safeFileName(const QString& name) {
    QString safe;
    for (const QChar c : name) {
        if ((c.unicode() < 128 && c.isLetterOrNumber()) || c == u'.' || c == u'_' || c == u'-')
            safe.append(c);
    }
    return safe.isEmpty() ? QStringLiteral("picture.jpg") : safe;
}

// The catalogue picture a "mainImageUrl" names, as a path from the host: an absolute address
// gives its path, a bare name lies under "/media/".
QString catalogueImagePath(const QString& mainImageUrl) {
    const QString url = mainImageUrl.trimmed();
    if (url.isEmpty())
        return QString();
    if (url.startsWith(QLatin1String("http://")) || url.startsWith(QLatin1String("https://")))
        return QUrl(url).path();
    if (url.startsWith(u'/'))
        return url;
    return QStringLiteral("/media/") + url;
}

QList<Outgoing> answerNewProduct(const QVariantMap& received, AnswerContext& context) {
    QVariantMap broadcast = received;
    if (!hasValue(broadcast, QStringLiteral("productId")))
        broadcast.insert(QStringLiteral("productId"), nextId(context));
    carryAs(broadcast, QStringLiteral("unit"), QStringLiteral("unitName"));
    carryAs(broadcast, QStringLiteral("expired"), QStringLiteral("expiredDate"));
    bool offRead = false;
    const double off = broadcast.value(QStringLiteral("off")).toString().trimmed().toDouble(&offRead);
    broadcast.insert(QStringLiteral("off"), offRead && std::isfinite(off) ? qint64(off) : qint64(0));
    const QString picture = broadcast.take(QStringLiteral("image_base64")).toString();
    const QString fileName = broadcast.value(QStringLiteral("image_filename")).toString();
    if (!hasValue(broadcast, QStringLiteral("productImage"))) {
        if (broadcast.value(QStringLiteral("hasMainImage")).toString() == QLatin1String("true")) {
            const QString path =
                catalogueImagePath(broadcast.value(QStringLiteral("mainImageUrl")).toString());
            if (!path.isEmpty())
                broadcast.insert(QStringLiteral("productImage"), path);
        } else if (!picture.isEmpty()) {
            const QString path = QStringLiteral("media/products/%1_%2")
                                     .arg(broadcast.value(QStringLiteral("productId")).toLongLong())
                                     .arg(safeFileName(fileName));
            if (context.keepMedia)
                context.keepMedia(path, QByteArray::fromBase64(picture.toLatin1()));
            broadcast.insert(QStringLiteral("productImage"), QLatin1Char('/') + path);
        }
    }
    return {Outgoing{broadcast}};
}

const QString kProducts = QStringLiteral("products");

QVariantMap productMemory(const AnswerContext& context) {
    return context.storeMemory.value(kProducts).toMap();
}

std::optional<qint64> wholeNumber(const QVariant& value) {
    bool ok = false;
    const double d = value.toString().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d) || d != std::floor(d)) {
        return std::nullopt;
    }
    return qint64(d);
}

// Keeps what a product answer says of a product's price and stock.
void rememberProduct(const QVariantMap& broadcast, AnswerContext& context) {
    const auto id = wholeNumber(broadcast.value(QStringLiteral("productId")));
    if (!id) {
        return;
    }
    QVariantMap products = productMemory(context);
    QVariantMap product = products.value(QString::number(*id)).toMap();
    for (const char* key : {"price", "count"}) {
        const QVariant v = broadcast.value(QLatin1String(key));
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (ok) {
            product.insert(QLatin1String(key), d);
        }
    }
    products.insert(QString::number(*id), product);
    context.storeMemory.insert(kProducts, products);
}

Answer remembering(Answer inner) {
    return [inner](const QVariantMap& received, AnswerContext& context) {
        QList<Outgoing> out = inner(received, context);
        for (const Outgoing& o : std::as_const(out)) {
            rememberProduct(o.broadcast, context);
        }
        return out;
    };
}

QList<Outgoing> answerDeleteProduct(const QVariantMap& received, AnswerContext& context) {
    if (const auto id = wholeNumber(received.value(QStringLiteral("productId")))) {
        QVariantMap products = productMemory(context);
        products.remove(QString::number(*id));
        context.storeMemory.insert(kProducts, products);
    }
    return {Outgoing{received}};
}

bool refused(const QVariantMap& received, AnswerContext& context, QList<Outgoing>* out) {
    const QString type = received.value(kType).toString();
    if (!context.storeMemory.value(failBulkKey(type)).toBool()) {
        return false;
    }
    *out = {Outgoing{QVariantMap{{"type", type},
                                 {"e", QStringLiteral("درخواست توسط سرور رد شد")},
                                 {"deviceId", received.value(QStringLiteral("deviceId"))}}}};
    return true;
}

QList<Outgoing> answerBulkDelete(const QVariantMap& received, AnswerContext& context) {
    QList<Outgoing> out;
    if (refused(received, context, &out)) {
        return out;
    }
    QVariantMap products = productMemory(context);
    for (const QVariant& v : received.value(QStringLiteral("productIds")).toList()) {
        if (const auto id = wholeNumber(v)) {
            products.remove(QString::number(*id));
        }
    }
    context.storeMemory.insert(kProducts, products);
    return {Outgoing{received}};
}

QList<Outgoing> answerBulkPrice(const QVariantMap& received, AnswerContext& context) {
    QList<Outgoing> out;
    if (refused(received, context, &out)) {
        return out;
    }
    const bool percentage =
        received.value(QStringLiteral("increaseType")).toString() != QLatin1String("amount");
    const double value = received.value(QStringLiteral("value")).toDouble();
    QVariantMap products = productMemory(context);
    QVariantList updated;
    for (const QVariant& v : received.value(QStringLiteral("productIds")).toList()) {
        const auto id = wholeNumber(v);
        if (!id || !products.contains(QString::number(*id))) {
            continue;
        }
        QVariantMap product = products.value(QString::number(*id)).toMap();
        const double price = product.value(QStringLiteral("price")).toDouble();
        const double raised = percentage ? price * (1.0 + value / 100.0) : price + value;
        const qint64 rounded = qint64(std::round(raised));  // halves away from zero
        product.insert(QStringLiteral("price"), double(rounded));
        products.insert(QString::number(*id), product);
        updated.append(QVariantMap{{"id", *id}, {"price", rounded}});
    }
    context.storeMemory.insert(kProducts, products);
    QVariantMap broadcast = received;
    broadcast.insert(QStringLiteral("updatedProducts"), updated);
    return {Outgoing{broadcast}};
}

QList<Outgoing> answerStaffAction(const QVariantMap& received, AnswerContext& context) {
    QVariantMap broadcast = received;
    broadcast.insert(kType, QStringLiteral("storeEmployeeActionBroadcast"));
    if (!hasValue(broadcast, QStringLiteral("result"))) {
        const QString action = received.value(QStringLiteral("action")).toString();
        const QVariantMap payload = received.value(QStringLiteral("payload")).toMap();
        QVariantMap result{{"check", true}};
        if (action == QStringLiteral("add")) {
            QVariantMap employee = payload;
            const qint64 id = nextId(context);
            employee.insert(QStringLiteral("id"), id);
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

void keepInitStock(AnswerContext& context, qint64 id, double count) {
    QVariantMap stock = context.storeMemory.value(kInitStock).toMap();
    stock.insert(QString::number(id), count);
    context.storeMemory.insert(kInitStock, stock);
}

double initStock(const AnswerContext& context, qint64 id) {
    return context.storeMemory.value(kInitStock).toMap().value(QString::number(id), 0.0).toDouble();
}

QList<Outgoing> answerNewMaterial(const QVariantMap& received, AnswerContext& context) {
    QVariantMap broadcast = received;
    if (!hasValue(broadcast, QStringLiteral("productId")))
        broadcast.insert(QStringLiteral("productId"), nextId(context));
    keepInitStock(context, broadcast.value(QStringLiteral("productId")).toLongLong(),
                  numberIn(broadcast.value(QStringLiteral("count"))));
    return {Outgoing{broadcast}};
}

QList<Outgoing> answerMaterialUpdate(const QVariantMap& received, AnswerContext& context) {
    QVariantMap broadcast = received;
    broadcast.insert(kType, QStringLiteral("updateInitStoreProduct"));
    carryAs(broadcast, QStringLiteral("id"), QStringLiteral("productId"));
    keepInitStock(context, broadcast.value(QStringLiteral("productId")).toLongLong(),
                  numberIn(broadcast.value(QStringLiteral("count"))));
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
    if (!hasValue(broadcast, QStringLiteral("newCount"))) {
        QVariantList newCount;
        QVariant logs = received.value(QStringLiteral("allLogs"));
        if (logs.typeId() == QMetaType::QString)
            logs = QJsonDocument::fromJson(logs.toString().toUtf8()).array().toVariantList();
        for (const QVariant& item : logs.toList()) {
            const QVariantMap line = item.toMap();
            const qint64 id = line.value(QStringLiteral("productId")).toLongLong();
            const double count =
                initStock(context, id) + numberIn(line.value(QStringLiteral("count")));
            keepInitStock(context, id, count);
            newCount.append(QVariantMap{{"productId", id},
                                        {"price", line.value(QStringLiteral("price"))},
                                        {"count", QString::number(count, 'g', 15)}});
        }
        broadcast.insert(QStringLiteral("newCount"), newCount);
    }
    return {Outgoing{broadcast}};
}

QList<Outgoing> answerProduction(const QVariantMap& received, AnswerContext& context) {
    QVariantMap broadcast = received;
    for (const QVariant& item : received.value(QStringLiteral("initProducts")).toList()) {
        const QVariantMap use = item.toMap();
        const qint64 id = use.value(QStringLiteral("productId")).toLongLong();
        keepInitStock(
            context, id,
            std::max(0.0, initStock(context, id) - numberIn(use.value(QStringLiteral("count")))));
    }
    if (!hasValue(broadcast, QStringLiteral("changeType"))) {
        const QString id =
            QString::number(received.value(QStringLiteral("storeProductId")).toLongLong());
        QVariantMap stock = context.storeMemory.value(QStringLiteral("stock")).toMap();
        const double count =
            stock.value(id, 0.0).toDouble() + numberIn(received.value(QStringLiteral("newCount")));
        stock.insert(id, count);
        context.storeMemory.insert(QStringLiteral("stock"), stock);
        broadcast.insert(QStringLiteral("newCount"), count);
        broadcast.insert(QStringLiteral("changeType"), QStringLiteral("add"));
    }
    return {Outgoing{broadcast}};
}

}  // namespace

const QHash<QString, Answer>& broadcastAnswers() {
    static const QHash<QString, Answer> answers = {
        {QStringLiteral("addMainOrder"), answerSale},
        {QStringLiteral("addPreMainInvoiceToMainInvoices"), answerOfflineSale},
        {QStringLiteral("addOrder"), withNewId(QStringLiteral("invoiceId"))},
        {QStringLiteral("addOrderToInvoices"), withNewId(QStringLiteral("newInvoiceId"))},
        {QStringLiteral("addCheck"), withNewId(QStringLiteral("checkId"))},
        {QStringLiteral("addInitFactorCheck"), answerMaterialPurchase},
        {QStringLiteral("addProvider"), withNewId(QStringLiteral("providerId"))},
        {QStringLiteral("addNewProviderOrder"), withNewId(QStringLiteral("invoiceId"))},
        {QStringLiteral("addInitStoreProduct"), answerNewMaterial},
        {QStringLiteral("updateStoreInitProduct"), answerMaterialUpdate},
        {QStringLiteral("editStoreProductCountByFormula"), answerProduction},
        {QStringLiteral("addStoreProduct"), remembering(answerNewProduct)},
        {QStringLiteral("updateStoreProduct"), remembering(echoAnswer)},
        {QStringLiteral("editStoreProductCount"), remembering(echoAnswer)},
        {QStringLiteral("deleteStoreProduct"), answerDeleteProduct},
        {QStringLiteral("deleteMultipleStoreProducts"), answerBulkDelete},
        {QStringLiteral("bulkIncreasePrice"), answerBulkPrice},
        {QStringLiteral("addNewExpense"), withNewId(QStringLiteral("id"))},
        {QStringLiteral("addNewReminder"), withNewId(QStringLiteral("id"))},
        {QStringLiteral("addNewStoreUser"), withNewId(QStringLiteral("id"))},
        {QStringLiteral("storeEmployeeAction"), answerStaffAction},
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
