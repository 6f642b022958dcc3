/*
 * Turns typed text into checked values, a price preview and the outgoing JSON, and turns server
 * answers back into typed results. The functions keep no form state between calls: whatever they
 * need, such as the previous text or the previous category list, is passed in. The filters produce
 * the text that the preview functions later parse, so the "," that filterMoney adds has to be
 * taken out again before reading. firstRefusal must run before messageText, which formats without
 * checking. For answers, readAnswer settles whether there is a list at all, and
 * readCatalogueProduct then reads one product of it.
 */
#include "screens/store_products/add_new_store_product_rules.h"

#include "components/thousands_separator_input_formatter.h"
#include "services/http_client.h"
#include "util/money.h"
#include "util/money_text.h"
#include "util/ordered_json.h"
#include "util/digits.h"
#include "util/number_entry_rule.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace addproduct {

namespace {

// A text read as a whole number the way the form reads its fields: plain ASCII digits with an
// optional sign, nothing else.
std::optional<qint64> wholeNumber(const QString& text) {
    // Stricter than toLongLong alone, which ignores blanks around the digits. "12.5", "1,200" and
    // an empty text fail here, so callers must remove commas first.
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    if (!whole.match(text).hasMatch()) {
        return std::nullopt;
    }
    // The pattern sets no length limit, so ok catches numbers beyond 64 bits: 9223372036854775808
    // gives no value instead of a wrong one.
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

QString withoutCommas(const QString& text) {
    return QString(text).remove(u',');
}

// A catalogue price: a whole JSON number, or a text holding one; 0 otherwise.
qint64 catalogueWhole(const QJsonValue& value) {
    if (value.isDouble()) {
        const double d = value.toDouble();
        // Below 9.0e15 a double holds every whole number exactly, so the cast neither rounds nor
        // overflows. 1200.0 gives 1200, while 12.5 gives 0 rather than 12.
        return std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15 ? qint64(d) : 0;
    }
    if (value.isString()) {
        // Blanks around the number are tolerated but grouping is not: " 1200 " gives 1200 and
        // "1,200" gives 0.
        return wholeNumber(value.toString().trimmed()).value_or(0);
    }
    return 0;
}

QString jsonText(const QJsonValue& value) {
    if (value.isString()) {
        return value.toString();
    }
    if (value.isNull() || value.isUndefined()) {
        return QString();
    }
    // Lets a serial sent as the JSON number 123 still come out as the text "123".
    return value.toVariant().toString();
}

}  // namespace

QString asciiDigitsOnly(const QString& text) {
    return digitsOnly(text);
}

QString filterDiscount(const QString& text) {
    // Every part is optional, so unfinished input survives while the user types: "", "12." and
    // "12.5" all pass. "12.345" fails as a whole and is not shortened to two decimals.
    static const QRegularExpression pattern(QStringLiteral("^[0-9]*\\.?[0-9]{0,2}$"));
    const QString ascii = asciiDigits(text);
    return pattern.match(ascii).hasMatch() ? ascii : QString();
}

QString filterMoney(const QString& edited, const QString& previous) {
    // Dropping all but the digits also removes a point or a minus sign, so "12.50" becomes "1250"
    // and is then grouped as "1,250".
    const QString digits = asciiDigitsOnly(edited);
    return ThousandsSeparatorInputFormatter::formatEditUpdate({previous, int(previous.size())},
                                                              {digits, int(digits.size())})
        .text;
}

qint64 discountedPrice(const QString& priceText, const QString& discountText) {
    const qint64 price = wholeNumber(withoutCommas(priceText)).value_or(0);
    const qint64 discount = wholeNumber(discountText).value_or(0);
    // What the store will hold for the product: the same money rule the download writes with
    // (999 at 10 % is 900), so the preview never shows a figure that is not stored.
    return money::priceLessTruncatedDiscount(price, double(discount));
}

std::optional<qint64> previewAfterPriceEdit(const QString& priceText, const QString& discountText) {
    // No value is different from 0 here: it tells the caller to leave the preview as it is.
    if (priceText.isEmpty()) {
        return std::nullopt;
    }
    if (!discountText.isEmpty()) {
        return discountedPrice(priceText, discountText);
    }
    return wholeNumber(withoutCommas(priceText)).value_or(0);
}

qint64 previewAfterDiscountEdit(const QString& priceText, const QString& discountText) {
    if (!discountText.isEmpty() && !priceText.isEmpty()) {
        return discountedPrice(priceText, discountText);
    }
    // Unlike the price edit, this always yields a figure: clearing the discount at "1,200" gives
    // 1200, and an empty price gives 0.
    return wholeNumber(withoutCommas(priceText)).value_or(0);
}

QString previewText(qint64 finalPrice) {
    return QStringLiteral("قیمت نهایی با تخفیف: ") + moneytext::groupDigits(finalPrice) +
           QStringLiteral(" تومان");
}

std::optional<Refusal> firstRefusal(const Form& form,
                                    const std::function<bool(const QString&)>& serialTaken,
                                    bool online) {
    // A name of blanks only would make a product without a name.
    if (form.name.trimmed().isEmpty()) {
        return Refusal{QStringLiteral("نام محصول را وارد کنید"), 3};
    }
    // Only emptiness is tested, so a price of "0" is accepted.
    if (form.price.isEmpty()) {
        return Refusal{QStringLiteral("قیمت محصول را وارد کنید"), 3};
    }
    // A lone "-" or "." is no stock; the server could not read it as a number.
    const bool stockHasDigit = std::any_of(form.count.cbegin(), form.count.cend(),
                                           [](QChar c) { return c >= u'0' && c <= u'9'; });
    // Only ASCII digits count, so a stock written in Persian digits is refused unless it was
    // converted beforehand.
    if (form.count.isEmpty() || !stockHasDigit) {
        return Refusal{QStringLiteral("تعداد موجودی محصول را وارد کنید"), 3};
    }
    if (form.unit.isEmpty()) {
        return Refusal{QStringLiteral("واحد فروش محصول را انتخاب کنید"), 3};
    }
    // A product sold by the piece is counted in whole pieces: 51.5 of them is a slip.
    if (form.unit == QStringLiteral("عدد")) {
        const std::optional<double> stock = numberentry::readQuantity(form.count);
        // A count such as 2.0 equals its truncated value and passes; 2.5 is compared with 2 and
        // refused.
        if (stock && *stock != std::trunc(*stock)) {
            return Refusal{
                QStringLiteral(
                    "موجودی کالایی که به «عدد» فروخته می‌شود باید بدون اعشار باشد"),
                3};
        }
    }
    if (form.productionPrice.isEmpty()) {
        return Refusal{QStringLiteral("قیمت تمام شده را وارد کنید"), 3};
    }
    // More than the whole price off would sell below nothing.
    bool discountRead = false;
    const double discount = form.off.trimmed().toDouble(&discountRead);
    // An empty discount does not read as a number and so passes; messageText later writes it as
    // "0". Exactly 100 is allowed, and reading as a double lets 100.5 be caught.
    if (discountRead && discount > 100) {
        return Refusal{
            QStringLiteral(
                "درصد تخفیف نمی‌تواند بیشتر از ۱۰۰ باشد"),
            3};
    }
    // The middle test guards against an empty std::function, which would throw when called. The
    // lookup comes after the field checks, so it runs only for a form that passed them.
    if (!form.serial.isEmpty() && serialTaken && serialTaken(form.serial)) {
        return Refusal{QStringLiteral("محصولی با این شماره سریال قبلا ثبت شده است"), 2};
    }
    // Tested last, so mistakes in the input are reported even while the link is down.
    if (!online) {
        return Refusal{kLinkDownMessage, 4};
    }
    return std::nullopt;
}

QString mainImageUrlFor(const QString& address, const QString& siteApi) {
    QString prefix = siteApi;
    if (prefix.startsWith(QLatin1String("https://"))) {
        prefix = QStringLiteral("http://") + prefix.mid(8);
    }
    // siteApi must end in "/" for this to join up. With a base ending in "host/", an address
    // ending in "host/media/a.jpg" is cut to "a.jpg"; an address without the prefix comes back
    // unchanged.
    prefix += QStringLiteral("media/");
    return QString(address).remove(prefix);
}

QString messageText(const Form& form, const QString& deviceId, const QString& siteApi) {
    const QString off = form.off.trimmed();
    // Every value here is written as text, including the prices and the "true" or "false" of
    // hasMainImage. A price typed as "1,200" goes out as "1200".
    QString head = orderedJsonObject({
        {QStringLiteral("type"), QStringLiteral("addStoreProduct")},
        {QStringLiteral("name"), form.name.trimmed()},
        {QStringLiteral("price"), withoutCommas(form.price).trimmed()},
        {QStringLiteral("productionPrice"), withoutCommas(form.productionPrice).trimmed()},
        {QStringLiteral("count"), form.count.trimmed()},
        {QStringLiteral("unit"), form.unit},
        {QStringLiteral("expired"), form.expired},
        {QStringLiteral("serial"), form.serial.trimmed()},
        {QStringLiteral("category"), form.category.trimmed()},
        {QStringLiteral("off"), off.isEmpty() ? QStringLiteral("0") : off},
        {QStringLiteral("hasMainImage"),
         form.hasMainImage ? QStringLiteral("true") : QStringLiteral("false")},
        {QStringLiteral("mainImageUrl"),
         form.hasMainImage ? mainImageUrlFor(form.mainImageAddress, siteApi) : QString()},
        {QStringLiteral("image_base64"), form.hasMainImage ? QString() : form.imageBase64},
        {QStringLiteral("image_filename"), form.hasMainImage ? QString() : form.imageFileName},
    });
    // "items" is an object whose members keep the rows' order, so it is written as its own text.
    head.chop(1);
    // Three pieces become one object: head has lost its closing brace, mid(1) drops the opening
    // brace of tail, and commas join them around "items". This relies on orderedJsonObject putting
    // the braces at the very first and last positions, and on formEntriesToJsonText giving a
    // complete JSON value even without rows.
    const QString tail = orderedJsonObject({{QStringLiteral("deviceId"), deviceId}});
    return head + QStringLiteral(",\"items\":") + formEntriesToJsonText(form.items) +
           QLatin1Char(',') + tail.mid(1);
}

ReadAnswer readAnswer(const HttpAnswer& answer, const QString& listKey) {
    ReadAnswer read;
    // read still has its default kind, so returning it early reports Unreadable.
    if (!answer.ok) {
        return read;
    }
    const QJsonObject& json = answer.json;
    // Only a JSON true matches; the text "true" or the number 1 does not count as success.
    const bool check = json.value(QStringLiteral("check")) == QJsonValue(true);
    const bool logout = json.value(QStringLiteral("logout")) == QJsonValue(true);
    if (check && !logout) {
        const QJsonValue list = json.value(listKey);
        if (!list.isArray()) {
            return read;  // a success without its list is an answer of the wrong kind
        }
        // Set only after the list proved to be an array, so Accepted guarantees a usable list,
        // though it may be empty.
        read.kind = AnswerKind::Accepted;
        read.list = list.toArray();
        return read;
    }
    // Also reached when "check" is true but "logout" is too, so such an answer with a text message
    // becomes Refused.
    const QJsonValue message = json.value(QStringLiteral("message"));
    if (!message.isString()) {
        return read;
    }
    read.kind = AnswerKind::Refused;
    read.message = message.toString();
    return read;
}

CatalogueProduct readCatalogueProduct(const QJsonObject& product) {
    CatalogueProduct p;
    p.name = jsonText(product.value(QStringLiteral("name")));
    p.serial = jsonText(product.value(QStringLiteral("serial")));
    p.category = jsonText(product.value(QStringLiteral("category")));
    p.unit = jsonText(product.value(QStringLiteral("unit")));
    p.image = jsonText(product.value(QStringLiteral("image")));
    p.salePrice = catalogueWhole(product.value(QStringLiteral("salePrice")));
    p.productionPrice = catalogueWhole(product.value(QStringLiteral("productionPrice")));
    // Grouped from the parsed number, not from the server's text, so 1200 and "1200" both show as
    // "1,200" and the two fields cannot disagree.
    p.salePriceText = moneytext::groupDigits(p.salePrice);
    p.productionPriceText = moneytext::groupDigits(p.productionPrice);
    return p;
}

QString catalogueImageAddress(const QString& imagePath, const QString& siteApi) {
    // Without this, a product with no picture would get the bare base address as its picture.
    if (imagePath.isEmpty()) {
        return QString();
    }
    QString base = siteApi;
    // The image path is expected to bring its own leading "/": "host/" and "/a.jpg" give
    // "host/a.jpg", not a double slash.
    if (base.endsWith(u'/')) {
        base.chop(1);
    }
    return base + imagePath;
}

QStringList filterCategories(const QVariantList& cache, const QString& typed,
                             const QStringList& previous) {
    // Deleting back below two characters does not clear the result. With "Milk" and "Tea" cached,
    // "mi" gives "Milk", and going back to "m" still gives "Milk".
    if (typed.size() < 2) {
        return previous;
    }
    const QString wanted = typed.toLower();
    QStringList filtered;
    for (const QVariant& category : cache) {
        const QString text = category.toString();
        if (text.toLower().contains(wanted)) {
            filtered.append(text);
        }
    }
    return filtered;
}

QStringList shownCategories(const QVariantList& cache, const QString& typed,
                            const QStringList& filtered) {
    // A typed text without a match returns the empty list, so the box shows nothing instead of
    // every category. After the text is cleared, an earlier non-empty result is still shown.
    if (!filtered.isEmpty() || !typed.isEmpty()) {
        return filtered;
    }
    QStringList all;
    for (const QVariant& category : cache) {
        all.append(category.toString());
    }
    return all;
}

}  // namespace addproduct
