/*
 * Turns product messages from a device into the broadcasts that answer them, and keeps enough of
 * each product to work out later answers. An answer usually copies the message, renames or fills
 * fields, updates the memory and returns the copy. The state lies in context.storeMemory:
 * "products" holds prices, count and name by id, "stock" the counted stock, and "addedProducts"
 * the finished broadcasts of new products. These maps are read out as copies, so a change counts
 * only once the map is inserted again. Where both hold a stock, "stock" wins over the count in
 * "products".
 */
#include "server/product_answers.h"

#include <QByteArray>
#include <QDate>
#include <QUrl>

#include "util/json_number.h"

#include <algorithm>
#include <cmath>

namespace testserver {

namespace {

// The part of a file name that is safe in a path: letters, digits, ".", "_" and "-".
QString safeFileName(const QString& name) {
    // Other characters are dropped, not replaced: "a b/c.png" becomes "abc.png". Without slashes
    // the result stays a single path component, and a name left with nothing gets the stand-by
    // name.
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
    // Of an absolute address QUrl::path() keeps neither host nor query. An empty result tells the
    // caller there is no picture to name.
    const QString url = mainImageUrl.trimmed();
    if (url.isEmpty())
        return QString();
    if (url.startsWith(QLatin1String("http://")) || url.startsWith(QLatin1String("https://")))
        return QUrl(url).path();
    if (url.startsWith(u'/'))
        return url;
    return QStringLiteral("/media/") + url;
}

// Under this key lies a map from the id as decimal text to a map of "price", "count",
// "productionPrice" and "name". Every writer must form the id the same way, or one product gets
// two entries.
const QString kProducts = QStringLiteral("products");

// Gives a copy, empty when nothing is kept yet; callers insert it again under kProducts after
// changing it.
QVariantMap productMemory(const AnswerContext& context) {
    return context.storeMemory.value(kProducts).toMap();
}

// Keeps what a product answer says of a product's price and stock.
void rememberProduct(const QVariantMap& broadcast, AnswerContext& context) {
    const auto id = wholeNumber(broadcast.value(QStringLiteral("productId")));
    if (!id) {
        return;
    }
    QVariantMap products = productMemory(context);
    // Starting from the kept entry preserves the name and production price, which this function
    // does not read.
    QVariantMap product = products.value(QString::number(*id)).toMap();
    for (const char* key : {"price", "count"}) {
        const QVariant v = broadcast.value(QLatin1String(key));
        bool ok = false;
        // A missing key reads as empty text, which is no number, so a broadcast without a price or
        // count leaves the kept one alone.
        const double d = v.toString().trimmed().toDouble(&ok);
        if (ok) {
            product.insert(QLatin1String(key), d);
        }
    }
    products.insert(QString::number(*id), product);
    context.storeMemory.insert(kProducts, products);
}

// True means the message is refused and *out already holds the whole answer, an error text "e"
// under the same type and device id. Callers ask this before touching the memory, so a refused
// change leaves no trace. The flag is not cleared here: later messages of that type are refused
// too while it stays set.
bool refused(const QVariantMap& received, AnswerContext& context, QList<Outgoing>* out) {
    const QString type = received.value(QStringLiteral("type")).toString();
    if (!context.storeMemory.value(failBulkKey(type)).toBool()) {
        return false;
    }
    *out = {Outgoing{QVariantMap{{"type", type},
                                 {"e", QStringLiteral("درخواست توسط سرور رد شد")},
                                 {"deviceId", received.value(QStringLiteral("deviceId"))}}}};
    return true;
}

}  // namespace

// The prefix keeps these flags apart from the other entries of storeMemory, such as "products" and
// "stock".
QString failBulkKey(const QString& type) {
    return QStringLiteral("refuse:") + type;
}

// Each row replaces the whole kept entry of its id, so the last of two rows with one id wins;
// products not among the rows stay. A price or count that is no number is kept as 0.
void rememberProducts(QVariantMap& storeMemory, const QVariantList& rows) {
    QVariantMap products = storeMemory.value(QStringLiteral("products")).toMap();
    for (const QVariant& row : rows) {
        const QVariantMap product = row.toMap();
        const QString id = QString::number(product.value(QStringLiteral("id")).toLongLong());
        products.insert(
            id,
            QVariantMap{{"price", product.value(QStringLiteral("price")).toString().toDouble()},
                        {"count", product.value(QStringLiteral("count")).toString().toDouble()},
                        {"productionPrice",
                         product.value(QStringLiteral("productionPrice")).toString().toDouble()},
                        {"name", product.value(QStringLiteral("name")).toString()}});
    }
    storeMemory.insert(QStringLiteral("products"), products);
}

// The id is settled first, because the stock, the picture's path, the product memory and the added
// products are all filed under it. The broadcast is stored last, when its fields are complete.
QList<Outgoing> answerNewProduct(const QVariantMap& received, AnswerContext& context) {
    QVariantMap broadcast = received;
    if (!hasValue(broadcast, QStringLiteral("productId")))
        broadcast.insert(QStringLiteral("productId"), nextId(context));
    // A product added during the day is counted from its opening stock like a downloaded one.
    QVariantMap stock = context.storeMemory.value(QStringLiteral("stock")).toMap();
    stock.insert(QString::number(broadcast.value(QStringLiteral("productId")).toLongLong()),
                 numberIn(received.value(QStringLiteral("count"))));
    context.storeMemory.insert(QStringLiteral("stock"), stock);
    carryAs(broadcast, QStringLiteral("unit"), QStringLiteral("unitName"));
    carryAs(broadcast, QStringLiteral("expired"), QStringLiteral("expiredDate"));
    bool offRead = false;
    const double off =
        broadcast.value(QStringLiteral("off")).toString().trimmed().toDouble(&offRead);
    broadcast.insert(QStringLiteral("off"),
                     offRead && std::isfinite(off) ? qint64(off) : qint64(0));
    // take() removes the encoded picture from the broadcast, so devices get a path in
    // "productImage" and not the data. A productImage already sent wins, then the catalogue
    // picture, then the uploaded one.
    const QString picture = broadcast.take(QStringLiteral("image_base64")).toString();
    const QString fileName = broadcast.value(QStringLiteral("image_filename")).toString();
    if (!hasValue(broadcast, QStringLiteral("productImage"))) {
        if (broadcast.value(QStringLiteral("hasMainImage")).toString() == QLatin1String("true")) {
            const QString path =
                catalogueImagePath(broadcast.value(QStringLiteral("mainImageUrl")).toString());
            if (!path.isEmpty())
                broadcast.insert(QStringLiteral("productImage"), path);
        } else if (!picture.isEmpty()) {
            // Product 12 with the file "a b.png" is kept as media/products/12_ab.png; the id in
            // front keeps equal file names of different products apart. The broadcast names the
            // same path with a leading slash.
            const QString path = QStringLiteral("media/products/%1_%2")
                                     .arg(broadcast.value(QStringLiteral("productId")).toLongLong())
                                     .arg(safeFileName(fileName));
            // keepMedia may be unset; the picture is then not kept, though the broadcast still
            // names its path.
            if (context.keepMedia)
                context.keepMedia(path, QByteArray::fromBase64(picture.toLatin1()));
            broadcast.insert(QStringLiteral("productImage"), QLatin1Char('/') + path);
        }
    }
    // Its prices and name as every device holds them, which a restock makes the previous ones.
    QVariantMap products = productMemory(context);
    products.insert(QString::number(broadcast.value(QStringLiteral("productId")).toLongLong()),
                    QVariantMap{{"price", numberIn(broadcast.value(QStringLiteral("price")))},
                                {"count", numberIn(received.value(QStringLiteral("count")))},
                                {"productionPrice",
                                 numberIn(broadcast.value(QStringLiteral("productionPrice")))},
                                {"name", broadcast.value(QStringLiteral("name")).toString()}});
    context.storeMemory.insert(kProducts, products);
    // A device that signs in later downloads it with the store's own products.
    QVariantMap added = context.storeMemory.value(QStringLiteral("addedProducts")).toMap();
    // What is stored is the finished broadcast, with its id and picture path and without the
    // encoded picture.
    added.insert(QString::number(broadcast.value(QStringLiteral("productId")).toLongLong()),
                 broadcast);
    context.storeMemory.insert(QStringLiteral("addedProducts"), added);
    return {Outgoing{broadcast}};
}

// Going through text lets 12, "12", " 12 " and "12.0" all give 12, while "12.5", empty text and
// "nan" give nothing. Infinity equals its own floor, so it needs the isfinite() test.
std::optional<qint64> wholeNumber(const QVariant& value) {
    bool ok = false;
    const double d = value.toString().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d) || d != std::floor(d)) {
        return std::nullopt;
    }
    return qint64(d);
}

// The wrapped answer runs first and its broadcasts are then read one by one, so the memory follows
// what devices are told and not what was asked. inner is captured by value because the returned
// function outlives this call.
Answer remembering(Answer inner) {
    return [inner](const QVariantMap& received, AnswerContext& context) {
        QList<Outgoing> out = inner(received, context);
        for (const Outgoing& o : std::as_const(out)) {
            rememberProduct(o.broadcast, context);
        }
        return out;
    };
}

// The message goes back unchanged even when its id cannot be read; only the memory update is
// skipped then.
QList<Outgoing> answerDeleteProduct(const QVariantMap& received, AnswerContext& context) {
    if (const auto id = wholeNumber(received.value(QStringLiteral("productId")))) {
        QVariantMap products = productMemory(context);
        products.remove(QString::number(*id));
        context.storeMemory.insert(kProducts, products);
    }
    return {Outgoing{received}};
}

QList<Outgoing> answerBulkDelete(const QVariantMap& received, AnswerContext& context) {
    QList<Outgoing> out;
    if (refused(received, context, &out)) {
        return out;
    }
    QVariantMap products = productMemory(context);
    for (const QVariant& v : received.value(QStringLiteral("productIds")).toList()) {
        // Unreadable ids are passed over, and removing an id that is not kept does nothing, so
        // neither stops the rest of the list.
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
    // Every increaseType but "amount" counts as a percentage, a missing one included.
    const bool percentage =
        received.value(QStringLiteral("increaseType")).toString() != QLatin1String("amount");
    const double value = received.value(QStringLiteral("value")).toDouble();
    QVariantMap products = productMemory(context);
    QVariantList updated;
    for (const QVariant& v : received.value(QStringLiteral("productIds")).toList()) {
        const auto id = wholeNumber(v);
        // Without a kept price there is nothing to raise, so such ids are left out of
        // updatedProducts.
        if (!id || !products.contains(QString::number(*id))) {
            continue;
        }
        QVariantMap product = products.value(QString::number(*id)).toMap();
        const double price = product.value(QStringLiteral("price")).toDouble();
        // With a kept price of 1250, a value of 10 gives 1375 as a percentage and 1260 as an
        // amount. A price of 1005 raised by 10 percent comes to 1105.5 and is rounded to 1106.
        const double raised = percentage ? price * (1.0 + value / 100.0) : price + value;
        const qint64 rounded = qint64(std::round(raised));  // halves away from zero
        product.insert(QStringLiteral("price"), double(rounded));
        // Written back inside the loop, so an id listed twice is raised twice, the second time
        // from the new price.
        products.insert(QString::number(*id), product);
        updated.append(QVariantMap{{"id", *id}, {"price", rounded}});
    }
    context.storeMemory.insert(kProducts, products);
    QVariantMap broadcast = received;
    broadcast.insert(QStringLiteral("updatedProducts"), updated);
    return {Outgoing{broadcast}};
}

double keptStock(const AnswerContext& context, const QString& id) {
    const QVariantMap stock = context.storeMemory.value(QStringLiteral("stock")).toMap();
    // contains() and not the value decides, so a counted stock of 0 is not taken for a missing
    // one. A product in neither map has 0.
    if (stock.contains(id))
        return stock.value(id).toDouble();
    return productMemory(context).value(id).toMap().value(QStringLiteral("count")).toDouble();
}

void keepProductPrices(AnswerContext& context, const QString& id, const QVariant& salePrice,
                       const QVariant& productionPrice) {
    QVariantMap products = productMemory(context);
    QVariantMap product = products.value(id).toMap();
    // Pairs each sent price with the key it is kept under; pointers spare copying the variants.
    // Unlike keepPurchasePrices(), this makes an entry for a product not yet kept.
    for (const auto& [sent, held] :
         {std::pair{&salePrice, "price"}, std::pair{&productionPrice, "productionPrice"}}) {
        if (const std::optional<double> price = jsonnum::readReal(*sent))
            product.insert(QLatin1String(held), *price);
    }
    products.insert(id, product);
    context.storeMemory.insert(kProducts, products);
}

// A purchase line's new prices as the devices take them (rounded to whole toman): a price that
// is none or not above 0 leaves the product's own.
void keepPurchasePrices(AnswerContext& context, const QVariantList& lines) {
    QVariantMap products = productMemory(context);
    for (const QVariant& item : lines) {
        const QVariantMap line = item.toMap();
        const auto id = wholeNumber(line.value(QStringLiteral("productId")));
        // A line for a product not in the memory is ignored, so a purchase does not create an
        // entry holding only prices.
        if (!id || !products.contains(QString::number(*id)))
            continue;
        QVariantMap product = products.value(QString::number(*id)).toMap();
        // The sale price is sent as "salePrice" but kept as "price". The two are judged
        // separately, so a line with only one usable price changes just that one.
        for (const auto& [sent, held] :
             {std::pair{"salePrice", "price"}, std::pair{"productionPrice", "productionPrice"}}) {
            const auto price = jsonnum::readInt(line.value(QLatin1String(sent)));
            if (price && *price > 0)
                product.insert(QLatin1String(held), double(*price));
        }
        products.insert(QString::number(*id), product);
    }
    context.storeMemory.insert(kProducts, products);
}

QList<Outgoing> answerUpdateProduct(const QVariantMap& received, AnswerContext& context) {
    QVariantMap broadcast = received;
    carryAs(broadcast, QStringLiteral("id"), QStringLiteral("productId"));
    carryAs(broadcast, QStringLiteral("salePrice"), QStringLiteral("price"));
    carryAs(broadcast, QStringLiteral("unit"), QStringLiteral("unitName"));
    // An edit does not tell devices a stock, and rememberProduct() then finds no count to keep;
    // stock is changed through answerStockChange().
    broadcast.remove(QStringLiteral("count"));
    const bool dateChanged =
        received.value(QStringLiteral("changeDate")).toString() == QLatin1String("1");
    // expiredDate is always present: the sent date when changeDate is "1", and empty text
    // otherwise.
    broadcast.insert(
        QStringLiteral("expiredDate"),
        dateChanged ? received.value(QStringLiteral("expired")).toString() : QString());
    const QString picture = broadcast.take(QStringLiteral("image_base64")).toString();
    if (!hasValue(broadcast, QStringLiteral("productImage"))) {
        QString named;
        if (!picture.isEmpty()) {
            const QString path =
                QStringLiteral("media/products/%1_%2")
                    .arg(broadcast.value(QStringLiteral("productId")).toLongLong())
                    .arg(
                        safeFileName(broadcast.value(QStringLiteral("image_filename")).toString()));
            if (context.keepMedia)
                context.keepMedia(path, QByteArray::fromBase64(picture.toLatin1()));
            named = QLatin1Char('/') + path;
        }
        // productImage is set even without a picture, then as empty text, unlike in
        // answerNewProduct(), which leaves the field out.
        broadcast.insert(QStringLiteral("productImage"), named);
    }
    if (const auto id = wholeNumber(broadcast.value(QStringLiteral("productId")))) {
        QVariantMap products = productMemory(context);
        QVariantMap product = products.value(QString::number(*id)).toMap();
        // Only the name and production price are updated here. The sale price goes out as "price"
        // in the broadcast, where rememberProduct() reads it if this answer is wrapped in
        // remembering().
        product.insert(QStringLiteral("name"), broadcast.value(QStringLiteral("name")));
        product.insert(QStringLiteral("productionPrice"),
                       numberIn(broadcast.value(QStringLiteral("productionPrice"))));
        products.insert(QString::number(*id), product);
        context.storeMemory.insert(kProducts, products);
    }
    return {Outgoing{broadcast}};
}

// newCount changes its meaning on the way: in the message it is the number of units to add or take
// off, in the broadcast the stock that results. A message without a readable product id goes back
// as it came, and nothing is kept.
QList<Outgoing> answerStockChange(const QVariantMap& received, AnswerContext& context) {
    QVariantMap broadcast = received;
    const auto id = wholeNumber(received.value(QStringLiteral("storeProductId")));
    if (!id)
        return {Outgoing{broadcast}};
    const QString key = QString::number(*id);
    const double units = numberIn(received.value(QStringLiteral("newCount")));
    const bool add =
        received.value(QStringLiteral("changeType")).toString() == QLatin1String("add");
    const double before = keptStock(context, key);
    // Taking off stops at 0: with 3 in stock, taking 5 leaves 0, while adding 5 gives 8.
    const double after = add ? before + units : std::max(0.0, before - units);

    QVariantMap stock = context.storeMemory.value(QStringLiteral("stock")).toMap();
    stock.insert(key, after);
    context.storeMemory.insert(QStringLiteral("stock"), stock);
    // Only a raise brings new prices; a reduction leaves the kept ones as they are.
    if (add)
        keepProductPrices(context, key, received.value(QStringLiteral("newSalePrice")),
                          received.value(QStringLiteral("newProductionPrice")));
    // Must be read after keepProductPrices(), which writes the same map: a copy taken earlier
    // would put the old prices back when inserted below. The count is kept here as well as in
    // "stock", so both agree.
    QVariantMap products = productMemory(context);
    QVariantMap product = products.value(key).toMap();
    product.insert(QStringLiteral("count"), after);
    products.insert(key, product);
    context.storeMemory.insert(kProducts, products);

    broadcast.insert(QStringLiteral("newCount"), after);
    // Only a reduction can be booked as an expense; a raise goes out with isExpense "0" whatever
    // it asked for.
    const bool booked =
        !add && received.value(QStringLiteral("expense")).toString() == QLatin1String("1");
    broadcast.insert(QStringLiteral("isExpense"),
                     booked ? QStringLiteral("1") : QStringLiteral("0"));
    if (booked) {
        broadcast.insert(QStringLiteral("expenseId"), nextId(context));
        broadcast.insert(
            QStringLiteral("expenseName"),
            QStringLiteral("کسر موجودی ") + product.value(QStringLiteral("name")).toString());
        broadcast.insert(QStringLiteral("expenseDate"),
                         QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
        // The cost is the kept production price times the units in the message, rounded to a whole
        // number: 1500 times 2.5 gives 3750. A product with no kept production price costs 0.
        broadcast.insert(QStringLiteral("expensePrice"),
                         qint64(std::llround(
                             product.value(QStringLiteral("productionPrice")).toDouble() * units)));
    }
    return {Outgoing{broadcast}};
}

}  // namespace testserver
