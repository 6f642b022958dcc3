#include "util/money_text.h"

#include "util/bidi_text.h"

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

QString toman(double amount) {
    const double whole = std::trunc(amount);
    const qint64 value = std::isfinite(whole) && std::fabs(whole) < 9.0e18 ? qint64(whole) : 0;
    return signedAmount(value) + QStringLiteral(" تومان");
}

QString rial(qint64 amount) {
    return signedAmount(amount) + QStringLiteral(" ریال");
}

QString quantity(double value) {
    if (value == std::trunc(value) && std::fabs(value) < 9.0e15) {
        return QString::number(qint64(value));
    }
    return QString::number(value, 'f', 2);
}

}  // namespace moneytext
