#include "screens/invoice/detail/edit_invoice_cart.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

#include "util/number_entry_rule.h"
#include "util/json_number.h"
#include "util/money.h"
#include "util/ordered_json.h"

const QString EditInvoiceCart::emptyCartText = QStringLiteral("محصولی در سبد فروش ثبت نشده است");
const QString EditInvoiceCart::zeroCountText =
    QStringLiteral("تعداد محصولات وارد شده نمی تواند کمتر از 1 باشد.");
const QString EditInvoiceCart::shortageText =
    QStringLiteral("تعداد یکی از سفارش ها بیش از تعداد موجودی می باشد");
const QString EditInvoiceCart::cashAboveSumText = QStringLiteral(
    "در حالتی که پرداخت نسیه فعال است، حجم پرداخت نقدی نمی تواند بیشتر از جمع کل فاکتور باشد");
const QString EditInvoiceCart::offAboveSumText =
    QStringLiteral("تخفیف فاکتور نمی تواند بیشتر از جمع کل فاکتور باشد");
const QString EditInvoiceCart::cashFieldAboveSumText = QStringLiteral(
    "در حالتی که پرداخت نسیه فعال است، میزان پرداخت نقدی نمی تواند بیشتر از جمع کل فاکتور باشد");

namespace {

bool present(const QVariantMap& map, const QString& key) {
    const QVariant value = map.value(key);
    return value.isValid() && !value.isNull();
}

QVariant firstOf(const QVariantMap& map, const char* first, const char* second) {
    return present(map, QLatin1String(first)) ? map.value(QLatin1String(first))
                                              : map.value(QLatin1String(second));
}

// A stored count as the stock check reads it: a whole number, else a real, else 0.
double storedCount(const QVariant& value) {
    return jsonnum::readReal(QVariant(value.toString().trimmed())).value_or(0.0);
}

std::optional<qint64> digitsValue(const QString& text) {
    if (text.isEmpty()) {
        return 0;
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

QList<QVariantMap> storedLines(const QString& storedOrders) {
    QList<QVariantMap> lines;
    for (const QJsonValue& value : QJsonDocument::fromJson(storedOrders.toUtf8()).array()) {
        lines.append(value.toObject().toVariantMap());
    }
    return lines;
}

}  // namespace

// Counts move between the line and the stock left; a line ends at 0, never below.
EditInvoiceCart::EditInvoiceCart()
    : _cart(Cart::Rules{.stockBound = true, .minusDownToZero = true}) {}

void EditInvoiceCart::load(const QString& storedOrders, const ProductDetails& productDetails) {
    _cart.lines().clear();
    const QJsonDocument doc = QJsonDocument::fromJson(storedOrders.toUtf8());
    if (!doc.isArray()) {
        calculate();
        return;
    }
    for (const QJsonValue& value : doc.array()) {
        if (!value.isObject()) {
            break;
        }
        const QVariantMap stored = value.toObject().toVariantMap();
        const auto id = jsonnum::readWhole(firstOf(stored, "id", "productId"));
        const auto price = jsonnum::readInt(firstOf(stored, "price", "basePrice"));
        const auto production =
            jsonnum::readInt(firstOf(stored, "production_price", "productionPrice"));
        const auto count = jsonnum::readReal(stored.value(QStringLiteral("count")));
        const auto off = jsonnum::readInt(stored.value(QStringLiteral("off")));
        const QVariant name = stored.value(QStringLiteral("name"));
        // A line that cannot be read stops the load; the lines before it stay.
        if (!id || !price || !production || !count || !off || name.typeId() != QMetaType::QString) {
            break;
        }
        StoreProducts line;
        line.id = *id;
        line.name = name.toString();
        line.off = *off;
        line.price = *price;
        line.productionPrice = *production;
        line.pSaleCount = *count;
        // What the stored sale already took is the line's own: the bound is the stock plus it.
        line.saleCount = *count;
        line.activePastPrice = 0;
        const std::optional<QVariantMap> product =
            productDetails ? productDetails(*id) : std::nullopt;
        if (product) {
            line.count = jsonnum::realOr(product->value(QStringLiteral("count")));
            line.unit = product->value(QStringLiteral("unit")).toString();
            line.image = product->value(QStringLiteral("image")).toString();
            line.pastPrice = jsonnum::intOr(present(*product, QStringLiteral("pastSalePrice"))
                                                ? product->value(QStringLiteral("pastSalePrice"))
                                                : product->value(QStringLiteral("pastPrice")));
            line.pastProductionPrice =
                jsonnum::intOr(product->value(QStringLiteral("pastProductionPrice")));
            line.kID = product->value(QStringLiteral("kID")).toString();
        } else {
            _canEdit = false;
        }
        line.pCount = line.count;
        // The field shows the quantity sold (a weighed line's 0.5 kg as "0.5", not empty).
        line.quantityText = Cart::quantityFieldText(line);
        _cart.lines().append(line);
    }
    calculate();
}

void EditInvoiceCart::setUsePastPrice(bool value) {
    _cart.setUsePastPrice(value);
    calculate();
}

void EditInvoiceCart::setInvoiceOff(const QString& text) {
    _cart.setInvoiceOff(digitsValue(text).value_or(0));
    calculate();
}

bool EditInvoiceCart::setCashText(const QString& text) {
    const qint64 amount = digitsValue(text).value_or(0);
    if (amount > _cart.sum()) {
        _cashText = QStringLiteral("0");
        calculate();
        return false;
    }
    _cashText = text;
    calculate();
    return true;
}

Cart::Entry EditInvoiceCart::plus(int index) {
    return _cart.plus(index);
}

Cart::Entry EditInvoiceCart::minus(int index) {
    if (index < 0 || index >= _cart.lines().size()) {
        return _cart.minus(index);
    }
    StoreProducts& line = _cart.lines()[index];
    // With the stock below zero (sold meanwhile beyond what was left) the cart's bound is 0 and
    // would take the whole line to 0: the step goes down by one instead, with the line's own
    // quantity as its bound, and the stock left shown gains what the step gave back. The
    // submit still refuses a line above the stock.
    if (line.pCount + line.pSaleCount > 0) {
        return _cart.minus(index);
    }
    const double left = line.pCount;
    const double before = line.pSaleCount;
    line.pCount = 0;
    const Cart::Entry entry = _cart.minus(index);
    StoreProducts& after = _cart.lines()[index];
    after.pCount = left + (before - after.pSaleCount);
    return entry;
}

Cart::Entry EditInvoiceCart::setWeightText(int index, const QString& text) {
    // Read like every typed quantity (Persian digits too: "۰.۷" is 0.7 kg), through the cart's
    // one entry: past the stock the line counts the stock and is held, as is a refused text.
    return _cart.typeQuantity(index, text);
}

bool EditInvoiceCart::takeStockNow(const StockReader& stockNow) {
    bool read = true;
    for (StoreProducts& line : _cart.lines()) {
        bool lineRead = false;
        const std::optional<double> stock = stockNow(line.id, &lineRead);
        read = read && lineRead;
        if (stock) {
            line.count = *stock;
            line.pCount = *stock + std::max(line.saleCount, 0.0) - line.pSaleCount;
        }
    }
    return read;
}

void EditInvoiceCart::togglePastPrice(int index) {
    _cart.togglePastPrice(index);
}

void EditInvoiceCart::removeProduct(qint64 id) {
    _cart.removeProduct(id);
}

bool EditInvoiceCart::addProduct(const StoreProducts& product) {
    if (_cart.contains(product.id)) {
        calculate();
        return false;
    }
    StoreProducts line = Cart::startingLine(product, product.quantityText);
    // Nothing of it is in the stored sale: the product's own sold figure is no part of the bound.
    line.saleCount = 0;
    _cart.lines().append(line);
    calculate();
    return true;
}

void EditInvoiceCart::calculate() {
    _cart.setCashPart(_cashText.isEmpty()
                          ? std::nullopt
                          : std::optional<qint64>(digitsValue(_cashText).value_or(0)));
    _cart.calculate();
}

std::optional<QString> EditInvoiceCart::refusal(const QString& storedOrders, qint64 clubOff) const {
    if (_cart.lines().isEmpty()) {
        return emptyCartText;
    }
    const QList<QVariantMap> stored = storedLines(storedOrders);
    bool zeroCount = false;
    bool shortage = false;
    for (const StoreProducts& line : _cart.lines()) {
        // A weight typed as 0, below 0 or as no number is no quantity at all.
        if (!(line.pSaleCount > 0)) {
            zeroCount = true;
        }
        double difference = line.pSaleCount;
        for (const QVariantMap& s : stored) {
            if (jsonnum::readWhole(firstOf(s, "productId", "id")) == line.id) {
                difference = line.pSaleCount - storedCount(s.value(QStringLiteral("count")));
                break;
            }
        }
        if (difference > line.count) {
            shortage = true;
        }
    }
    if (zeroCount) {
        return zeroCountText;
    }
    if (shortage) {
        return shortageText;
    }
    if (credit() && cashPaid() > sumPrice()) {
        return cashAboveSumText;
    }
    if (!money::saleDiscounts(sumPrice(), invoiceOff(), clubOff).fits) {
        return offAboveSumText;
    }
    return std::nullopt;
}

QString EditInvoiceCart::message(qint64 invoiceId, qint64 clubOff) const {
    QStringList lines;
    for (const StoreProducts& line : _cart.lines()) {
        const bool past = linesUsePastPrice(line);
        lines.append(orderedJsonObject({
            {QStringLiteral("count"), double(line.pSaleCount)},
            {QStringLiteral("name"), line.name},
            {QStringLiteral("productId"), line.id},
            {QStringLiteral("basePrice"), past ? line.pastPrice : line.price},
            {QStringLiteral("off"), line.off},
            {QStringLiteral("productionPrice"),
             past ? line.pastProductionPrice : line.productionPrice},
        }));
    }
    return orderedJsonObject({
        {QStringLiteral("invoiceId"), invoiceId},
        {QStringLiteral("allOrders"), rawJson(jsonArrayOf(lines))},
        {QStringLiteral("off"), invoiceOff()},
        {QStringLiteral("clubOff"), clubOff},
        {QStringLiteral("debt"), _cashText.isEmpty() ? qint64(0) : cashPaid()},
        {QStringLiteral("hasDept"), credit()},
        {QStringLiteral("type"), QStringLiteral("editMainOrder")},
    });
}
