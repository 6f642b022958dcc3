/*
 * Builds the Persian refusal texts for payments and discounts. The functions check no balance
 * themselves, so the caller decides which refusal applies.
 */
#include "services/balance_messages.h"

#include "util/money_text.h"

namespace balancemessage {

// The credit is written with its digits grouped and takes the place of %1, in toman.
QString clubCreditAbove(qint64 credit) {
    return QStringLiteral("تخفیف باشگاه نمی تواند بیشتر از اعتبار باشگاه مشتری (%1 تومان) باشد")
        .arg(moneytext::groupDigits(credit));
}

QString paymentAboveDebt() {
    return QStringLiteral("مبلغ پرداخت شده نمی تواند بیشتر از کل بدهی باشد");
}

QString settledMeanwhile() {
    return QStringLiteral(
        "فاکتوری که انتخاب کرده اید در این فاصله تسویه شده است؛ فهرست دوباره خوانده شد");
}

QString purchasePaidMeanwhile() {
    return QStringLiteral("این چک یا بدهی در این فاصله پرداخت شده است");
}

QString balanceUnread() {
    return QStringLiteral("خواندن مانده حساب ممکن نشد؛ دوباره تلاش کنید");
}

}  // namespace balancemessage
