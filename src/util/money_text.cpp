#include "util/money_text.h"

#include "util/bidi_text.h"
#include "util/money.h"

#include <climits>
#include <cmath>

namespace moneytext {

QString groupDigits(qint64 value) {
    const bool negative = value < 0;
    QString digits = QString::number(value);
    if (negative) {
        digits.remove(0, 1);
    }
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3) {
        digits.insert(at, QLatin1Char(','));
    }
    return negative ? QLatin1Char('-') + digits : digits;
}

QString signedAmount(qint64 value) {
    const QString grouped = groupDigits(value);
    return value < 0 ? biditext::leftToRight(grouped) : grouped;
}

QString signedChange(qint64 value) {
    if (value == 0) {
        return QStringLiteral("0");
    }
    // The magnitude of the most negative amount is beyond 64 bits; it is shown at the bound.
    const qint64 magnitude = value < 0 ? (value == LLONG_MIN ? LLONG_MAX : -value) : value;
    return biditext::leftToRight((value < 0 ? QStringLiteral("- ") : QStringLiteral("+ ")) +
                                 groupDigits(magnitude));
}

QString deduction(qint64 amount) {
    const qint64 magnitude = amount < 0 ? (amount == LLONG_MIN ? LLONG_MAX : -amount) : amount;
    return biditext::leftToRight(QStringLiteral("- ") + groupDigits(magnitude));
}

QString toman(double amount) {
    const double whole = std::trunc(amount);
    const qint64 value = std::isfinite(whole) && std::fabs(whole) < 9.0e18 ? qint64(whole) : 0;
    return signedAmount(value) + QStringLiteral(" تومان");
}

QString rial(qint64 amount) {
    return signedAmount(amount) + QStringLiteral(" ریال");
}

QString quantity(double value) {
    if (!std::isfinite(value)) {
        return QStringLiteral("0");
    }
    if (value == std::trunc(value) && std::fabs(value) < 9.0e15) {
        return QString::number(qint64(value));
    }
    // Grams are the finest step a weighed line takes: three decimals, the trailing zeros dropped
    // so 1.5 kg reads "1.5" and 0.375 kg "0.375", never "0.38".
    QString text = QString::number(value, 'f', 3);
    while (text.endsWith(QLatin1Char('0'))) {
        text.chop(1);
    }
    if (text.endsWith(QLatin1Char('.'))) {
        text.chop(1);
    }
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

QString weight(double kilograms) {
    if (kilograms >= 1) {
        return quantity(kilograms) + QStringLiteral(" کیلو");
    }
    // Whole grams from the exact millionths: 0.018 kg is 18 g, not the 17 that 0.018 × 1000 gives.
    const qint64 grams = (money::quantityMillionths(kilograms) + 500) / 1000;
    return QString::number(grams) + QStringLiteral(" گرم");
}

}  // namespace moneytext
