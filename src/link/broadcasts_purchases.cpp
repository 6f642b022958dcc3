// Broadcast branches of the buying side: purchase invoices of products and raw materials with their
// cheques, suppliers, supplier-order summaries, raw materials and formulas, production from a
// formula and stock raised or lowered by hand. Every event goes to every device.
//
// Each branch reads everything it needs before its first write, and any write that did not happen
// throws: the handler's transaction then leaves the broadcast wholly unapplied.

#include "db/db.h"
#include "link/broadcast_branches.h"
#include "link/broadcast_reading.h"
#include "link/price_order.h"
#include "link/server_stock.h"
#include "bus/bus_events.h"
#include "util/json_number.h"
#include "db/expense_store.h"
#include "db/product_store.h"
#include "db/purchase_store.h"
#include "db/raw_material_store.h"

#include <QDateTime>
#include <QDebug>

#include <optional>

namespace broadcast {

namespace {

// One product id with a number whose meaning depends on the caller: a purchased quantity in
// addCheck, a signed change in editCheck, a material amount used up in
// editStoreProductCountByFormula, and a finished stock level in deleteCheck and deleteInitCheck.
// Check which one applies before passing it to addToStock, which adds, or to ServerStock, which is
// given the level itself.
struct ProductAmount {
    qint64 productId = 0;
    double count = 0.0;
};

// The new prices a purchase line carries: absent (or not a positive whole number) keeps the
// stored one.
struct LinePrices {
    qint64 productId = 0;
    std::optional<qint64> salePrice;
    std::optional<qint64> productionPrice;
};

// Zero and negative numbers give the same empty result as an unreadable value, so a line sent with
// a price of 0 keeps the stored price instead of making the product free.
std::optional<qint64> positivePrice(const QVariant& value) {
    const auto price = jsonnum::readInt(value);
    if (!price || *price <= 0)
        return std::nullopt;
    return price;
}

// Does not check that the item is a map, since toMap() turns anything else into an empty map.
// addCheck therefore runs readLines over the same list first, which rejects such an item with a
// clear error.
LinePrices readPrices(const QVariant& item) {
    const QVariantMap m = item.toMap();
    return {requireInt(m, QStringLiteral("productId")),
            positivePrice(m.value(QStringLiteral("salePrice"))),
            positivePrice(m.value(QStringLiteral("productionPrice")))};
}

// A purchase's new buy and sale prices become the product's own, the old ones its previous
// prices, on every device (the held product list does the same in memory), unless a newer
// broadcast set them.
void storeNewPrices(const LinePrices& line, const PriceOrder& order) {
    DB& db = DB::instance();
    if (!line.salePrice && !line.productionPrice)
        return;
    // Read once, before any write below, so `product` keeps the old prices for both blocks. With a
    // stored sale price of 500 and a line carrying 600, the past price becomes 500 and the current
    // one 600.
    const auto product = ProductStore(db).getProductById(line.productId);
    if (!product)
        return;
    // Sale and production prices are ordered separately: a newer broadcast that set one of them
    // blocks only that one, and the other is still taken from this line.
    if (line.salePrice && order.mayWrite(line.productId, PriceOrder::Kind::Sale)) {
        need(ProductStore(db).updatePastSalePrice(line.productId, product->price),
             "updatePastSalePrice");
        need(ProductStore(db).updateProductSalePrice(line.productId, *line.salePrice),
             "updateProductSalePrice");
        // Recorded only after both writes went through, because `need` throws otherwise, so this
        // broadcast is noted as the price's source only when it really set it.
        order.record({line.productId}, PriceOrder::Kind::Sale);
    }
    if (line.productionPrice && order.mayWrite(line.productId, PriceOrder::Kind::Production)) {
        need(ProductStore(db).updatePastProductionPrice(line.productId, product->productionPrice),
             "updatePastProductionPrice");
        need(ProductStore(db).updateProductProductionPrice(line.productId, *line.productionPrice),
             "updateProductProductionPrice");
        order.record({line.productId}, PriceOrder::Kind::Production);
    }
}

// `list` serves only to name the broken field in the error text. A bad entry throws here rather
// than being skipped; a caller that wants to skip it has to catch BroadcastReadError, as
// deleteInitCheck does.
ProductAmount readLine(const QVariant& item, const char* list) {
    if (item.typeId() != QMetaType::QVariantMap)
        throw BroadcastReadError(QStringLiteral("%1: map expected").arg(QLatin1String(list)));
    const QVariantMap m = item.toMap();
    return {requireInt(m, QStringLiteral("productId")),
            boundedCount(m.value(QStringLiteral("count")), QStringLiteral("count"))};
}

// All or nothing: the first bad entry throws out of the loop, so a caller never gets a shortened
// list. An empty input gives an empty list, which is valid.
QList<ProductAmount> readLines(const QVariantList& items, const char* list) {
    QList<ProductAmount> lines;
    for (const QVariant& item : items) lines.append(readLine(item, list));
    return lines;
}

// The purchase lines: a list, or its JSON text.
QVariantList purchaseLines(const QVariant& value, const QString& key) {
    // Text must decode to a list. "[]" is accepted as no lines, while "{}" is valid JSON but is
    // refused with the same error as text that does not decode.
    if (value.typeId() == QMetaType::QString) {
        const auto decoded = decodeJson(value.toString());
        if (decoded && decoded->typeId() == QMetaType::QVariantList)
            return decoded->toList();
        throw BroadcastReadError(QStringLiteral("field \"%1\": JSON list expected").arg(key));
    }
    if (value.typeId() == QMetaType::QVariantList)
        return value.toList();
    throw BroadcastReadError(QStringLiteral("field \"%1\": list expected").arg(key));
}

// Adds `delta` to a product's stock; a product without a local row is left alone.
void addToStock(const BroadcastContext& ctx, qint64 productId, double delta) {
    // The current count is read afresh on each call, so several lines for one product add up: from
    // 10, lines of 3 and 2 give 13 and then 15. `delta` may be negative, which is how
    // editFactorCheck takes old lines out.
    const auto current = ProductStore(DB::instance()).getProductCount(productId);
    if (!current)
        return;
    writeStock(ctx, productId, *current + delta);
}

// One entry of a purchase's "newCount": the material's new stock and, when given, its price.
struct MaterialStock {
    qint64 productId = 0;
    double count = 0.0;
    std::optional<qint64> price;
};

// Reports an unreadable entry by an empty result instead of throwing, so that addInitFactorCheck
// can skip that entry and go on with the rest.
std::optional<MaterialStock> readMaterialStock(const QVariant& item) {
    if (item.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap m = item.toMap();
    const auto id = wholeNumber(m.value(QStringLiteral("productId")));
    const auto count = realNumber(m.value(QStringLiteral("count")));
    if (!id || !count)
        return std::nullopt;
    const QVariant price = m.value(QStringLiteral("price"));
    // Only the id and the count decide whether the entry is usable. A price that is present but is
    // not a whole number is treated like a missing one, and the count is still applied.
    return MaterialStock{*id, *count,
                         isAbsent(m, QStringLiteral("price")) ? std::nullopt : wholeNumber(price)};
}

// When a purchase was added: the server's stamp the broadcast carries, so every device stores the
// same; this device's now for a broadcast without one.
QString addedDateOf(const QVariantMap& data) {
    const QString given = textOr(data, QStringLiteral("addedDate"), QString());
    // An empty stamp is handled like a missing one, so the stored date is not left blank.
    return given.isEmpty() ? now().toString(Qt::ISODateWithMs) : given;
}

// Copies the named fields exactly as received, without parsing. A key the broadcast lacks is still
// inserted, with an invalid QVariant as its value, so a listener finds the key present and has to
// test the value.
QVariantMap forwarded(const QVariantMap& data, std::initializer_list<const char*> keys) {
    QVariantMap payload;
    for (const char* key : keys) payload.insert(QLatin1String(key), data.value(QLatin1String(key)));
    return payload;
}

// Stock raised by hand or by production: the old prices become the previous ones, then stock and
// prices take the new values. A product without a local row gets nothing written; a price (or a
// count) a newer broadcast set stays.
void raiseStock(const BroadcastContext& ctx, qint64 productId, double newCount) {
    const QVariantMap& data = ctx.data;
    DB& db = DB::instance();
    const auto product = ProductStore(db).getProductById(productId);
    if (!product)
        return;
    // The prices are parsed only once the product is known to exist, so for a product this device
    // does not hold an unreadable price does not fail the broadcast. The sale price has to be an
    // integer, while the production price is a double.
    const qint64 newSalePrice =
        integerFromText(data.value(QStringLiteral("newSalePrice")), QStringLiteral("newSalePrice"));
    const double newProductionPrice = numberFromText(
        data.value(QStringLiteral("newProductionPrice")), QStringLiteral("newProductionPrice"));
    const PriceOrder order(ctx.runningNumber);
    // Both permissions are settled before anything is written and then used twice, for the past
    // price and for the new one. The two halves cannot disagree, so a past price is not moved
    // without its new price following.
    const bool production = order.mayWrite(productId, PriceOrder::Kind::Production);
    const bool sale = order.mayWrite(productId, PriceOrder::Kind::Sale);
    if (production)
        need(ProductStore(db).updatePastProductionPrice(productId, product->productionPrice),
             "updatePastProductionPrice");
    if (sale)
        need(ProductStore(db).updatePastSalePrice(productId, product->price),
             "updatePastSalePrice");
    // The count is stored whatever the two price permissions say; a newer price does not hold back
    // the stock.
    ServerStock(ctx).store(productId, newCount);
    if (sale) {
        need(ProductStore(db).updateProductSalePrice(productId, newSalePrice),
             "updateProductSalePrice");
        order.record({productId}, PriceOrder::Kind::Sale);
    }
    if (production) {
        need(ProductStore(db).updateProductProductionCount(productId, newProductionPrice),
             "updateProductProductionCount");
        order.record({productId}, PriceOrder::Kind::Production);
    }
}

// Only the exact text "add" counts, case included. A missing value, another type or another
// spelling selects the callers' other path, which sets the count and leaves the prices alone.
bool isAddChange(const QVariantMap& data) {
    const QVariant v = data.value(QStringLiteral("changeType"));
    return v.typeId() == QMetaType::QString && v.toString() == QStringLiteral("add");
}

}  // namespace

// Stores a product purchase. The lines are decoded once and read twice, for quantities and for
// prices, before the database is touched. The quantities raise the stock and the prices may
// replace the product's own, then the purchase row is written and the screens are told.
BranchResult addCheck(const BroadcastContext& ctx) {
    const QVariantMap& data = ctx.data;
    StoreCheck check;
    check.id = requireInt(data, QStringLiteral("checkId"));
    check.date = requireText(data, QStringLiteral("checkDate"));
    check.description = requireText(data, QStringLiteral("checkDescription"));
    check.code = requireText(data, QStringLiteral("checkSerial"));
    check.price = tolerantInt(data.value(QStringLiteral("checkPrice")));
    check.factorCode = requireText(data, QStringLiteral("factorCode"));
    check.storeProviderId = requireInt(data, QStringLiteral("providerId"));
    const QVariantList logs = purchaseLines(data.value(QStringLiteral("allLogs")), "allLogs");
    const QList<ProductAmount> lines = readLines(logs, "allLogs");
    QList<LinePrices> prices;
    for (const QVariant& item : logs) prices.append(readPrices(item));
    check.isPassed = requireInt(data, QStringLiteral("isPassed"));
    check.checkType = QStringLiteral("main");
    // Encoded again from the decoded list, so the stored text has the same form whether the lines
    // arrived as a list or as JSON text.
    check.allLogs = jsonText(logs);
    check.addedDate = addedDateOf(data);

    DB& db = DB::instance();
    // The purchased quantities are added to the stock, once: a purchase already stored here (a
    // repeated broadcast, or one the first download brought) has already been counted.
    if (!PurchaseStore(db).getStoreCheckById(check.id)) {
        // This has to stay ahead of addStoreCheck. The check above asks whether the row exists,
        // and once the row were written it would be found and the purchase would never reach the
        // stock. The lines are amounts to add: a stock of 10 and a line of 4 give 14.
        for (const ProductAmount& line : lines) addToStock(ctx, line.productId, line.count);
        const PriceOrder order(ctx.runningNumber);
        for (const LinePrices& line : std::as_const(prices)) storeNewPrices(line, order);
    }
    // Runs whether or not the purchase was already held; only the stock and price steps depend on
    // that.
    need(PurchaseStore(db).addStoreCheck(check), "addStoreCheck");

    // The purchase's keys let the screens tell their own purchase from another device's.
    ctx.service.invoke(busevent::addCheckApprove, {{"allLogs", check.allLogs},
                                                   {"checkId", check.id},
                                                   {"factorCode", check.factorCode},
                                                   {"providerId", check.storeProviderId}});
    ctx.service.invoke(busevent::addCheckFinalMessage, {{"checkId", check.id}});
    return BranchResult::Applied;
}

// Changes a purchase's header fields and corrects the stock by the differences in "productCount".
// With 20 in stock, an entry of -3 leaves 17.
BranchResult editCheck(const BroadcastContext& ctx) {
    const QVariantMap& data = ctx.data;
    const qint64 checkId = requireInt(data, QStringLiteral("checkId"));
    const QString date = requireText(data, QStringLiteral("checkDate"));
    const QString description = requireText(data, QStringLiteral("checkDescription"));
    const QString code = requireText(data, QStringLiteral("checkSerial"));
    const qint64 price = requireInt(data, QStringLiteral("checkPrice"));
    const QString factorCode = requireText(data, QStringLiteral("factorCode"));
    const qint64 providerId = requireInt(data, QStringLiteral("providerId"));
    // Required to be a list, but not written to the database here: it only travels on with the
    // event. The stock change comes from "productCount" alone.
    const QVariantList items = requireList(data, QStringLiteral("items"));
    QList<ProductAmount> deltas;
    for (const QVariant& item : requireList(data, QStringLiteral("productCount"))) {
        // A delta without a product is skipped.
        if (item.typeId() == QMetaType::QVariantMap &&
            isAbsent(item.toMap(), QStringLiteral("productId")))
            continue;
        // An entry that is not a map passes the skip above and reaches readLine, which throws.
        // Only a map without a product id is quietly left out.
        deltas.append(readLine(item, "productCount"));
    }

    for (const ProductAmount& d : std::as_const(deltas)) addToStock(ctx, d.productId, d.count);
    // The stored purchase lines are not among the arguments, so this edit leaves them as they are;
    // editFactorCheck is the branch that replaces them.
    need(PurchaseStore(DB::instance())
             .updateStoreCheckById(checkId, code, date, description, factorCode, price, providerId),
         "updateStoreCheckById");
    ctx.service.invoke(busevent::editCheckApprove, {{"items", items}});
    ctx.service.invoke(busevent::addCheckFinalMessage, {{"checkId", checkId}});
    return BranchResult::Applied;
}

// Replaces a purchase's lines and moves the stock from the old set to the new one. With 20 in
// stock, an old line of 5 and a new one of 8, the count goes to 15 and then to 23. A product found
// only in the old lines just loses its quantity, and one found only in the new lines just gains
// it.
BranchResult editFactorCheck(const BroadcastContext& ctx) {
    const QVariantMap& data = ctx.data;
    const qint64 price = tolerantInt(data.value(QStringLiteral("checkPrice")));
    const qint64 checkId = requireInt(data, QStringLiteral("checkId"));
    const QVariantList newLogs = purchaseLines(data.value(QStringLiteral("allLogs")), "allLogs");
    const QString newText = jsonText(newLogs);
    const QList<ProductAmount> newLines = readLines(newLogs, "allLogs");
    // Kept as received for the event, beside the parsed copy used for the stock.
    const QVariant oldLogs = data.value(QStringLiteral("oldLogs"));
    QList<ProductAmount> oldLines;
    // Without "oldLogs" nothing is taken out and the new lines are simply added. Unlike "allLogs",
    // the old lines have to be a real list; JSON text is not decoded for them.
    if (!isAbsent(data, QStringLiteral("oldLogs")))
        oldLines = readLines(requireList(data, QStringLiteral("oldLogs")), "oldLogs");
    const QString date = requireText(data, QStringLiteral("checkDate"));
    const QString description = requireText(data, QStringLiteral("checkDescription"));
    const QString code = requireText(data, QStringLiteral("checkSerial"));
    const QString factorCode = textForm(data.value(QStringLiteral("factorCode")));
    const qint64 providerId = requireInt(data, QStringLiteral("providerId"));

    DB& db = DB::instance();
    need(PurchaseStore(db).updateCheckLogs(checkId, newText), "updateCheckLogs");
    // The old lines leave the stock and the new ones enter it; the result is not clamped.
    for (const ProductAmount& line : std::as_const(oldLines))
        addToStock(ctx, line.productId, -line.count);
    // Works on the counts the loop above has just written, so the passing result may drop below
    // zero without harming the end: from 2, an old line of 5 gives -3 and a new one of 4 gives 1.
    // Clamping in between would end at 4.
    for (const ProductAmount& line : newLines) addToStock(ctx, line.productId, line.count);
    need(PurchaseStore(db).updateStoreCheckById(checkId, code, date, description, factorCode, price,
                                                providerId),
         "updateStoreCheckById");

    ctx.service.invoke(busevent::editCheckApprove, {{"allLogs", newText}, {"oldLogs", oldLogs}});
    ctx.service.invoke(busevent::addCheckFinalMessage, {{"checkId", checkId}});
    return BranchResult::Applied;
}

BranchResult addNewProviderOrder(const BroadcastContext& ctx) {
    const QVariantMap& data = ctx.data;
    InvoiceModels order;
    order.id = requireInt(data, QStringLiteral("invoiceId"));
    order.logo = requireText(data, QStringLiteral("logo"));
    order.firstProduct = requireText(data, QStringLiteral("firstProduct"));
    order.provider = requireText(data, QStringLiteral("provider"));
    order.finalPrice = requireInt(data, QStringLiteral("finalPrice"));
    order.date = requireText(data, QStringLiteral("date"));
    order.situation = requireText(data, QStringLiteral("situation"));
    // These four values do not come from the broadcast; every order added here starts with the
    // same ones.
    order.payedPrice = 0;
    order.remindedPrice = 0;
    order.referenceId = QStringLiteral("0");
    order.cancelText = QStringLiteral("0");
    need(PurchaseStore(DB::instance()).insertInvoiceModel(order), "insertInvoiceModel");
    // The event carries the provider under the key "name", not under the "provider" key the
    // broadcast used.
    ctx.service.invoke(busevent::approveAddNewProviderOrder,
                       {{"name", data.value(QStringLiteral("provider"))}});
    return BranchResult::Applied;
}

BranchResult addProvider(const BroadcastContext& ctx) {
    StoreProvider provider;
    provider.id = requireInt(ctx.data, QStringLiteral("providerId"));
    provider.name = requireText(ctx.data, QStringLiteral("name"));
    need(PurchaseStore(DB::instance()).addStoreProvider(provider), "addStoreProvider");
    ctx.service.invoke(busevent::approveAddStoreProvider,
                       forwarded(ctx.data, {"providerId", "name"}));
    return BranchResult::Applied;
}

BranchResult changeCheckSituation(const BroadcastContext& ctx) {
    const qint64 checkId = requireInt(ctx.data, QStringLiteral("checkId"));
    // The broadcast supplies only the purchase's id. No target state is read from it, so the
    // change itself is left entirely to this call.
    need(PurchaseStore(DB::instance()).updateCheckIsPassed(checkId), "updateCheckIsPassed");
    ctx.service.invoke(busevent::finalChangeCheckSituation, forwarded(ctx.data, {"checkId"}));
    return BranchResult::Applied;
}

BranchResult updateProviderName(const BroadcastContext& ctx) {
    const qint64 providerId = requireInt(ctx.data, QStringLiteral("providerId"));
    const QString newName = requireText(ctx.data, QStringLiteral("newName"));
    need(PurchaseStore(DB::instance()).updateStoreProviderName(providerId, newName),
         "updateStoreProviderName");
    ctx.service.invoke(busevent::finalUpdateProviderName,
                       forwarded(ctx.data, {"newName", "providerId"}));
    return BranchResult::Applied;
}

// Removes a product purchase. "newCount" holds the stock levels that apply after the deletion, not
// amounts to subtract: an entry of 12 is handed on as a level of 12, whatever this device counted
// before. One unreadable entry fails the whole broadcast, unlike in deleteInitCheck.
BranchResult deleteCheck(const BroadcastContext& ctx) {
    const qint64 checkId = requireInt(ctx.data, QStringLiteral("checkId"));
    const QVariantList newCount = requireList(ctx.data, QStringLiteral("newCount"));
    const QList<ProductAmount> stock = readLines(newCount, "newCount");
    DB& db = DB::instance();
    ServerStock serverStock(ctx);
    for (const ProductAmount& s : stock) serverStock.store(s.productId, s.count);
    need(PurchaseStore(db).deleteStoreCheck(checkId), "deleteStoreCheck");
    ctx.service.invoke(busevent::editDeleteCheck, {{"newCount", newCount}});
    ctx.service.invoke(busevent::approvedDeleteCheck, {{"checkId", checkId}});
    return BranchResult::Applied;
}

BranchResult addOrUpdateInitStoreProduct(const BroadcastContext& ctx) {
    const QVariantMap& data = ctx.data;
    StoreInitProduct material;
    material.id = requireInt(data, QStringLiteral("productId"));
    material.count = numberOr0(data.value(QStringLiteral("count")));
    material.name = requireText(data, QStringLiteral("name"));
    material.price = boundedPrice(data.value(QStringLiteral("price")), QStringLiteral("price"));
    material.unit = requireText(data, QStringLiteral("unit"));
    // Shared by both events below. The price goes out as received, while the other values are the
    // parsed ones that are also stored.
    const QVariantMap payload{{"productId", material.id},
                              {"name", material.name},
                              {"unit", material.unit},
                              {"price", data.value(QStringLiteral("price"))},
                              {"count", material.count}};
    DB& db = DB::instance();
    // Two kinds of broadcast share this function, and every kind other than this one takes the
    // update path.
    if (ctx.kind == QStringLiteral("addInitStoreProduct")) {
        // A raw material already stored stays as it is.
        need(RawMaterialStore(db).insertMultipleProductsSafely({material}),
             "insertMultipleProductsSafely");
        ctx.service.invoke(busevent::approvedAddInitStoreProduct, payload);
    } else {
        // The update carries the whole material: one this device does not hold (a download that
        // came without it) is stored rather than lost.
        need(RawMaterialStore(db).insertMultipleProductsSafely({material}),
             "insertMultipleProductsSafely");
        // Has to follow the insert. The insert leaves a material already held unchanged, so this
        // call is what brings in the new values, and for a missing material the insert has just
        // provided the row to update.
        need(RawMaterialStore(db).updateStoreInitProduct(material, material.id),
             "updateStoreInitProduct");
        ctx.service.invoke(busevent::approvedUpdateInitStoreProduct, payload);
    }
    return BranchResult::Applied;
}

BranchResult saveFormula(const BroadcastContext& ctx) {
    StoreInitProductFormula formula;
    formula.mainProductId = requireInt(ctx.data, QStringLiteral("mainProductId"));
    formula.allInitProduct =
        structuredJsonText(ctx.data.value(QStringLiteral("allInitProduct")), "allInitProduct");
    // "formulaSynced" tells the sender the formula is stored: only after it was.
    need(RawMaterialStore(DB::instance()).insertOrUpdateStoreInitProductFormula({formula}),
         "insertOrUpdateStoreInitProductFormula");
    ctx.service.invoke(busevent::formulaSynced, {{"mainProductId", formula.mainProductId}});
    return BranchResult::Applied;
}

// Stores a raw material purchase in the same place as product purchases, set apart by the check
// type "init" where addCheck writes "main". "newCount" carries finished stock levels, not
// quantities to add, so applying the broadcast twice gives the same numbers and no search for an
// earlier copy is needed as in addCheck.
BranchResult addInitFactorCheck(const BroadcastContext& ctx) {
    const QVariantMap& data = ctx.data;
    StoreCheck check;
    check.id = requireInt(data, QStringLiteral("checkId"));
    check.date = textOr(data, QStringLiteral("checkDate"), QString());
    check.description = requireText(data, QStringLiteral("checkDescription"));
    check.code = textOr(data, QStringLiteral("checkSerial"), QString());
    check.price = tolerantInt(data.value(QStringLiteral("checkPrice")));
    check.factorCode = requireText(data, QStringLiteral("factorCode"));
    check.storeProviderId = requireInt(data, QStringLiteral("providerId"));
    // The passed state comes from "situation" here, while addCheck reads it from "isPassed".
    check.isPassed = requireInt(data, QStringLiteral("situation"));
    // Lines that arrive as JSON text are stored as that JSON, not encoded a second time.
    check.allLogs = isAbsent(data, QStringLiteral("allLogs"))
                        ? QStringLiteral("[]")
                        : structuredJsonText(data.value(QStringLiteral("allLogs")), "allLogs");
    check.checkType = QStringLiteral("init");
    check.addedDate = addedDateOf(data);
    // The new stock and price of each purchased material are written with the purchase, so every
    // device's stock follows it; an entry that cannot be read is skipped and the rest applied.
    QList<MaterialStock> stock;
    const QVariant newCount = data.value(QStringLiteral("newCount"));
    // A missing "newCount", or one of another type, including JSON text, means no stock change;
    // the purchase itself is still stored.
    if (newCount.typeId() == QMetaType::QVariantList) {
        for (const QVariant& item : newCount.toList()) {
            if (const auto entry = readMaterialStock(item)) {
                stock.append(*entry);
            } else {
                qWarning().noquote() << "addInitFactorCheck: unreadable newCount entry skipped";
            }
        }
    }
    DB& db = DB::instance();
    need(PurchaseStore(db).addStoreCheck(check), "addStoreCheck");
    for (const MaterialStock& entry : std::as_const(stock)) {
        // Skipping covers unreadable entries only. A write that fails for a readable one throws,
        // which also undoes the purchase row stored just before.
        need(RawMaterialStore(db).updateStoreInitProductStock(entry.productId, entry.count,
                                                              entry.price),
             "updateStoreInitProductStock");
    }
    // The purchase's own fields go with the event, so the sheet that sent it knows its answer.
    ctx.service.invoke(busevent::addInitCheckFinalMessage,
                       forwarded(data, {"newCount", "factorCode", "providerId", "allLogs"}));
    return BranchResult::Applied;
}

// Removes a raw material purchase. The list of new levels is optional here: without it the
// purchase is deleted, no count changes, and the event about the counts is not raised.
BranchResult deleteInitCheck(const BroadcastContext& ctx) {
    const QVariantMap& data = ctx.data;
    const qint64 checkId = requireInt(data, QStringLiteral("checkId"));
    DB& db = DB::instance();
    const QVariant newCount = data.value(QStringLiteral("newCount"));
    const bool hasList = newCount.typeId() == QMetaType::QVariantList;
    if (hasList) {
        for (const QVariant& item : newCount.toList()) {
            // An entry that cannot be read is skipped; the next one is applied.
            ProductAmount entry;
            // The try block covers the reading alone. The write below stays outside it, so a
            // failed update still ends the broadcast instead of passing for a bad entry.
            try {
                entry = readLine(item, "newCount");
            } catch (const BroadcastReadError&) {
                continue;
            }
            need(RawMaterialStore(db).updateStoreInitProductCount(entry.productId, entry.count),
                 "updateStoreInitProductCount");
        }
    }
    need(PurchaseStore(db).deleteStoreCheck(checkId), "deleteStoreCheck");
    // The list goes out as received, so it still contains any entries that were skipped above.
    if (hasList)
        ctx.service.invoke(busevent::editDeleteInitCheck, {{"newCount", newCount}});
    ctx.service.invoke(busevent::deleteInitCheckFinalMessage, {{"checkId", checkId}});
    ctx.service.invoke(busevent::approvedDeleteCheck, {{"checkId", checkId}});
    return BranchResult::Applied;
}

// Applies production from a formula. "initProducts" are amounts used up and are subtracted, while
// "newCount" is the product's finished level and is not added to anything. A use of 4 takes a
// material from 50 to 46, and a "newCount" of 12 is passed on as 12.
BranchResult editStoreProductCountByFormula(const BroadcastContext& ctx) {
    const QVariantMap& data = ctx.data;
    const QVariantMap payload =
        forwarded(data, {"initProducts", "storeProductId", "newSalePrice", "newProductionPrice",
                         "newCount", "changeType", "check"});
    // The whole list is parsed before the first material is lowered.
    const QList<ProductAmount> uses =
        readLines(requireList(data, QStringLiteral("initProducts")), "initProducts");
    const qint64 productId = requireInt(data, QStringLiteral("storeProductId"));
    const double newCount =
        numberFromText(data.value(QStringLiteral("newCount")), QStringLiteral("newCount"));

    DB& db = DB::instance();
    for (const ProductAmount& use : uses)
        need(RawMaterialStore(db).decreaseStoreInitProductCount(use.productId, use.count),
             "decreaseStoreInitProductCount");
    // Only an "add" moves the prices. For any other change the price fields are not parsed; they
    // merely travel on in the event.
    if (isAddChange(data))
        raiseStock(ctx, productId, newCount);
    else
        ServerStock(ctx).store(productId, newCount);
    ctx.service.invoke(busevent::approvedEditInitProductCount, payload);
    return BranchResult::Applied;
}

// Applies a stock change made by hand. An "add" goes through raiseStock and never books an
// expense; any other change sets the count and may book its cost first.
BranchResult editStoreProductCount(const BroadcastContext& ctx) {
    const QVariantMap& data = ctx.data;
    const QVariantMap payload =
        forwarded(data, {"storeProductId", "newSalePrice", "newProductionPrice", "newCount",
                         "changeType", "check"});
    const qint64 productId = requireInt(data, QStringLiteral("storeProductId"));
    const double newCount =
        numberFromText(data.value(QStringLiteral("newCount")), QStringLiteral("newCount"));

    DB& db = DB::instance();
    if (isAddChange(data)) {
        raiseStock(ctx, productId, newCount);
    } else {
        const QVariant isExpense = data.value(QStringLiteral("isExpense"));
        // Accepts the text "1" or a number equal to 1. Text is compared exactly and not converted,
        // and a value that is no whole number gives an empty optional, which is unequal to 1 and
        // so books nothing.
        const bool booked = (isExpense.typeId() == QMetaType::QString &&
                             isExpense.toString() == QStringLiteral("1")) ||
                            (isExpense.typeId() != QMetaType::QString &&
                             wholeNumber(isExpense) == std::optional<qint64>(1));
        // The expense fields are required only inside this block, so a change that books nothing
        // may leave them out. The price is read as an integer and then kept as text, because the
        // expense record holds it that way.
        if (booked) {
            Expense expense;
            expense.id = requireInt(data, QStringLiteral("expenseId"));
            expense.name = requireText(data, QStringLiteral("expenseName"));
            expense.date = requireText(data, QStringLiteral("expenseDate"));
            // The amount as received: the write-off costs exactly what the server says.
            expense.price = QString::number(integerFromText(
                data.value(QStringLiteral("expensePrice")), QStringLiteral("expensePrice")));
            expense.deviceCode = QString();
            need(ExpenseStore(db).insertExpense(expense), "insertExpense");
        }
        ServerStock(ctx).store(productId, newCount);
    }
    // This event repeats the received fields unparsed, while the one after it carries the count
    // already read as a number.
    ctx.service.invoke(busevent::editStoreProductCount, payload);
    // The product's id lets an open sheet tell its own product's change from another's.
    ctx.service.invoke(busevent::approvedEditProductCount,
                       {{"count", newCount}, {"storeProductId", productId}});
    return BranchResult::Applied;
}

}  // namespace broadcast
