/*
 * Wraps a Cart for the two sheets and adds what surrounds it: the typed discount and cash texts,
 * the messages of held entries, fresh stock figures and the sale lines as output. Edits to a row
 * go straight to _cart, while the discount, cash and credit setters also run calculateInvoice,
 * which hands over the cash part before the cart calculates. The rules given at construction
 * decide whether stock bounds the lines and whether cash and reserved amounts are taken in.
 */
#include "services/table_cart.h"

#include "util/digits.h"
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

#include "util/money.h"
#include "util/ordered_json.h"

namespace {

// Both sheets keep a line at 0 rather than below; only the checkout reserves stock.
Cart::Rules cartRules(CartRules rules) {
    Cart::Rules cart;
    cart.stockBound = rules == CartRules::Checkout;
    cart.minusDownToZero = true;
    cart.most = TableCart::kMostPerLine;
    return cart;
}

}  // namespace

TableCart::TableCart(CartRules rules) : _rules(rules), _cart(cartRules(rules)) {}

void TableCart::calculateInvoice() {
    if (_rules == CartRules::Checkout) {
        // An empty field means no cash part at all, which the cart is told apart from a typed 0.
        // It must be set before calculate() so that the result takes it in.
        _cart.setCashPart(_cashText.isEmpty() ? std::nullopt
                                              : std::optional<qint64>(cashFieldAmount()));
    }
    _cart.calculate();
}

qint64 TableCart::cashFieldAmount() const {
    return asciiWholeNumber(_cashText).value_or(0);
}

numberentry::Rule TableCart::lineRule(bool weighed) {
    numberentry::Rule rule = numberentry::quantity(weighed);
    // The same ceiling that cartRules gives the cart, so typing and the plus button stop at one
    // limit.
    rule.max = kMostPerLine;
    return rule;
}

Cart::Entry TableCart::plus(int row) {
    return _cart.plus(row);
}

Cart::Entry TableCart::minus(int row) {
    return _cart.minus(row);
}

Cart::Entry TableCart::typed(int row, const QString& text) {
    return _cart.typeQuantity(row, text);
}

Cart::Entry TableCart::setQuantity(int row, double quantity) {
    return _cart.setQuantity(row, quantity);
}

void TableCart::togglePastPrice(int row) {
    _cart.togglePastPrice(row);
}

void TableCart::removeProduct(qint64 productId) {
    _cart.removeProduct(productId);
}

void TableCart::setOffText(const QString& text) {
    _offText = text;
    // An empty text is a discount of 0; a text that does not read as a whole number leaves the
    // discount as it was, though _offText keeps it as typed.
    _cart.setInvoiceOff(
        asciiWholeNumber(text.isEmpty() ? QStringLiteral("0") : text).value_or(_cart.invoiceOff()));
    calculateInvoice();
}

bool TableCart::setCashText(const QString& text) {
    const qint64 value = asciiWholeNumber(text.isEmpty() ? QStringLiteral("0") : text).value_or(0);
    // Cash may equal the sum but not pass it: with a sum of 50,000, typing 60,000 puts "0" in the
    // field and returns false.
    if (value > _cart.sum()) {
        _cashText = QStringLiteral("0");
        calculateInvoice();
        return false;
    }
    _cashText = text;
    calculateInvoice();
    return true;
}

void TableCart::setHasDept(bool on) {
    _cart.setCredit(on);
    if (!on && _cashHold) {
        // The cash part goes with the credit, and with it the figure put in place of what was
        // typed: a hidden field holds nothing.
        _cashHold.reset();
        _cashText.clear();
    }
    calculateInvoice();
}

// An empty message lifts the hold; a row outside the cart is ignored.
void TableCart::setQuantityHold(int row, const std::optional<QString>& message) {
    if (_cart.rowOk(row)) {
        _cart.lines()[row].quantityHold = message;
    }
}

// The first hold found wins: lines from the top, then the discount, then the cash. Row -1 marks a
// hold that belongs to no line.
std::optional<TableCart::HeldEntry> TableCart::heldEntry() const {
    for (int row = 0; row < lines().size(); ++row) {
        if (const std::optional<QString>& held = lines().at(row).quantityHold) {
            return HeldEntry{row, false, false, *held};
        }
    }
    if (_offHold) {
        return HeldEntry{-1, true, false, *_offHold};
    }
    if (const std::optional<QString> held = cashHold()) {
        return HeldEntry{-1, false, true, *held};
    }
    return std::nullopt;
}

void TableCart::setClubOff(qint64 amount) {
    _cart.setClubOff(amount);
    calculateInvoice();
}

bool TableCart::hasEmptyLine() const {
    return std::any_of(lines().cbegin(), lines().cend(),
                       [](const StoreProducts& line) { return line.pSaleCount <= 0; });
}

bool TableCart::hasLineAboveStock() const {
    // The stock was lowered when the order was placed: what the order reserved is still its own.
    return std::any_of(lines().cbegin(), lines().cend(), [](const StoreProducts& line) {
        // With 5 in stock and 2 reserved by this order, up to 7 passes. The small margin absorbs
        // floating-point error in weighed amounts, and a negative reservation counts as none.
        return line.pSaleCount > line.count + std::max(line.saleCount, 0.0) + 1e-9;
    });
}

bool TableCart::takeStockNow(const StockReader& stockNow) {
    bool read = true;
    for (StoreProducts& line : lines()) {
        // Starts as false, so a reader that does not report success counts as a failed read. One
        // failure makes the result false, but the other lines are still updated.
        bool lineRead = false;
        const std::optional<double> stock = stockNow(line.id, &lineRead);
        read = read && lineRead;
        if (!stock) {
            continue;
        }
        // What the order reserved is still its own: the line may take the stock plus that.
        line.count = *stock;
        // What is left once this line is served: stock 5, reserved 2 and 3 on the line leave 4.
        line.pCount = *stock + std::max(line.saleCount, 0.0) - line.pSaleCount;
    }
    return read;
}

TableOrderStore::LinesTake TableCart::checkStockNow(DB& db, qint64 orderId) {
    QList<TableOrderStore::LineAsked> asked;
    for (const StoreProducts& line : lines()) {
        asked.append({line.id, line.pSaleCount});
    }
    const TableOrderStore::LinesTake take = TableOrderStore(db).checkLinesTake(orderId, asked);
    // A failed read returns before any line is touched, so the old figures stay whole.
    if (!take.read) {
        return take;
    }
    for (StoreProducts& line : lines()) {
        const auto stock = take.stock.constFind(line.id);
        if (stock == take.stock.cend() || !stock->found) {
            continue;  // a product gone from the store keeps the figures it had
        }
        // Must come before pCount is worked out, which adds saleCount. A product missing from the
        // reservations gets 0.
        if (_rules == CartRules::Checkout) {
            line.saleCount = take.reserved.value(line.id);
        }
        line.count = stock->stock;
        line.pCount = stock->stock + std::max(line.saleCount, 0.0) - line.pSaleCount;
    }
    return take;
}

QVariantList TableCart::saleLineMaps() const {
    QVariantList maps;
    for (const StoreProducts& line : lines()) {
        maps.append(QVariantMap{{"count", line.pSaleCount},
                                {"name", line.name},
                                {"productId", line.id},
                                {"basePrice", unitPrice(line)},
                                {"off", line.off},
                                {"productionPrice", unitProductionPrice(line)}});
    }
    return maps;
}

// The same six fields as saleLineMaps, so a change to one belongs in both. A QVariantMap sorts its
// keys, so the text is built here in the listed order; an empty cart gives "[]".
QString TableCart::saleLinesText() const {
    QString text = QStringLiteral("[");
    for (const StoreProducts& line : lines()) {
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
