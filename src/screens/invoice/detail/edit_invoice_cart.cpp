#include "screens/invoice/detail/edit_invoice_cart.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

#include "components/decimal_field.h"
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

bool EditInvoiceCart::isWeight(const StoreProducts& line) {
    return line.unit == QStringLiteral("کیلو");
}

void EditInvoiceCart::load(const QString& storedOrders, const ProductDetails& productDetails) {
    _lines.clear();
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
        _lines.append(line);
    }
    calculate();
}

void EditInvoiceCart::setUsePastPrice(bool value) {
    _usePastPrice = value;
    calculate();
}

bool EditInvoiceCart::linesUsePastPrice(const StoreProducts& line) const {
    return line.activePastPrice == 1 && _usePastPrice;
}

void EditInvoiceCart::setInvoiceOff(const QString& text) {
    _invoiceOff = digitsValue(text).value_or(0);
    calculate();
}

bool EditInvoiceCart::setCashText(const QString& text) {
    const qint64 amount = digitsValue(text).value_or(0);
    if (amount > _sumPrice) {
        _cashText = QStringLiteral("0");
        calculate();
        return false;
    }
    _cashText = text;
    calculate();
    return true;
}

void EditInvoiceCart::plus(int index) {
    if (index < 0 || index >= _lines.size() || _lines[index].pCount <= 0) {
        return;
    }
    _lines[index].pSaleCount += 1;
    _lines[index].pCount -= 1;
    calculate();
}

void EditInvoiceCart::minus(int index) {
    if (index < 0 || index >= _lines.size() || _lines[index].pSaleCount <= 0) {
        return;
    }
    _lines[index].pSaleCount -= 1;
    _lines[index].pCount += 1;
    calculate();
}

void EditInvoiceCart::setWeightText(int index, const QString& text) {
    if (index < 0 || index >= _lines.size()) {
        return;
    }
    const double weight = DecimalField::readDecimal(DecimalField::keepDecimalPrefix(text));
    _lines[index].quantityText = text;
    _lines[index].pSaleCount = std::isfinite(weight) ? weight : 0.0;
    calculate();
}

void EditInvoiceCart::togglePastPrice(int index) {
    if (index < 0 || index >= _lines.size()) {
        return;
    }
    _lines[index].activePastPrice = _lines[index].activePastPrice == 1 ? 0 : 1;
    calculate();
}

void EditInvoiceCart::removeProduct(qint64 id) {
    _lines.removeIf([id](const StoreProducts& line) { return line.id == id; });
    calculate();
}

bool EditInvoiceCart::addProduct(const StoreProducts& product) {
    for (const StoreProducts& line : std::as_const(_lines)) {
        if (line.id == product.id) {
            calculate();
            return false;
        }
    }
    StoreProducts line = product;
    line.activePastPrice = 0;
    if (isWeight(line)) {
        line.pSaleCount = 0;
        line.pCount = line.count;
    } else {
        line.pSaleCount = 1;
        line.pCount = line.count - 1;
    }
    _lines.append(line);
    calculate();
    return true;
}

void EditInvoiceCart::calculate() {
    _totalCount = 0;
    money::Total sum;
    for (StoreProducts& line : _lines) {
        const qint64 unit = linesUsePastPrice(line) ? line.pastPrice : line.price;
        const money::Toman amount = money::lineAmount(unit, line.pSaleCount, line.off);
        line.finalPrice = double(amount);
        _totalCount += line.pSaleCount;
        sum.add(amount);
    }
    _sumPrice = sum.value();
    _cashPaid = digitsValue(_cashText).value_or(0);
    _payable =
        money::payable(sum.value(), _invoiceOff, 0, _credit && !_cashText.isEmpty(), _cashPaid);
}

std::optional<QString> EditInvoiceCart::refusal(const QString& storedOrders) const {
    if (_lines.isEmpty()) {
        return emptyCartText;
    }
    const QList<QVariantMap> stored = storedLines(storedOrders);
    bool zeroCount = false;
    bool shortage = false;
    for (const StoreProducts& line : _lines) {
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
    if (_credit && _cashPaid > _sumPrice) {
        return cashAboveSumText;
    }
    if (_invoiceOff > _sumPrice) {
        return offAboveSumText;
    }
    return std::nullopt;
}

QString EditInvoiceCart::message(qint64 invoiceId, qint64 clubOff) const {
    QStringList lines;
    for (const StoreProducts& line : _lines) {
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
        {QStringLiteral("off"), _invoiceOff},
        {QStringLiteral("clubOff"), clubOff},
        {QStringLiteral("debt"), _cashText.isEmpty() ? qint64(0) : _cashPaid},
        {QStringLiteral("hasDept"), _credit},
        {QStringLiteral("type"), QStringLiteral("editMainOrder")},
    });
}
