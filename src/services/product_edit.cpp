/*
 * Holds the product sheets' decisions as free functions that keep no state: each result comes from
 * the arguments alone. One group turns stored values into shown text, another checks or computes
 * from typed text, and the last builds the JSON messages or matches an answer to a product. Typed
 * text that does not read never raises an error in the builders and the stock arithmetic; it falls
 * back to a given value or to 0, so a refusal has to be shown before a message is built.
 */
#include "services/product_edit.h"

#include "util/date_text.h"
#include "util/digits.h"
#include "util/money.h"
#include "util/ordered_json.h"

#include <QCalendar>
#include <QLocale>

#include <cmath>

namespace productedit {

namespace {

QString withoutCommas(QString text) {
    return text.remove(QLatin1Char(','));
}

QString padded(int year, int month, int day) {
    return QStringLiteral("%1/%2/%3")
        .arg(year)
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(day, 2, 10, QLatin1Char('0'));
}

// A typed amount as a real number; 0 when it does not read.
double amountOf(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

}  // namespace

QString expiryShown(const QString& stored) {
    if (stored.isEmpty()) {
        return stored;
    }
    // A slash wins when the text holds both signs; a dash is tried only without one.
    const QChar separator = stored.contains(QLatin1Char('/')) ? QLatin1Char('/') : QLatin1Char('-');
    const auto numbers = datetext::readDateNumbers(stored.split(separator));
    if (!numbers) {
        return stored;
    }
    // The year alone tells the calendars apart: 1404/1/5 is taken as Jalali and becomes
    // 1404/01/05, while 2025 goes on to the Gregorian branch.
    if (numbers->year >= 1350 && numbers->year <= 1500) {
        const QCalendar jalali(QCalendar::System::Jalali);
        // Padding alone would let an impossible day such as 1404/13/01 pass as a date; it is shown
        // as stored instead.
        if (!jalali.isDateValid(numbers->year, numbers->month, numbers->day)) {
            return stored;
        }
        return padded(numbers->year, numbers->month, numbers->day);
    }
    const QDate day(numbers->year, numbers->month, numbers->day);
    if (!day.isValid()) {
        return stored;
    }
    return datetext::writeJalali(day);
}

QString countText(double count) {
    // Below 1e15 a whole double is exact and fits qint64, so the cast loses nothing. Fractions,
    // larger sizes, NaN and infinities take the general form below.
    if (std::isfinite(count) && count == std::floor(count) && std::fabs(count) < 1e15) {
        return QString::number(qint64(count));
    }
    return QString::number(count, 'g', QLocale::FloatingPointShortest);
}

// Five digits is the least width for the id, not a limit: id 123456 on 2025-12-13 gives
// 251213123456.
QString generateSerialNumber(const QDate& day, qint64 productId) {
    return QString::number(day.year() % 100) +
           QStringLiteral("%1%2")
               .arg(day.month(), 2, 10, QLatin1Char('0'))
               .arg(day.day(), 2, 10, QLatin1Char('0')) +
           QStringLiteral("%1").arg(productId, 5, 10, QLatin1Char('0'));
}

// No value means the text is accepted; a value is the message to show. Text that is no whole
// number is refused like one above 100.
std::optional<QString> discountRefusal(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    const std::optional<qint64> value = asciiWholeNumber(trimmed);
    if (!value || *value > 100) {
        return kDiscountRefusal;
    }
    return std::nullopt;
}

QString updateMessageText(const EditForm& form) {
    const QString name = form.name.trimmed();
    // Reads a price with its separators dropped, so "12,500" is sent as 12500. Both an emptied and
    // an unreadable field fall back to the value the sheet opened with.
    const auto money = [](const QString& text, qint64 given) -> qint64 {
        const QString plain = withoutCommas(text).trimmed();
        if (plain.isEmpty()) {
            return given;
        }
        return asciiWholeNumber(plain).value_or(given);
    };
    // The current count stands unless the typed one reads as a finite number: "2.5" replaces it,
    // "abc" does not.
    double count = form.currentCount;
    if (!form.count.trimmed().isEmpty()) {
        bool ok = false;
        const double typed = form.count.trimmed().toDouble(&ok);
        if (ok && std::isfinite(typed)) {
            count = typed;
        }
    }
    const QString serial = form.serial.trimmed();
    // Unlike the prices, an empty or unreadable discount is sent as 0, not as an earlier value.
    const QString off = form.off.trimmed();
    // The entries are listed in the order they must be sent. Without a new picture "image_base64"
    // stays in the message holding a null. The properties are already JSON text, so they go in
    // through rawJson rather than as a string, and an empty text becomes "{}".
    return orderedJsonObject({
        {QStringLiteral("id"), form.id},
        {QStringLiteral("name"), name.isEmpty() ? form.givenName : name},
        {QStringLiteral("salePrice"), money(form.price, form.givenPrice)},
        {QStringLiteral("productionPrice"), money(form.productionPrice, form.givenProductionPrice)},
        {QStringLiteral("count"), count},
        {QStringLiteral("serial"), serial.isEmpty() ? form.givenSerial : serial},
        {QStringLiteral("unit"), form.unit},
        {QStringLiteral("expired"), form.expired},
        {QStringLiteral("changeDate"), form.changeDate},
        {QStringLiteral("category"), form.category},
        {QStringLiteral("off"), off.isEmpty() ? 0 : asciiWholeNumber(off).value_or(0)},
        {QStringLiteral("image_base64"),
         form.imageBase64 ? QVariant(*form.imageBase64) : QVariant::fromValue(nullptr)},
        {QStringLiteral("image_filename"), form.imageFileName},
        {QStringLiteral("type"), QStringLiteral("updateStoreProduct")},
        {QStringLiteral("items"),
         rawJson(form.itemsJson.isEmpty() ? QStringLiteral("{}") : form.itemsJson)},
    });
}

double increasedStock(double current, const QString& amount) {
    if (amount.isEmpty()) {
        return current;
    }
    // Text that does not read adds 0: on a stock of 7, "2.5" gives 9.5 and "abc" leaves 7.
    return current + amountOf(amount);
}

QString increaseMessageText(qint64 productId, const QString& newSalePrice,
                            const QString& newProductionPrice, const QString& amount) {
    // The prices go as text without their separators; the amount is passed on untouched.
    return orderedJsonObject({
        {QStringLiteral("storeProductId"), productId},
        {QStringLiteral("newSalePrice"), withoutCommas(newSalePrice)},
        {QStringLiteral("newProductionPrice"), withoutCommas(newProductionPrice)},
        {QStringLiteral("newCount"), amount},
        {QStringLiteral("changeType"), QStringLiteral("add")},
        {QStringLiteral("expense"), QStringLiteral("0")},
        {QStringLiteral("checkDescription"), QString()},
        {QStringLiteral("checkDate"), QStringLiteral("0")},
        {QStringLiteral("type"), QStringLiteral("editStoreProductCount")},
    });
}

DecreaseStep decreaseStep(double current, const QString& amount, qint64 productionPrice) {
    DecreaseStep step;
    // Set before the checks, so each early return reports the stock unchanged. With 5 in stock,
    // "7" gives aboveStock, 5 remaining and no expense; "2" gives 3 remaining and the expense of
    // two units at the production price.
    step.remaining = current;
    if (amount.isEmpty()) {
        return step;
    }
    const double n = amountOf(amount);
    if (n > current) {
        step.aboveStock = true;
        return step;
    }
    step.remaining = current - n;
    step.expense = money::lineGross(productionPrice, n);
    return step;
}

QString decreaseMessageText(qint64 productId, const QString& amount, bool expense) {
    // A decrease changes no price, so both price keys are sent as 0.
    return orderedJsonObject({
        {QStringLiteral("storeProductId"), productId},
        {QStringLiteral("newSalePrice"), 0},
        {QStringLiteral("newProductionPrice"), 0},
        {QStringLiteral("newCount"), amount},
        {QStringLiteral("changeType"), QStringLiteral("min")},
        {QStringLiteral("expense"), expense ? QStringLiteral("1") : QStringLiteral("0")},
        {QStringLiteral("type"), QStringLiteral("editStoreProductCount")},
    });
}

QString deleteMessageText(qint64 productId) {
    return orderedJsonObject({{QStringLiteral("productId"), productId},
                              {QStringLiteral("type"), QStringLiteral("deleteStoreProduct")}});
}

QString serialMessageText(qint64 productId, const QString& serial) {
    return orderedJsonObject({{QStringLiteral("productId"), productId},
                              {QStringLiteral("serial"), serial},
                              {QStringLiteral("type"), QStringLiteral("updateProductSerial")}});
}

bool isAboutProduct(const QVariantMap& payload, const QString& key, qint64 productId) {
    const QVariant value = payload.value(key);
    if (!value.isValid() || value.isNull()) {
        return false;
    }
    bool ok = false;
    // Going through text lets an id sent as 42, "42" or "42.0" match product 42; a text that is no
    // number matches none.
    const double id = value.toString().trimmed().toDouble(&ok);
    return ok && id == double(productId);
}

}  // namespace productedit
