#pragma once

#include <QtGlobal>

#include <optional>

// How a sale's amounts are worked out, in one place, so the counter, the printed sheet, the stored
// rows, the debts and every report agree on the same sale. Amounts are whole toman in 64 bits;
// quantities are exact decimals (millionths of a unit: a gram of saffron in a formula as well as a
// gram of sugar at the counter); a line discount is a percent of the line.
namespace money {

using Toman = qint64;

// How a fraction of a toman becomes whole.
enum class Rounding {
    // The one rule of every amount worked out here: to the nearest toman, halves away from zero
    // (899.5 gives 900, -2.5 gives -3).
    HalfAwayFromZero,
    // The fraction dropped (14,399.9 gives 14,399). Kept only where a figure is defined as the
    // whole part of an exact amount: what a raw material costs in a formula or a purchase, and
    // amounts shown in the counter's money form.
    TowardZero,
};

// A quantity in millionths of a unit, read from a real to the nearest millionth (0.018 is 18000
// exactly, not 0.0179999…). Clamped to the largest quantity a line takes; NaN gives 0.
qint64 quantityMillionths(double quantity);

// A discount percent as a shop means it: below 0 is none, above 100 is all of the line.
double clampedPercent(double percent);

// Price × quantity, made whole by the given rule. The product is exact before it is rounded.
Toman lineGross(Toman unitPrice, double quantity, Rounding rule = Rounding::HalfAwayFromZero);

// Price × quantity with its fraction of a toman kept, for the few figures defined as a real (a
// stored sale's total at list price, the tax report's line values): exact to the millionth, then
// the nearest real. 1.5 kg at 33,333 gives 49,999.5.
double exactGross(Toman unitPrice, double quantity);

// What a line comes to: price × quantity less its discount percent (clamped to 0–100), worked
// out exactly and rounded once, halves away from zero. 2 kg at 2,000 with 5 % gives 3,800.
Toman lineAmount(Toman unitPrice, double quantity, double discountPercent);

// What a line's discount takes off: its gross (rounded) less its amount.
Toman lineDiscount(Toman unitPrice, double quantity, double discountPercent);

// A product's stored price after its discount, as a first download writes it: the price less
// its discount percent (clamped to 0–100) with the discount's fraction dropped, so 999 at 10 %
// gives 900 (the discount 99.9 counts as 99), unlike a sale line's single rounding.
Toman priceLessTruncatedDiscount(Toman unitPrice, double discountPercent);

// A price raised by a percent (12.5 is 12.5 %) or by a whole amount, exact and rounded once,
// halves away from zero; nothing when the price, the raise or the result is no amount a shop
// stores (below 0, beyond the largest toman amount, a raise that is no finite figure).
std::optional<Toman> raisedPrice(Toman price, bool percentage, double raise);

// Whether a figure is a toman amount a shop stores: whole or not, from 0 to the largest amount.
bool fitsToman(double amount);

// What is left to pay on an invoice: the lines' total less the invoice and club discounts and, on
// a credit sale, less the cash part paid now (on credit that is what stays owed). Never below 0.
Toman payable(Toman linesTotal, Toman invoiceOff, Toman clubOff, bool credit, Toman cashPart);

// A sale's invoice and club discounts against its lines' total, the one rule every sale path
// keeps (the counter, the table checkout, the invoice edit, an offline sale and its upload):
// they fit when neither is below 0 and together they are no more than the total, so what is
// paid is never below 0. `invoiceOff` and `clubOff` are the parts a sale can use of them: the
// invoice discount within the total, the club discount within what that leaves (no more club
// credit is spent than the sale used).
struct SaleDiscounts {
    Toman invoiceOff = 0;
    Toman clubOff = 0;
    bool fits = false;
};
SaleDiscounts saleDiscounts(Toman linesTotal, Toman invoiceOff, Toman clubOff);

// A real amount made whole by the rule; NaN gives 0, beyond 64 bits gives the nearest bound.
Toman whole(double amount, Rounding rule = Rounding::HalfAwayFromZero);

// A running sum of amounts that never wraps: once beyond 64 bits it stays at the bound and says so.
class Total {
public:
    Total() = default;
    explicit Total(Toman start) : _value(start) {}
    Total& add(Toman amount);
    Total& subtract(Toman amount);
    Toman value() const { return _value; }
    bool overflowed() const { return _overflowed; }

private:
    Toman _value = 0;
    bool _overflowed = false;
};

// A running sum of exact line grosses (price × quantity, to the millionth of a toman), for the
// figures defined as a real sum of lines: each line and the sum stay exact until the sum becomes a
// real, so three lines of 0.7 at 1 give 2.1, not 2.0999999999999996. Stops at the bound as
// Total does.
class ExactGrossTotal {
public:
    ExactGrossTotal& add(Toman unitPrice, double quantity);
    // A gross already worked out (a stored line amount) taken to the nearest millionth; false,
    // and nothing added, for a value that is no finite amount within 64 bits of millionths.
    bool addGross(double gross);
    double value() const;
    bool overflowed() const { return _millionths.overflowed(); }

private:
    Total _millionths;
};

}  // namespace money
