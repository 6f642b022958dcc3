/*
 * Works out the sum to ask of the card reader and wraps it as compact JSON; an amount of 0 or less
 * gives no message, and nothingDueText has the words for that case.
 */
#include "services/card_reader.h"

#include "util/money.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace cardreader {

qint64 amountDueNow(double totalPrice, qint64 off, qint64 clubOff, bool credit, qint64 cashPart) {
    if (credit) {
        return std::max<qint64>(cashPart, 0);
    }
    // Fractions go before the discounts: 1999.9 less 500 is 1999 - 500 = 1499.
    return money::payable(money::whole(totalPrice, money::Rounding::TowardZero), off, clubOff,
                          false, 0);
}

std::optional<QString> message(qint64 amount) {
    if (amount <= 0) {
        return std::nullopt;
    }
    QJsonObject json;
    json.insert(QStringLiteral("price"), double(amount));
    json.insert(QStringLiteral("type"), QStringLiteral("sendToPos"));
    return QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact));
}

QString nothingDueText() {
    return QStringLiteral("مبلغی برای پرداخت با کارتخوان باقی نمانده است");
}

}  // namespace cardreader
