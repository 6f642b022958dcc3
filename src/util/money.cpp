/*
 * Works amounts out in integers: quantities become millionths, percents become hundredths,
 * products are formed in 128 bits, and divide makes them whole in one rounding. Prices and
 * quantities are clamped to the shared bounds before they are multiplied. Total keeps sums from
 * wrapping, and ExactGrossTotal uses one to add up millionths of a toman, which become a real only
 * in value().
 */
#include "util/money.h"

#include "util/amount_bounds.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace money {

namespace {

constexpr qint64 kMillionth = 1'000'000;
// Percents are kept in hundredths, so 12.5 % is exact too.
constexpr qint64 kPercentScale = 10'000;

using Wide = __int128;

Wide clampWide(Wide value, Wide bound) {
    return std::clamp(value, -bound, bound);
}

// numerator / denominator (denominator > 0) made whole by the rule.
Toman divide(Wide numerator, Wide denominator, Rounding rule) {
    // Integer division drops the fraction and leaves a remainder with the numerator's sign, so
    // TowardZero needs nothing more. For -2.5 the quotient is -2 and the rest -500000; twice its
    // size reaches the denominator of 1000000, so the quotient moves away from zero to -3.
    Wide quotient = numerator / denominator;
    const Wide rest = numerator % denominator;
    if (rule == Rounding::HalfAwayFromZero && rest != 0 &&
        2 * (rest < 0 ? -rest : rest) >= denominator) {
        quotient += numerator < 0 ? -1 : 1;
    }
    constexpr Wide kTop = std::numeric_limits<qint64>::max();
    return Toman(std::clamp(quotient, -kTop, kTop));
}

qint64 percentHundredths(double percent) {
    return std::llround(clampedPercent(percent) * 100.0);
}

Wide boundedPrice(Toman price) {
    return clampWide(price, amountbounds::kMaxToman);
}

}  // namespace

qint64 quantityMillionths(double quantity) {
    if (std::isnan(quantity)) {
        return 0;
    }
    const double bounded =
        std::clamp(quantity, -amountbounds::kMaxQuantity, amountbounds::kMaxQuantity);
    return std::llround(bounded * double(kMillionth));
}

double clampedPercent(double percent) {
    if (std::isnan(percent)) {
        return 0.0;
    }
    return std::clamp(percent, 0.0, 100.0);
}

Toman lineGross(Toman unitPrice, double quantity, Rounding rule) {
    return divide(boundedPrice(unitPrice) * quantityMillionths(quantity), kMillionth, rule);
}

double exactGross(Toman unitPrice, double quantity) {
    return ExactGrossTotal().add(unitPrice, quantity).value();
}

Toman lineAmount(Toman unitPrice, double quantity, double discountPercent) {
    // Multiplying by the share kept leaves a single division, hence a single rounding: 999 at 10 %
    // keeps 9000 of 10000, which is 899.1 and gives 899.
    const Wide kept = kPercentScale - percentHundredths(discountPercent);
    return divide(boundedPrice(unitPrice) * quantityMillionths(quantity) * kept,
                  Wide(kMillionth) * kPercentScale, Rounding::HalfAwayFromZero);
}

Toman lineDiscount(Toman unitPrice, double quantity, double discountPercent) {
    // Taken as a difference so that amount and discount add up to the gross. One unit at 5 with 50
    // % has the amount 3 (from 2.5) and the discount 2; rounding the discount by itself would give
    // 3 and a sum of 6.
    return lineGross(unitPrice, quantity) - lineAmount(unitPrice, quantity, discountPercent);
}

Toman priceLessTruncatedDiscount(Toman unitPrice, double discountPercent) {
    // The percent goes in as a quantity, so 12.5 becomes 125000 millionths and the product is
    // exact before its fraction is cut.
    const Toman discount =
        whole(exactGross(unitPrice, clampedPercent(discountPercent) / 100.0), Rounding::TowardZero);
    return unitPrice - discount;
}

Toman payable(Toman linesTotal, Toman invoiceOff, Toman clubOff, bool credit, Toman cashPart) {
    Total left(linesTotal);
    // A negative discount counts as 0, so it cannot raise what is owed.
    left.subtract(std::max<Toman>(invoiceOff, 0)).subtract(std::max<Toman>(clubOff, 0));
    if (credit) {
        left.subtract(std::max<Toman>(cashPart, 0));
    }
    return std::max<Toman>(left.value(), 0);
}

SaleDiscounts saleDiscounts(Toman linesTotal, Toman invoiceOff, Toman clubOff) {
    const Toman total = std::max<Toman>(linesTotal, 0);
    SaleDiscounts used;
    // The sum goes through Total so that two huge discounts stop at the bound and cannot wrap
    // round to a small figure that seems to fit.
    used.fits = invoiceOff >= 0 && clubOff >= 0 && Total(invoiceOff).add(clubOff).value() <= total;
    used.invoiceOff = std::clamp<Toman>(invoiceOff, 0, total);
    // The invoice discount comes first: of a total of 1000 with 800 and 500 off, 800 and 200 are
    // used and `fits` is false.
    used.clubOff = std::clamp<Toman>(clubOff, 0, total - used.invoiceOff);
    return used;
}

Toman whole(double amount, Rounding rule) {
    if (std::isnan(amount)) {
        return 0;
    }
    const double made = rule == Rounding::TowardZero ? std::trunc(amount) : std::round(amount);
    constexpr double kTop = 9.2e18;
    if (made >= kTop) {
        return std::numeric_limits<qint64>::max();
    }
    if (made <= -kTop) {
        return -std::numeric_limits<qint64>::max();
    }
    return Toman(made);
}

Total& Total::add(Toman amount) {
    // Later amounts are ignored once the bound is hit, since they would move the value to a
    // plausible but wrong sum.
    if (_overflowed) {
        return *this;
    }
    Toman sum = 0;
    if (__builtin_add_overflow(_value, amount, &sum)) {
        _overflowed = true;
        sum = amount > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    }
    _value = sum;
    return *this;
}

Total& Total::subtract(Toman amount) {
    if (_overflowed) {
        return *this;
    }
    Toman difference = 0;
    // Taking away a negative amount pushes the sum up, so the bounds are chosen the opposite way
    // from add.
    if (__builtin_sub_overflow(_value, amount, &difference)) {
        _overflowed = true;
        difference =
            amount < 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    }
    _value = difference;
    return *this;
}

ExactGrossTotal& ExactGrossTotal::add(Toman unitPrice, double quantity) {
    constexpr Wide kTop = std::numeric_limits<qint64>::max();
    const Wide product = boundedPrice(unitPrice) * quantityMillionths(quantity);
    _millionths.add(Toman(std::clamp(product, -kTop, kTop)));
    return *this;
}

bool ExactGrossTotal::addGross(double gross) {
    const double millionths = std::round(gross * double(kMillionth));
    // The limit applies to the scaled figure: a gross of 1e13 is 1e19 millionths and is refused.
    if (!std::isfinite(millionths) || std::fabs(millionths) >= 9.2e18) {
        return false;
    }
    _millionths.add(Toman(millionths));
    return true;
}

double ExactGrossTotal::value() const {
    const Toman millionths = _millionths.value();
    // Whole and fractional parts are converted separately because a large count of millionths may
    // exceed what a double holds exactly. 2100000 gives 2 + 0.1, and a negative sum has both parts
    // negative.
    return double(millionths / kMillionth) + double(millionths % kMillionth) / double(kMillionth);
}

std::optional<Toman> raisedPrice(Toman price, bool percentage, double raise) {
    if (price < 0 || price > amountbounds::kMaxToman || !std::isfinite(raise) || raise < 0 ||
        raise > double(amountbounds::kMaxToman)) {
        return std::nullopt;
    }
    // A raise of 12.5 % on 999 is 999 × 11250 / 10000 = 1123.875, so 1124. The result stays in 128
    // bits until it has been checked against the largest amount.
    const Wide raised =
        percentage ? Wide(divide(Wide(price) * (kPercentScale + std::llround(raise * 100.0)),
                                 kPercentScale, Rounding::HalfAwayFromZero))
                   : Wide(price) + std::llround(raise);
    if (raised > amountbounds::kMaxToman) {
        return std::nullopt;
    }
    return Toman(raised);
}

bool fitsToman(double amount) {
    return std::isfinite(amount) && amount >= 0 && amount <= double(amountbounds::kMaxToman);
}

}  // namespace money
