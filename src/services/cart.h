#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "models/store_products.h"
#include "util/number_entry_rule.h"

// The lines of an invoice being put together and their totals: the counter, the table order
// sheets and the invoice edit sheet keep theirs here. A line is a product record: `pSaleCount` its
// quantity, `pCount` the stock left after it, `quantityText` its field. Every quantity change
// recomputes the totals; amounts follow money:: (whole toman, quantities exact to the millionth).
//
// Every entry of a line's quantity, whatever the path (the typed field, a dialog, a chosen
// quantity, plus or minus, a scan, a spoken order, the sheets' line editors), goes through one
// door: the person's new entry ends the line's hold, the field's number rule refuses what does
// not read as a quantity, and a figure above the stock bound counts as the bound. A refusal or
// the bound holds the line (`quantityHold`) until the next entry, so every action refuses it.
class Cart {
public:
    // Where the sheets part ways.
    struct Rules {
        // Every entry stops at the stock the line started from (its bound), and every change
        // moves the same amount between the quantity and the stock left. Off where a new order
        // is taken, which reserves no stock yet.
        bool stockBound = true;
        // Minus on a line holding less than one unit: false does nothing (the counter), true
        // takes what is left so the line ends at 0, never below.
        bool minusDownToZero = false;
        // The most a line may hold: a larger entry is refused.
        double most = 1'000'000.0;
    };

    static constexpr auto kWeightUnit = u"کیلو";

    explicit Cart(Rules rules) : _rules(rules) {}

    const Rules& rules() const { return _rules; }

    QList<StoreProducts>& lines() { return _lines; }
    const QList<StoreProducts>& lines() const { return _lines; }
    // The first line of the product, or -1.
    int rowOf(qint64 productId) const;
    bool contains(qint64 productId) const { return rowOf(productId) >= 0; }
    bool rowOk(int row) const { return row >= 0 && row < _lines.size(); }

    static bool isWeighed(const StoreProducts& line) { return line.unit == kWeightUnit; }
    // A quantity typed in any digits; nothing when the text holds no finite number.
    static std::optional<double> readQuantity(const QString& text);
    // A product as a new line: 0 of a weighed product (its field showing `weighedText`), 1 of any
    // other, the stock left after the line, sold at today's price.
    static StoreProducts startingLine(const StoreProducts& product, const QString& weighedText);

    // Whether lines marked for previous prices are priced at them (the device's setting).
    void setUsePastPrice(bool on) { _usePastPrice = on; }
    bool usePastPrice() const { return _usePastPrice; }
    bool onPastPrice(const StoreProducts& line) const;
    // The unit sale and purchase prices in force on a line.
    qint64 unitPrice(const StoreProducts& line) const;
    qint64 unitProductionPrice(const StoreProducts& line) const;

    // ---- Line quantities: the entries of a person, each through the one door ----
    // What an entry came to: whether the quantity moved, whether it counts as the stock bound
    // rather than as asked, and the message the line is held with now (none: the entry stands as
    // given).
    struct Entry {
        bool changed = false;
        bool bounded = false;
        std::optional<QString> held;
    };
    Entry plus(int row);
    Entry minus(int row);
    // The field's text as typed: it stays as given; the quantity follows what it reads as.
    Entry typeQuantity(int row, const QString& text);
    // A quantity given in a dialog's field: the line's field then shows what is counted.
    Entry enterQuantityText(int row, const QString& text);
    // A quantity given as a figure (a chosen or spoken quantity added to the line, a scan).
    Entry setQuantity(int row, double quantity);
    // The rule of the line's quantity field: its unit's, up to the most a line holds.
    numberentry::Rule fieldRule(const StoreProducts& line) const;
    bool togglePastPrice(int row);
    // Removes every line of the product.
    void removeProduct(qint64 productId);
    void clear();

    // The field text of a line's quantity after plus, minus or a set quantity: what is stored,
    // a weighed line to the gram (moneytext::quantity), a counted one whole.
    static QString quantityFieldText(const StoreProducts& line);

    // ---- Invoice amounts (read by the next calculate) ----
    void setInvoiceOff(qint64 amount) { _invoiceOff = amount; }
    void setClubOff(qint64 amount) { _clubOff = amount; }
    void setCredit(bool on) { _credit = on; }
    // The cash paid now, or nothing when its field is empty (only then a credit sale owes all).
    void setCashPart(std::optional<qint64> amount) { _cashPart = amount; }
    qint64 invoiceOff() const { return _invoiceOff; }
    qint64 clubOff() const { return _clubOff; }
    bool credit() const { return _credit; }
    qint64 cashPaid() const { return _cashPart.value_or(0); }

    // Recomputes every line's amount, the count, the lines' total and what is left to pay.
    void calculate();
    double totalCount() const { return _totalCount; }
    qint64 sum() const { return _sum; }
    qint64 payable() const { return _payable; }

private:
    // The door itself: `wanted` is nothing when the entry was refused with `refusal`.
    Entry _enter(int row, std::optional<double> wanted, const QString& refusal = QString());
    Entry _enterText(int row, const QString& text);

    Rules _rules;
    QList<StoreProducts> _lines;
    bool _usePastPrice = true;
    qint64 _invoiceOff = 0;
    qint64 _clubOff = 0;
    bool _credit = false;
    std::optional<qint64> _cashPart;
    double _totalCount = 0;
    qint64 _sum = 0;
    qint64 _payable = 0;
};

// The checks of a sale's cart, in the words the counter and the table checkout both show.
namespace cartmessage {
QString emptyCart();
QString belowOnePiece();
// A quantity above what the line may take from the stock counts as `bound` (a counted stock is
// written whole, a weight to the gram).
QString stockBound(double bound);
QString aboveStock();
QString badPhone();
QString creditNeedsPhone();
QString cashAboveTotal();
QString cashFieldAboveTotal();
QString discountAboveTotal();
// The device's last sale number could not be read: the sale is neither stored nor sent.
QString saleNumberUnread();
// The stock of the invoice's products could not be read: the lines are kept, nothing is sold.
QString stockUnread();
}  // namespace cartmessage
