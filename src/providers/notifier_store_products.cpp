/*
 * Holds the product list in memory and keeps it in step with bus events. For the events in the
 * handler table, a handler first applies the payload to the held copies; _followStore then reads
 * the products named in the payload from the database and overwrites the copies that differ, so
 * the stored row has the last word. Production from a formula has no handler and goes straight to
 * the second step. With the database closed, or for a product without a stored row, the handler's
 * result stands. Removed products do not come back this way, because only products still held are
 * replaced.
 */
#include "providers/notifier_store_products.h"

#include "bus/store_reset.h"

#include <QDebug>
#include <QHash>
#include <QSet>
#include <QJsonDocument>

#include "constants.h"
#include "db/db.h"
#include "bus/bus_events.h"
#include "util/json_number.h"
#include "db/product_store.h"

namespace {

// A value given as text or as a number, read as a real ("number from text").
std::optional<double> realFromText(const QVariant& value) {
    if (!value.isValid() || value.isNull()) {
        return std::nullopt;
    }
    return jsonnum::readReal(value);
}

// A value read as a whole number; a fraction makes it another form.
std::optional<qint64> wholeFromText(const QVariant& value) {
    const std::optional<double> real = realFromText(value);
    // A whole value survives the conversion to qint64 and back: 12.0 gives 12. For 12.5 the
    // conversion gives 12, which differs, so the value is refused and not cut off.
    if (!real || *real != double(qint64(*real))) {
        return std::nullopt;
    }
    return qint64(*real);
}

// An integer id: a whole number, or text holding one.
std::optional<qint64> idOf(const QVariant& value) {
    return wholeFromText(value);
}

// Zero is not blank, so a price or discount of 0 can still be set. Text made of spaces is not
// blank either.
bool isBlank(const QVariant& value) {
    return !value.isValid() || value.isNull() ||
           (value.typeId() == QMetaType::QString && value.toString().isEmpty());
}

// Purchase lines arrive as JSON text or already as a list.
std::optional<QVariantList> linesOf(const QVariant& value) {
    if (value.typeId() == QMetaType::QVariantList) {
        return value.toList();
    }
    if (value.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    const QJsonDocument document = QJsonDocument::fromJson(value.toString().toUtf8());
    // Nothing is returned for text that is not a JSON list, while an empty list comes back as a
    // list. onAddCheckApprove relies on the difference: it ignores the first and notifies on the
    // second.
    if (!document.isArray()) {
        return std::nullopt;
    }
    return document.array().toVariantList();
}

}  // namespace

NotifierStoreProducts::NotifierStoreProducts(QObject* parent)
    : NotifierStoreProducts(constants::newService(), parent) {}

NotifierStoreProducts::NotifierStoreProducts(SafeBackgroundService& bus, QObject* parent)
    : QObject(parent) {
    _subscribe(bus);
    connect(&StoreReset::instance(), &StoreReset::forgotten, this, &NotifierStoreProducts::clear);
}

// This list and the registrations in _subscribe are separate, so an event added to one has to be
// added to the other by hand.
QStringList NotifierStoreProducts::productEvents() {
    return {busevent::changeProductCount,
            busevent::editStoreProductCount,
            busevent::addCheckApprove,
            busevent::editCheckApprove,
            busevent::updateStoreProduct,
            busevent::addNewStoreProduct,
            busevent::editDeleteCheck,
            busevent::approvedDeleteStoreProduct,
            busevent::approvedDeleteMultipleStoreProducts,
            busevent::approvedBulkIncreasePrice,
            busevent::approvedUpdateProductSerial,
            busevent::approvedEditInitProductCount};
}

void NotifierStoreProducts::_subscribe(SafeBackgroundService& bus) {
    const std::vector<std::pair<QString, void (NotifierStoreProducts::*)(const QVariantMap&)>>
        events = {
            {busevent::changeProductCount, &NotifierStoreProducts::onChangeProductCount},
            {busevent::editStoreProductCount, &NotifierStoreProducts::onEditStoreProductCount},
            {busevent::addCheckApprove, &NotifierStoreProducts::onAddCheckApprove},
            {busevent::editCheckApprove, &NotifierStoreProducts::onEditCheckApprove},
            {busevent::updateStoreProduct, &NotifierStoreProducts::onUpdateStoreProduct},
            {busevent::addNewStoreProduct, &NotifierStoreProducts::onAddNewStoreProduct},
            {busevent::editDeleteCheck, &NotifierStoreProducts::onEditDeleteCheck},
            // Deletions, bulk price changes and serial changes reach the database through these
            // approvals; without them the held copies would show products and prices that are gone.
            {busevent::approvedDeleteStoreProduct, &NotifierStoreProducts::onDeleteStoreProduct},
            {busevent::approvedDeleteMultipleStoreProducts,
             &NotifierStoreProducts::onDeleteMultipleStoreProducts},
            {busevent::approvedBulkIncreasePrice, &NotifierStoreProducts::onBulkIncreasePrice},
            {busevent::approvedUpdateProductSerial, &NotifierStoreProducts::onUpdateProductSerial},
        };
    for (const auto& [name, listener] : events) {
        // The try sits inside the loop, so an event that cannot be registered is logged and the
        // remaining ones are still tried.
        try {
            // The handler must run before _followStore. Take a held stock of 10 and a purchase of
            // 5, with 15 already stored: the handler makes 15 and the stored row agrees. In the
            // reverse order the copy would become 15 first and then 20. The member pointer is
            // copied into the closure because the table is a local that is gone when events
            // arrive.
            _subscriptions.push_back(bus.on(
                name,
                [this, listener](const QVariantMap& data) {
                    (this->*listener)(data);
                    // The event told what changed; the stored rows say what it came to (a
                    // purchase edit's line price is not the product's price, for one).
                    _followStore(idsNamedIn(data));
                },
                this));
        } catch (const std::exception& error) {
            qWarning() << "NotifierStoreProducts listener error:" << error.what();
        }
    }
    // A production from a formula raises the made product's stock; the held copy follows it.
    _subscriptions.push_back(bus.on(
        busevent::approvedEditInitProductCount,
        [this](const QVariantMap& data) { _followStore(idsNamedIn(data)); }, this));
}

// Gathers product ids from the different payload shapes these events use, so that one function
// serves them together. Keys that are absent or hold another form add nothing, and a product named
// on several lines is looked up once.
QSet<qint64> NotifierStoreProducts::idsNamedIn(const QVariantMap& data) {
    QSet<qint64> ids;
    const auto take = [&ids](const QVariant& value) {
        if (const std::optional<qint64> id = idOf(value)) {
            ids.insert(*id);
        }
    };
    take(data.value(QStringLiteral("productId")));
    take(data.value(QStringLiteral("storeProductId")));
    take(data.value(QStringLiteral("product")).toMap().value(QStringLiteral("id")));
    // "newCount" is a list of entries when a purchase is deleted but a plain number when stock is
    // edited; linesOf gives nothing for the number, so the same key can be read in both cases.
    for (const char* key : {"allLogs", "oldLogs", "newCount"}) {
        for (const QVariant& line :
             linesOf(data.value(QLatin1String(key))).value_or(QVariantList{})) {
            take(line.toMap().value(QStringLiteral("productId")));
        }
    }
    for (const QVariant& entry : data.value(QStringLiteral("updatedProducts")).toList()) {
        take(entry.toMap().value(QStringLiteral("id")));
    }
    return ids;
}

QHash<qint64, StoreProducts> NotifierStoreProducts::storedRows(const QSet<qint64>& ids) {
    QHash<qint64, StoreProducts> rows;
    // Without ids there is nothing to ask for, and with a closed database nothing can be read. The
    // empty result makes replaceWithStored leave the held list alone.
    if (ids.isEmpty() || !DB::instance().isOpen()) {
        return rows;
    }
    for (const StoreProducts& stored :
         ProductStore(DB::instance()).getProductsByIds(ids.values())) {
        rows.insert(stored.id, stored);
    }
    return rows;
}

bool NotifierStoreProducts::replaceWithStored(QList<StoreProducts>& products,
                                              const QHash<qint64, StoreProducts>& rows) {
    bool touched = false;
    for (StoreProducts& product : products) {
        const auto stored = rows.constFind(product.id);
        // Comparing the contents first means that a copy already equal to its row does not count
        // as touched. A product without a row in the hash is kept as it is.
        if (stored != rows.constEnd() && product.toMap() != stored->toMap()) {
            product = *stored;
            touched = true;
        }
    }
    return touched;
}

void NotifierStoreProducts::_followStore(const QSet<qint64>& ids) {
    // One event can notify twice: once from its handler with the payload's values, and again here
    // if a stored row differed from them.
    if (replaceWithStored(_productList, storedRows(ids))) {
        emit changed();
    }
}

void NotifierStoreProducts::setProducts(QList<StoreProducts> products) {
    _productList = std::move(products);
    emit changed();
}

void NotifierStoreProducts::clear() {
    _productList.clear();
    emit changed();
}

// Returns the first held product with the id, or null. The pointer leads into _productList, so it
// must be used at once and not kept across an insertion, a removal or a replacement of the list.
StoreProducts* NotifierStoreProducts::_heldProduct(qint64 productId) {
    for (StoreProducts& product : _productList) {
        if (product.id == productId) {
            return &product;
        }
    }
    return nullptr;
}

const StoreProducts* NotifierStoreProducts::findProduct(qint64 productId) const {
    // The search changes no product, which lets the const lookup share it; callers get a const
    // pointer back.
    return const_cast<NotifierStoreProducts*>(this)->_heldProduct(productId);
}

// Adds to the held copy and writes nothing to the database; a negative amount lowers the stock.
// InvoiceState::removeInvoiceSocket calls it once per order line and takes false as a sign that
// the product is not held. Each successful call notifies, so an order of three lines gives three
// signals.
bool NotifierStoreProducts::addToCount(qint64 productId, double amount) {
    StoreProducts* product = _heldProduct(productId);
    if (!product) {
        return false;
    }
    product->count += amount;
    emit changed();
    return true;
}

void NotifierStoreProducts::onChangeProductCount(const QVariantMap& data) {
    const std::optional<qint64> id = idOf(data.value(QStringLiteral("productId")));
    const std::optional<double> count = realFromText(data.value(QStringLiteral("count")));
    StoreProducts* product = id ? _heldProduct(*id) : nullptr;
    if (!product || !count) {
        return;
    }
    // The event carries the resulting stock and not a difference: a count of 4 turns a held 10
    // into 4.
    product->count = *count;
    emit changed();
}

void NotifierStoreProducts::onEditStoreProductCount(const QVariantMap& data) {
    const std::optional<qint64> id = idOf(data.value(QStringLiteral("storeProductId")));
    const std::optional<double> newCount = realFromText(data.value(QStringLiteral("newCount")));
    StoreProducts* product = id ? _heldProduct(*id) : nullptr;
    if (!product || !newCount) {
        return;
    }
    // The database sets the stock to "newCount" whatever the change type, and takes new prices
    // (keeping the previous ones) only when stock is raised; the copy follows the same rule.
    product->count = *newCount;
    if (data.value(QStringLiteral("changeType")).toString() == QLatin1String("add")) {
        const QVariant salePrice = data.value(QStringLiteral("newSalePrice"));
        const QVariant productionPrice = data.value(QStringLiteral("newProductionPrice"));
        // The current prices are saved before the new ones are read. With price 100 and
        // newSalePrice 120, pastPrice becomes 100 and price 120. If newSalePrice cannot be read,
        // pastPrice still becomes 100 and both current prices stay, since the production price is
        // taken only together with a readable sale price.
        product->pastProductionPrice = product->productionPrice;
        product->pastPrice = product->price;
        if (const std::optional<qint64> price = wholeFromText(salePrice); price) {
            product->price = *price;
            if (const std::optional<double> cost = realFromText(productionPrice); cost) {
                // A fractional cost is rounded here, whereas _applyPurchaseLine accepts a whole
                // cost only and otherwise keeps the old one.
                product->productionPrice = jsonnum::roundToInt(*cost);
            }
        }
    }
    emit changed();
}

// Applies one purchase line to the held copy by adding its count and taking its prices. False
// means that the count could not be read and the caller should stop; a product that is not held
// gives true, so the other lines still go through.
bool NotifierStoreProducts::_applyPurchaseLine(const QVariantMap& line) {
    const std::optional<double> count = realFromText(line.value(QStringLiteral("count")));
    if (!count) {
        return false;
    }
    const std::optional<qint64> id = idOf(line.value(QStringLiteral("productId")));
    StoreProducts* product = id ? _heldProduct(*id) : nullptr;
    if (!product) {
        return true;
    }
    // Saved before the prices are overwritten, and also when the line brings no sale price. In
    // that case the past prices end up equal to the current ones and only the stock has changed.
    product->pastPrice = product->price;
    product->pastProductionPrice = product->productionPrice;
    product->count += *count;
    const std::optional<qint64> salePrice = wholeFromText(line.value(QStringLiteral("salePrice")));
    if (!salePrice) {
        return true;
    }
    product->price = *salePrice;
    // Reached only with a readable sale price, so a line that gives a production price alone does
    // not change the cost.
    if (const auto cost = wholeFromText(line.value(QStringLiteral("productionPrice"))); cost) {
        product->productionPrice = *cost;
    }
    return true;
}

void NotifierStoreProducts::onAddCheckApprove(const QVariantMap& data) {
    const std::optional<QVariantList> lines = linesOf(data.value(QStringLiteral("allLogs")));
    if (!lines) {
        return;
    }
    for (const QVariant& line : *lines) {
        // Lines applied before an unreadable one stay applied. _followStore runs afterwards all
        // the same and sends the signal itself if a stored row differs from its copy.
        if (!_applyPurchaseLine(line.toMap())) {
            return;  // an unreadable count stops the listener without a notification
        }
    }
    emit changed();
}

void NotifierStoreProducts::onEditCheckApprove(const QVariantMap& data) {
    const QVariant oldLogs = data.value(QStringLiteral("oldLogs"));
    const QVariant allLogs = data.value(QStringLiteral("allLogs"));
    // The two lists come in different forms: the old lines as a list, the new ones as JSON text.
    // Any other combination leaves the handler without a change.
    if (oldLogs.typeId() != QMetaType::QVariantList || allLogs.typeId() != QMetaType::QString) {
        return;
    }
    for (const QVariant& entry : oldLogs.toList()) {
        const QVariantMap line = entry.toMap();
        const std::optional<double> count = realFromText(line.value(QStringLiteral("count")));
        if (!count) {
            return;
        }
        const std::optional<qint64> id = idOf(line.value(QStringLiteral("productId")));
        if (StoreProducts* product = id ? _heldProduct(*id) : nullptr) {
            // The old lines are taken off first and the new ones then added. With stock 20, an old
            // line of 5 and a new one of 8, the count goes to 15 and then to 23. The prices are
            // not rolled back here; the new lines set them.
            product->count -= *count;
        }
    }
    const std::optional<QVariantList> lines = linesOf(allLogs);
    for (const QVariant& line : lines.value_or(QVariantList{})) {
        if (!_applyPurchaseLine(line.toMap())) {
            return;
        }
    }
    emit changed();
}

void NotifierStoreProducts::onEditDeleteCheck(const QVariantMap& data) {
    const QVariant entries = data.value(QStringLiteral("newCount"));
    if (entries.typeId() != QMetaType::QVariantList) {
        return;
    }
    for (const QVariant& value : entries.toList()) {
        const QVariantMap entry = value.toMap();
        const std::optional<qint64> id = idOf(entry.value(QStringLiteral("productId")));
        const std::optional<double> count = realFromText(entry.value(QStringLiteral("count")));
        StoreProducts* product = id ? _heldProduct(*id) : nullptr;
        if (product && count) {
            // An entry holds the stock left after the deletion, so it is assigned and not
            // subtracted. Entries with an unknown product or an unreadable count are passed over,
            // and the signal is sent in either case.
            product->count = *count;
        }
    }
    emit changed();
}

// The steps sit in a lambda that is called on the spot, so returning at an unreadable value skips
// the later fields but still reaches changed(). For example, if "off" is not a number, a new name
// and category are kept, while the price and the fields after it stay as they were. The signal is
// also sent when the product is not held.
void NotifierStoreProducts::onUpdateStoreProduct(const QVariantMap& data) {
    const std::optional<qint64> id = idOf(data.value(QStringLiteral("productId")));
    StoreProducts* product = id ? _heldProduct(*id) : nullptr;
    // Each step may meet a value of another form; what was set before it stays.
    [&] {
        if (!product) {
            return;
        }
        // An absent value leaves its field as it is, like an empty one (the stored row keeps it).
        const auto given = [&](const char* key) {
            return !isBlank(data.value(QLatin1String(key)));
        };
        if (data.contains(QStringLiteral("items")) && !data.value("items").isNull()) {
            product->items =
                QString::fromUtf8(QJsonDocument::fromVariant(data.value(QStringLiteral("items")))
                                      .toJson(QJsonDocument::Compact));
            // A JSON document can be made from a list or a map but not from plain text. For text
            // the result is empty, and the text itself is stored instead.
            if (product->items.isEmpty()) {
                product->items = data.value(QStringLiteral("items")).toString();
            }
        }
        if (given("name")) {
            product->name = data.value(QStringLiteral("name")).toString();
        }
        if (given("category")) {
            product->category = data.value(QStringLiteral("category")).toString();
        }
        if (given("off")) {
            const std::optional<qint64> off = wholeFromText(data.value(QStringLiteral("off")));
            if (!off) {
                return;
            }
            product->off = *off;
        }
        if (given("price")) {
            const std::optional<qint64> price = wholeFromText(data.value(QStringLiteral("price")));
            if (!price) {
                return;
            }
            // The order matters: the old price has to be saved before it is overwritten, so going
            // from 100 to 120 leaves 100 in pastPrice. The production price below follows the same
            // pattern.
            product->pastPrice = product->price;
            product->price = *price;
        }
        if (given("productionPrice")) {
            const auto cost = wholeFromText(data.value(QStringLiteral("productionPrice")));
            if (!cost) {
                return;
            }
            product->pastProductionPrice = product->productionPrice;
            product->productionPrice = *cost;
        }
        if (given("serial")) {
            product->kID = data.value(QStringLiteral("serial")).toString();
        }
        if (given("unitName")) {
            product->unit = data.value(QStringLiteral("unitName")).toString();
        }
        if (given("productImage")) {
            QString base = constants::siteAPI();
            // One trailing slash is dropped from the base so that it does not double with the one
            // that starts the image path. The path is appended as it stands and has to bring its
            // own slash.
            if (base.endsWith(QLatin1Char('/'))) {
                base.chop(1);
            }
            product->image = base + data.value(QStringLiteral("productImage")).toString();
        }
        if (given("expiredDate")) {
            const QStringList parts =
                data.value(QStringLiteral("expiredDate")).toString().split(QLatin1Char('-'));
            // Fewer than three parts leave the held date alone. Otherwise the first three are
            // joined with slashes, so 2025-03-09 becomes 2025/03/09, and further parts are
            // dropped.
            if (parts.size() < 3) {
                return;
            }
            product->expired = parts.mid(0, 3).join(QLatin1Char('/'));
        }
    }();
    emit changed();
}

void NotifierStoreProducts::onAddNewStoreProduct(const QVariantMap& data) {
    const QVariant value = data.value(QStringLiteral("product"));
    if (!value.isValid() || value.isNull()) {
        return;
    }
    std::optional<StoreProducts> record;
    // The event may carry a ready StoreProducts value or a plain map of its fields; both are
    // brought to one record before the list is touched.
    if (value.canConvert<StoreProducts>()) {
        record = value.value<StoreProducts>();
    } else {
        record = StoreProducts::fromMap(value.toMap());
    }
    if (!record) {
        return;
    }
    // The same product announced twice (a replayed broadcast) is one product: replace it.
    for (qsizetype i = 0; i < _productList.size(); ++i) {
        if (_productList[i].id == record->id) {
            _productList.removeAt(i);
            break;
        }
    }
    // The record goes to the front, so a product announced again moves there from its old place
    // with its new contents.
    _productList.insert(0, *record);
    emit changed();
}

// Tells whether something was removed, so that the caller can stay silent about a product that was
// not held.
bool NotifierStoreProducts::_removeProduct(qint64 productId) {
    return _productList.removeIf([&](const StoreProducts& p) { return p.id == productId; }) > 0;
}

void NotifierStoreProducts::onDeleteStoreProduct(const QVariantMap& data) {
    const std::optional<qint64> id = idOf(data.value(QStringLiteral("productId")));
    if (id && _removeProduct(*id)) {
        emit changed();
    }
}

void NotifierStoreProducts::onDeleteMultipleStoreProducts(const QVariantMap& data) {
    if (data.contains(QStringLiteral("error"))) {
        return;  // refused by the server: nothing was deleted
    }
    // One pass over the held list, however many products the bulk change names.
    QSet<qint64> ids;
    for (const QVariant& value : data.value(QStringLiteral("productIds")).toList()) {
        if (const std::optional<qint64> id = idOf(value); id) {
            ids.insert(*id);
        }
    }
    // With no readable id the list is not searched at all, and the signal is sent only if at least
    // one product was removed.
    if (!ids.isEmpty() &&
        _productList.removeIf([&](const StoreProducts& p) { return ids.contains(p.id); }) > 0) {
        emit changed();
    }
}

void NotifierStoreProducts::onBulkIncreasePrice(const QVariantMap& data) {
    if (data.contains(QStringLiteral("error"))) {
        return;
    }
    const QVariantList entries = data.value(QStringLiteral("updatedProducts")).toList();
    // A bulk change may name the whole catalogue: index the held list once (first product of
    // each id, as findProduct) instead of searching it for every entry.
    QHash<qint64, StoreProducts*> held;
    // The hash keeps pointers into _productList, which is sound only because the list neither
    // grows nor shrinks before the function ends. Do not add or remove products between here and
    // the last use of the hash.
    held.reserve(_productList.size());
    for (StoreProducts& product : _productList) {
        if (!held.contains(product.id)) {
            held.insert(product.id, &product);
        }
    }
    bool touched = false;
    for (const QVariant& value : entries) {
        const QVariantMap entry = value.toMap();
        const std::optional<qint64> id = idOf(entry.value(QStringLiteral("id")));
        // An entry without a readable whole price is skipped and the remaining ones still apply.
        // If none applies, touched stays false and no signal is sent.
        const std::optional<qint64> price = wholeFromText(entry.value(QStringLiteral("price")));
        StoreProducts* product = id ? held.value(*id, nullptr) : nullptr;
        // The database sets only the sale price here; the previous price stays as it was.
        if (product && price) {
            product->price = *price;
            touched = true;
        }
    }
    if (touched) {
        emit changed();
    }
}

void NotifierStoreProducts::onUpdateProductSerial(const QVariantMap& data) {
    const std::optional<qint64> id = idOf(data.value(QStringLiteral("productId")));
    StoreProducts* product = id ? _heldProduct(*id) : nullptr;
    if (!product) {
        return;
    }
    // A serial in the event is used directly, and an empty one clears kID. When the key is
    // missing, the serial is read from the stored row; if there is no such row either, the held
    // copy stays as it is and nobody is notified.
    if (data.contains(QStringLiteral("serial"))) {
        product->kID = data.value(QStringLiteral("serial")).toString();
    } else if (const std::optional<StoreProducts> stored =
                   ProductStore(DB::instance()).getProductById(*id);
               stored) {
        product->kID = stored->kID;
    } else {
        return;
    }
    emit changed();
}
