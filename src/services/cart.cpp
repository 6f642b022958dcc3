/*
 * Keeps an invoice's lines, their quantity entries and the totals that follow from them. Plus,
 * minus, typed text and set figures all end in _enter, which refuses, bounds or stores the
 * quantity, sets or lifts the line's hold and recalculates. The public methods around it differ
 * mainly in what they leave in the line's field: the text as typed or the quantity counted. The
 * setters for discounts, credit and cash only store their value, so calculate must run before the
 * totals are read.
 */
#include "services/cart.h"

#include <algorithm>
#include <cmath>

#include "util/digits.h"
#include "util/money.h"
#include "util/money_text.h"
#include "util/number_entry_rule.h"

namespace {

QString wholeText(double value) {
    // Cuts toward zero, so 2.9 is written as 2.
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
    // The stock left plus the line's quantity must add up to the starting stock, since _enter
    // derives its bound from that sum: a piece product with 5 in stock starts as 1 sold and 4
    // left.
    line.pCount = line.count - line.pSaleCount;
    line.activePastPrice = 0;
    line.quantityText = weighed ? weighedText : QStringLiteral("1");
    return line;
}

bool Cart::onPastPrice(const StoreProducts& line) const {
    // Both the line's mark and the device setting are needed; with the setting off a marked line
    // is priced at today's price but keeps its mark.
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

numberentry::Rule Cart::fieldRule(const StoreProducts& line) const {
    numberentry::Rule rule = numberentry::quantity(isWeighed(line));
    // The tighter of the unit's own limit and the cart's applies, so the field and _enter refuse
    // by the same maximum.
    rule.max = std::min(rule.max, _rules.most);
    return rule;
}

// The row must already be checked with rowOk. A refused entry returns before the totals are
// touched; an accepted one updates the stock left, then the quantity, then the totals.
Cart::Entry Cart::_enter(int row, std::optional<double> wanted, const QString& refusal) {
    StoreProducts& line = _lines[row];
    // The person's new entry, by whichever path, ends what held the line.
    line.quantityHold.reset();
    // Too large a figure is emptied here so that the refusal below can tell it from a negative
    // one: empty is worded as beyond the limit, negative as not a number.
    if (wanted && *wanted > _rules.most) {
        wanted.reset();
    }
    if (!wanted || *wanted < 0) {
        // Refused: the line keeps its quantity, and is held until the next entry, so no action
        // takes a figure the person did not give.
        line.quantityHold = refusal.isEmpty()
                                ? numberentry::refusal(wanted ? numberentry::Verdict::NotANumber
                                                              : numberentry::Verdict::Beyond,
                                                       fieldRule(line))
                                : refusal;
        return {false, false, line.quantityHold};
    }
    const double before = line.pSaleCount;
    double quantity = *wanted;
    bool bounded = false;
    if (_rules.stockBound) {
        // With 2 on the line and 3 left the bound is 5. Asking for 7 stores 5, and the stock left
        // becomes 3 - (5 - 2) = 0. The floor of 0 covers a stock that has fallen below zero.
        const double bound = std::max(0.0, line.pCount + line.pSaleCount);
        if (quantity > bound) {
            // Counted as the stock, which is not what was asked: held until the next entry.
            quantity = bound;
            bounded = true;
            line.quantityHold = cartmessage::stockBound(bound);
        }
        // Needs the quantity from before the entry, as only the difference moves out of the stock.
        line.pCount -= quantity - before;
    }
    line.pSaleCount = quantity;
    calculate();
    // Changed and bounded are independent: a line already at its bound of 5 that is asked for 7
    // reports unchanged but bounded.
    return {quantity != before, bounded, line.quantityHold};
}

Cart::Entry Cart::_enterText(int row, const QString& text) {
    const numberentry::Rule rule = fieldRule(_lines.at(row));
    const numberentry::Reading reading = numberentry::read(text, rule);
    switch (reading.verdict) {
        case numberentry::Verdict::Valid:
            return _enter(row, reading.value);
        case numberentry::Verdict::Unfinished:
            // "2." on its way to "2.5" counts as 2 meanwhile; a point alone counts as nothing.
            if (const std::optional<double> meanwhile = readQuantity(text)) {
                return _enter(row, meanwhile);
            }
            return _enter(row, std::nullopt, numberentry::refusal(reading.verdict, rule));
        default:
            // An empty count, 0 or anything the field does not take: never sold as 1 or as the
            // figure before.
            return _enter(row, std::nullopt, numberentry::refusal(reading.verdict, rule));
    }
}

Cart::Entry Cart::plus(int row) {
    if (!rowOk(row)) {
        return {};
    }
    StoreProducts& line = _lines[row];
    const Entry entry = _enter(row, line.pSaleCount + 1);
    // Written after the entry, so the field shows what was counted: 4.5 plus 1 with a bound of 5
    // shows 5, not 5.5.
    line.quantityText = quantityFieldText(line);
    return entry;
}

Cart::Entry Cart::minus(int row) {
    if (!rowOk(row)) {
        return {};
    }
    StoreProducts& line = _lines[row];
    // A line of 0.4 goes to 0 when minusDownToZero is set and stays at 0.4 otherwise. A line of
    // 1.5 goes to 0.5 either way.
    double step = 1;
    if (_rules.minusDownToZero) {
        step = std::min(1.0, line.pSaleCount);
    } else if (line.pSaleCount < 1) {
        step = 0;
    }
    // Nothing to take off still ends the hold: the field then shows what is counted.
    const Entry entry = _enter(row, line.pSaleCount - std::max(step, 0.0));
    line.quantityText = quantityFieldText(line);
    return entry;
}

Cart::Entry Cart::typeQuantity(int row, const QString& text) {
    if (!rowOk(row)) {
        return {};
    }
    // The typed text stays even when the entry is refused or bounded, so the field is not
    // rewritten under the person's cursor.
    _lines[row].quantityText = text;
    return _enterText(row, text);
}

Cart::Entry Cart::enterQuantityText(int row, const QString& text) {
    if (!rowOk(row)) {
        return {};
    }
    const Entry entry = _enterText(row, text);
    // Unlike typeQuantity, this replaces the text with the counted quantity, so after a refusal
    // the field shows the earlier figure while the hold remains.
    _lines[row].quantityText = quantityFieldText(_lines.at(row));
    return entry;
}

Cart::Entry Cart::setQuantity(int row, double quantity) {
    if (!rowOk(row)) {
        return {};
    }
    const Entry entry = _enter(row, quantity);
    _lines[row].quantityText = quantityFieldText(_lines.at(row));
    return entry;
}

bool Cart::togglePastPrice(int row) {
    if (!rowOk(row)) {
        return false;
    }
    StoreProducts& line = _lines[row];
    // Any mark other than 0 is cleared. The amounts change only while the previous-price setting
    // is on.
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

// Starts from zero each time, so repeated calls give the same result. Line amounts come first,
// then their sum, then what is payable from that sum.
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
    // A credit sale with an empty cash field is passed on as not credit, so the cash part plays no
    // role; an entered 0 counts as a cash part and keeps the credit flag.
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
    return QStringLiteral("حداکثر مقدار موجودی در انبار: ") + moneytext::quantity(bound);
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
// The counter's cash field uses this for a figure above the total less both discounts: with 1000
// and a discount of 200, 900 is turned down because only 800 is left.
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
// Used when a stock read fails while looking for deleted products; a failed read is not taken as a
// deletion.
QString stockUnread() {
    return QStringLiteral(
        "خواندن موجودی کالاها ممکن نشد؛ اقلام فاکتور نگه داشته شد. دوباره تلاش کنید");
}
}  // namespace cartmessage
