#include "services/cart.h"

#include <algorithm>
#include <cmath>

#include "util/digits.h"
#include "util/json_number.h"
#include "util/money.h"
#include "util/money_text.h"
#include "util/number_entry_rule.h"

namespace {

QString wholeText(double value) {
    return QString::number(qint64(std::trunc(value)));
}

}  // namespace

std::optional<double> Cart::readQuantity(const QString& text) {
    return numberentry::readQuantity(text);
}

int Cart::rowOf(qint64 productId) const {
    for (int row = 0; row < _lines.size(); ++row) {
        if (_lines.at(row).id == productId) {
            return row;
        }
    }
    return -1;
}

StoreProducts Cart::startingLine(const StoreProducts& product, const QString& weighedText) {
    StoreProducts line = product;
    const bool weighed = isWeighed(line);
    line.pSaleCount = weighed ? 0.0 : 1.0;
    line.pCount = line.count - line.pSaleCount;
    line.activePastPrice = 0;
    line.quantityText = weighed ? weighedText : QStringLiteral("1");
    return line;
}

bool Cart::onPastPrice(const StoreProducts& line) const {
    return line.activePastPrice == 1 && _usePastPrice;
}

qint64 Cart::unitPrice(const StoreProducts& line) const {
    return onPastPrice(line) ? line.pastPrice : line.price;
}

qint64 Cart::unitProductionPrice(const StoreProducts& line) const {
    return onPastPrice(line) ? line.pastProductionPrice : line.productionPrice;
}

QString Cart::quantityFieldText(const StoreProducts& line) {
    return isWeighed(line) ? moneytext::quantity(line.pSaleCount) : wholeText(line.pSaleCount);
}

bool Cart::plus(int row) {
    if (!rowOk(row)) {
        return false;
    }
    StoreProducts& line = _lines[row];
    if (line.pSaleCount + 1 > _rules.most) {
        return false;
    }
    if (_rules.stockBound) {
        if (line.pCount <= 0) {
            return false;
        }
        line.pCount -= 1;
    }
    line.pSaleCount += 1;
    line.quantityText = quantityFieldText(line);
    calculate();
    return true;
}

bool Cart::minus(int row) {
    if (!rowOk(row)) {
        return false;
    }
    StoreProducts& line = _lines[row];
    double step = 1;
    if (_rules.minusDownToZero) {
        if (line.pSaleCount <= 0) {
            return false;
        }
        step = std::min(1.0, line.pSaleCount);
    } else if (line.pSaleCount < 1) {
        return false;
    }
    line.pSaleCount -= step;
    if (_rules.stockBound) {
        line.pCount += step;
    }
    line.quantityText = quantityFieldText(line);
    calculate();
    return true;
}

bool Cart::typeQuantity(int row, const QString& text) {
    if (!rowOk(row)) {
        return false;
    }
    StoreProducts& line = _lines[row];
    line.quantityText = text;
    double quantity = std::min(readQuantity(text).value_or(1.0), _rules.most);
    if (_rules.stockBound) {
        quantity = std::min(quantity, line.pCount + line.pSaleCount);
    }
    if (isWeighed(line)) {
        if (quantity < 0) {
            if (!_rules.negativeWeightIsZero) {
                return false;
            }
            quantity = 0;
        }
    } else if (quantity < 1) {
        quantity = 1;
    }
    if (_rules.stockBound) {
        line.pCount -= quantity - line.pSaleCount;
    }
    line.pSaleCount = quantity;
    calculate();
    return true;
}

std::optional<double> Cart::setQuantity(int row, double quantity) {
    if (!rowOk(row) || quantity < 0) {
        return std::nullopt;
    }
    StoreProducts& line = _lines[row];
    std::optional<double> cap;
    if (_rules.stockBound) {
        const double bound = line.pCount + line.pSaleCount;
        if (quantity > bound) {
            quantity = bound;
            cap = bound;
        }
        line.pCount -= quantity - line.pSaleCount;
    }
    line.pSaleCount = quantity;
    line.quantityText = quantityFieldText(line);
    calculate();
    return cap;
}

bool Cart::togglePastPrice(int row) {
    if (!rowOk(row)) {
        return false;
    }
    StoreProducts& line = _lines[row];
    line.activePastPrice = line.activePastPrice == 0 ? 1 : 0;
    calculate();
    return true;
}

void Cart::removeProduct(qint64 productId) {
    _lines.removeIf([&](const StoreProducts& line) { return line.id == productId; });
    calculate();
}

void Cart::clear() {
    _lines.clear();
    calculate();
}

void Cart::calculate() {
    _totalCount = 0;
    money::Total sum;
    for (StoreProducts& line : _lines) {
        const money::Toman amount = money::lineAmount(unitPrice(line), line.pSaleCount, line.off);
        line.finalPrice = double(amount);
        _totalCount += line.pSaleCount;
        sum.add(amount);
    }
    _sum = sum.value();
    _payable = money::payable(_sum, _invoiceOff, _clubOff, _credit && _cashPart.has_value(),
                              _cashPart.value_or(0));
}

namespace cartmessage {
QString emptyCart() {
    return QStringLiteral("محصولی در سبد فروش ثبت نشده است");
}
QString belowOnePiece() {
    return QStringLiteral("تعداد محصولات وارد شده نمی تواند کمتر از 1 باشد.");
}
QString stockBound(double bound) {
    return QStringLiteral("حداکثر مقدار موجودی در انبار: ") + jsonnum::realText(bound);
}
QString aboveStock() {
    return QStringLiteral("تعداد یکی از سفارش ها بیش از تعداد موجودی می باشد");
}
QString badPhone() {
    return QStringLiteral("شماره تلفن باید ۱۱ رقم و با ۰۹ شروع شود");
}
QString creditNeedsPhone() {
    return QStringLiteral("در حالت پرداخت نسیه باید شماره تلفن کاربر را وارد کنید");
}
QString cashAboveTotal() {
    return QStringLiteral(
        "در حالتی که پرداخت نسیه فعال است، حجم پرداخت نقدی نمی تواند بیشتر از جمع کل فاکتور باشد");
}
QString cashFieldAboveTotal() {
    return QStringLiteral(
        "در حالتی که پرداخت نسیه فعال است، میزان پرداخت نقدی نمی تواند بیشتر از جمع کل فاکتور باشد");
}
QString discountAboveTotal() {
    return QStringLiteral("تخفیف فاکتور نمی تواند بیشتر از جمع کل فاکتور باشد");
}
QString saleNumberUnread() {
    return QStringLiteral(
        "خواندن شماره آخرین فاکتور ممکن نشد؛ فاکتور ثبت و ارسال نشد. دوباره تلاش کنید");
}
QString stockUnread() {
    return QStringLiteral(
        "خواندن موجودی کالاها ممکن نشد؛ اقلام فاکتور نگه داشته شد. دوباره تلاش کنید");
}
}  // namespace cartmessage
