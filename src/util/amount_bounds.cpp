/*
 * Checks typed amounts against the shop's upper bounds and words the refusals in Persian digits.
 */
#include "util/amount_bounds.h"

#include "util/digits.h"
#include "util/money_text.h"

namespace amountbounds {

std::optional<qint64> boundedToman(const QString& digits) {
    const std::optional<qint64> value = asciiWholeNumber(digits);
    // The bound itself is allowed: 1,000,000,000,000 passes and 1,000,000,000,001 gives nothing.
    if (!value || *value > kMaxToman) {
        return std::nullopt;
    }
    return value;
}

QString tomanBeyondMessage() {
    return QStringLiteral("مبلغ نمی‌تواند بیشتر از %1 تومان باشد")
        .arg(persianDigits(moneytext::groupDigits(kMaxToman)));
}

QString quantityBeyondMessage() {
    // The bound is a whole number, so the cast loses nothing.
    return QStringLiteral("مقدار نمی‌تواند بیشتر از %1 باشد")
        .arg(persianDigits(moneytext::groupDigits(qint64(kMaxQuantity))));
}

}  // namespace amountbounds
