/*
 * Turns a product's raw numbers into the Persian strings a card shows, with no state that changes
 * between calls. Money goes through amountText and stock figures through countText, so the longer
 * lines share one way of writing a number. The discount and consumer lines come back empty when
 * there is nothing to show.
 */
#include "screens/store_products/product_card_texts.h"

#include "util/bidi_text.h"
#include "util/money_text.h"

#include <QStringList>

#include <cmath>

namespace product_card {

QString amountText(qint64 amount) {
    return moneytext::toman(double(amount));
}

// The integer route takes only finite whole values below 9.0e15, which a double holds exactly and
// a qint64 can store, so the cast is well defined. Anything else is written with up to 15
// significant digits.
QString countText(double count) {
    const QString text =
        std::isfinite(count) && count == std::floor(count) && std::abs(count) < 9.0e15
            ? QString::number(qint64(count))
            : QString::number(count, 'g', 15);
    // A stock below zero keeps its minus before the digits in Persian text.
    return count < 0 ? biditext::leftToRight(text) : text;
}

StockBadge stockBadge(double count, const QString& unit) {
    // The negated test also sends NaN here, since NaN fails every comparison.
    if (!(count > 0)) {
        return {StockLevel::Out, QStringLiteral("ناموجود")};
    }
    const QString shownUnit = unit.isEmpty() ? QStringLiteral("عدد") : unit;
    const QString amount = countText(count) + QLatin1Char(' ') + shownUnit;
    if (count <= 10) {
        return {StockLevel::Low, QStringLiteral("کم مـوجـود (") + amount + QLatin1Char(')')};
    }
    return {StockLevel::InStock, QStringLiteral("مـوجـود (") + amount + QLatin1Char(')')};
}

QString discountText(qint64 off) {
    if (off <= 0) {
        return QString();
    }
    return QStringLiteral("٪") + QString::number(off) + QStringLiteral(" تخفیف");
}

QString saleLine(qint64 price) {
    return QStringLiteral("فروش: ") + amountText(price);
}

QString consumerLine(qint64 productionPrice) {
    if (productionPrice <= 0) {
        return QString();
    }
    return QStringLiteral("مصرف‌کننده: ") + amountText(productionPrice);
}

// Only the very end of the address counts: "a.jpg" passes, "a.JPG" and "a.jpg?x=1" do not.
bool hasThumbnail(const QString& image) {
    static const QStringList suffixes = {QStringLiteral(".jpg"), QStringLiteral(".jpeg"),
                                         QStringLiteral(".png"), QStringLiteral(".gif"),
                                         QStringLiteral(".webp")};
    if (image.isEmpty()) {
        return false;
    }
    for (const QString& suffix : suffixes) {
        if (image.endsWith(suffix, Qt::CaseSensitive)) {
            return true;
        }
    }
    return false;
}

}  // namespace product_card
