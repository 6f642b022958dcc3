#include "services/table_cart.h"

#include "util/digits.h"
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>

#include "util/money.h"
#include "util/ordered_json.h"

namespace {

std::optional<double> typedReal(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

QString wholeText(double value) {
    return QString::number(qint64(std::trunc(value)));
}

}  // namespace

bool TableCart::containsProduct(qint64 productId) const {
    return std::any_of(_lines.cbegin(), _lines.cend(),
                       [&](const StoreProducts& line) { return line.id == productId; });
}

bool TableCart::onPastPrice(const StoreProducts& line) const {
    return line.activePastPrice == 1 && _usePastPrice;
}

qint64 TableCart::unitPrice(const StoreProducts& line) const {
    return onPastPrice(line) ? line.pastPrice : line.price;
}

qint64 TableCart::unitProductionPrice(const StoreProducts& line) const {
    return onPastPrice(line) ? line.pastProductionPrice : line.productionPrice;
}

void TableCart::calculateInvoice() {
    _totalCount = 0;
    money::Total sum;
    for (StoreProducts& line : _lines) {
        const money::Toman amount = money::lineAmount(unitPrice(line), line.pSaleCount, line.off);
        line.finalPrice = double(amount);
        _totalCount += line.pSaleCount;
        sum.add(amount);
    }
    _sumPrice = sum.value();
    if (_rules == CartRules::NewOrder) {
        _payable = _sumPrice;
        return;
    }
    _cashPaid = cashFieldAmount();
    _payable = money::payable(sum.value(), _invoiceOff, _clubOff, _hasDept && !_cashText.isEmpty(),
                              _cashPaid);
}

qint64 TableCart::cashFieldAmount() const {
    return asciiWholeNumber(_cashText).value_or(0);
}

QString TableCart::textAfterPlus(const StoreProducts& line) {
    return isWeighed(line) ? QString::number(line.pSaleCount, 'f', 3) : wholeText(line.pSaleCount);
}

QString TableCart::textAfterMinus(const StoreProducts& line) {
    return isWeighed(line) ? QString::number(line.pSaleCount, 'f', 2) : wholeText(line.pSaleCount);
}

void TableCart::plus(int row) {
    if (!_rowOk(row)) {
        return;
    }
    StoreProducts& line = _lines[row];
    if (_rules == CartRules::Checkout) {
        if (line.pCount <= 0) {
            return;
        }
        line.pCount -= 1;
    }
    line.pSaleCount += 1;
    line.quantityText = textAfterPlus(line);
    calculateInvoice();
}

void TableCart::minus(int row) {
    if (!_rowOk(row)) {
        return;
    }
    StoreProducts& line = _lines[row];
    if (line.pSaleCount <= 0) {
        return;
    }
    // A line never goes below nothing: below 1 kg the step ends at 0.
    const double step = std::min(1.0, line.pSaleCount);
    line.pSaleCount -= step;
    if (_rules == CartRules::Checkout) {
        line.pCount += step;
    }
    line.quantityText = textAfterMinus(line);
    calculateInvoice();
}

void TableCart::typed(int row, const QString& text) {
    if (!_rowOk(row)) {
        return;
    }
    StoreProducts& line = _lines[row];
    line.quantityText = text;
    double quantity = typedReal(text).value_or(1.0);
    if (_rules == CartRules::Checkout) {
        quantity = std::min(quantity, line.pCount + line.pSaleCount);
    }
    if (!isWeighed(line) && quantity < 1) {
        quantity = 1;
    }
    // A typed negative weight holds nothing.
    quantity = std::max(quantity, 0.0);
    if (_rules == CartRules::Checkout) {
        line.pCount -= quantity - line.pSaleCount;
    }
    line.pSaleCount = quantity;
    calculateInvoice();
}

void TableCart::togglePastPrice(int row) {
    if (!_rowOk(row)) {
        return;
    }
    StoreProducts& line = _lines[row];
    line.activePastPrice = line.activePastPrice == 0 ? 1 : 0;
    calculateInvoice();
}

void TableCart::removeProduct(qint64 productId) {
    _lines.removeIf([&](const StoreProducts& line) { return line.id == productId; });
    calculateInvoice();
}

void TableCart::setOffText(const QString& text) {
    _offText = text;
    _invoiceOff =
        asciiWholeNumber(text.isEmpty() ? QStringLiteral("0") : text).value_or(_invoiceOff);
    calculateInvoice();
}

bool TableCart::setCashText(const QString& text) {
    const qint64 value = asciiWholeNumber(text.isEmpty() ? QStringLiteral("0") : text).value_or(0);
    if (value > _sumPrice) {
        _cashText = QStringLiteral("0");
        calculateInvoice();
        return false;
    }
    _cashText = text;
    calculateInvoice();
    return true;
}

void TableCart::setHasDept(bool on) {
    _hasDept = on;
    calculateInvoice();
}

void TableCart::setClubOff(qint64 amount) {
    _clubOff = amount;
    calculateInvoice();
}

bool TableCart::hasEmptyLine() const {
    return std::any_of(_lines.cbegin(), _lines.cend(),
                       [](const StoreProducts& line) { return line.pSaleCount <= 0; });
}

bool TableCart::hasLineAboveStock() const {
    // The stock was lowered when the order was placed: what the order reserved is still its own.
    return std::any_of(_lines.cbegin(), _lines.cend(), [](const StoreProducts& line) {
        return line.pSaleCount > line.count + std::max(line.saleCount, 0.0) + 1e-9;
    });
}

QVariantList TableCart::saleLineMaps() const {
    QVariantList maps;
    for (const StoreProducts& line : _lines) {
        maps.append(QVariantMap{{"count", line.pSaleCount},
                                {"name", line.name},
                                {"productId", line.id},
                                {"basePrice", unitPrice(line)},
                                {"off", line.off},
                                {"productionPrice", unitProductionPrice(line)}});
    }
    return maps;
}

QString TableCart::saleLinesText() const {
    QString text = QStringLiteral("[");
    for (const StoreProducts& line : _lines) {
        if (text.size() > 1) {
            text += QLatin1Char(',');
        }
        text += orderedJsonObject({{QStringLiteral("count"), line.pSaleCount},
                                   {QStringLiteral("name"), line.name},
                                   {QStringLiteral("productId"), line.id},
                                   {QStringLiteral("basePrice"), unitPrice(line)},
                                   {QStringLiteral("off"), line.off},
                                   {QStringLiteral("productionPrice"), unitProductionPrice(line)}});
    }
    return text + QLatin1Char(']');
}
