/*
 * Holds the limits and checks behind a bulk SMS send. lengthOf turns a text into parts and
 * limitText relies on it, while sendRefusal and balanceAfterSend multiply a part count by the
 * recipients to get the credit a send takes. The presets pair a label with a kind and a number,
 * and boundsOf turns the day-based kinds into dates.
 */
#include "models/group_sms_rules.h"

#include "util/date_text.h"
#include "util/digits.h"

namespace groupsms {

Length lengthOf(const QString& text) {
    const int characters = int(text.size());
    // Rounds up: 62 units give 1 part, 63 give (63 + 61) / 62 = 2, and an empty text gives 0,
    // raised to 1 below.
    const int parts = (characters + kCharactersPerPart - 1) / kCharactersPerPart;
    return {characters, std::max(1, parts)};
}

Limited limitText(const QString& text) {
    if (lengthOf(text).parts > kMaxParts) {
        // Reached from 311 units on; the 309 kept make 5 parts again.
        return {text.left(kCutLength), true};
    }
    return {text, false};
}

const QList<Preset>& presets() {
    using Kind = Preset::Kind;
    static const QList<Preset> table = {
        {QStringLiteral(
             "مشتری‌هایی که در ماه گذشته خرید کرده‌اند"),
         Kind::LastDays, 30},
        {QStringLiteral(
             "مشتری‌هایی که در ۲ ماه گذشته خرید کرده‌اند"),
         Kind::LastDays, 60},
        {QStringLiteral(
             "مشتری‌هایی که در ۶ ماه گذشته خرید کرده‌اند"),
         Kind::LastDays, 180},
        {QStringLiteral("۱۰۰ مشتری آخر"), Kind::Newest, 100},
        {QStringLiteral("۲۰۰ مشتری آخر"), Kind::Newest, 200},
        {QStringLiteral("۵۰۰ مشتری آخر"), Kind::Newest, 500},
        {QStringLiteral("۱۰۰۰ مشتری آخر"), Kind::Newest, 1000},
        {QStringLiteral("مشتری‌های امروز"), Kind::Today, 0},
        {QStringLiteral("مشتری‌های دیروز"), Kind::Yesterday, 1},
        {QStringLiteral("مشتری‌های دارای بدهی"), Kind::Debtors, 0},
    };
    return table;
}

Bounds boundsOf(const Preset& preset, const QDate& today) {
    switch (preset.kind) {
        case Preset::Kind::LastDays:
            // Both ends count, so 30 on 31 March runs from 1 March.
            return {datetext::writeDate(today.addDays(-preset.value)), datetext::writeDate(today)};
        case Preset::Kind::Yesterday:
            return {datetext::writeDate(today.addDays(-1)), datetext::writeDate(today.addDays(-1))};
        default:
            return {datetext::writeDate(today), datetext::writeDate(today)};
    }
}

std::optional<Refusal> sendRefusal(std::optional<int> balance, int parts, int recipients,
                                   const QString& text) {
    const int available = balance.value_or(0);
    // An unknown balance counts as 0; the product is widened so that it cannot overflow int.
    if (available != kUnlimited && qint64(available) < qint64(parts) * recipients) {
        return Refusal{
            QStringLiteral(
                "شما اعتبار کافی برای ارسال پیام ندارید. لطفاً از قسمت تنظیمات اعتبار خود را افزایش دهید"),
            2};
    }
    if (recipients < 2) {
        return Refusal{QStringLiteral("باید حداقل ۲ مشتری را جهت ارسال پیام انتخاب کنید"), 2};
    }
    if (text.trimmed().isEmpty()) {
        return Refusal{QStringLiteral("متن پیام خالی می‌باشد"), 3};
    }
    return std::nullopt;
}

int balanceAfterSend(int balance, int parts, int recipients) {
    // Subtracting from -100 would lose the unlimited mark.
    return balance == kUnlimited ? balance : balance - parts * recipients;
}

int productLimit(const QString& count) {
    const std::optional<qint64> value = asciiWholeNumber(count);
    // The upper limit keeps the cast to int in range; "0" and "1000001" both give 100.
    return value && *value > 0 && *value <= 1'000'000 ? int(*value) : 100;
}

}  // namespace groupsms
