#pragma once

#include "screens/store_products/form_creator.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <optional>

struct HttpAnswer;

// What the add-product form decides, apart from its widgets: the input rules of its fields, the
// discounted-price preview, the checks before sending, the "addStoreProduct" message, and how the
// category and catalogue answers of the server are read.
namespace addproduct {

// ---- Input rules ----

// Only the digits, in ASCII (Persian and Arabic-Indic digits are written as ASCII digits).
QString asciiDigitsOnly(const QString& text);
// The discount, its Persian and Arabic-Indic digits written as ASCII: the whole text must read as
// digits, an optional point and at most two decimals; anything else empties the field.
QString filterDiscount(const QString& text);
// A money field after an edit: its ASCII digits grouped in threes with "," ("" stays ""); a
// number too long for 64 bits keeps the previous text.
QString filterMoney(const QString& edited, const QString& previous);

// ---- Preview of the price after the discount ----

// P − P × D / 100, truncated toward zero. P is the price text without "," read as a whole
// number, D the discount read as a whole number ("12.5" counts as 0); either is 0 when unreadable.
qint64 discountedPrice(const QString& priceText, const QString& discountText);
// The preview after an edit of the price (none: unchanged) or of the discount.
std::optional<qint64> previewAfterPriceEdit(const QString& priceText, const QString& discountText);
qint64 previewAfterDiscountEdit(const QString& priceText, const QString& discountText);
// "قیمت نهایی با تخفیف: 1,699 تومان"
QString previewText(qint64 finalPrice);

// ---- Checks before sending ----

struct Form {
    QString name;
    QString price;            // as typed, with ","
    QString productionPrice;  // as typed, with ","
    QString count;
    QString unit;
    QString expired;  // Gregorian "YYYY/MM/DD" or ""
    QString serial;
    QString category;
    QString off;
    bool hasMainImage = false;
    QString mainImageAddress;
    QString imageBase64;
    QString imageFileName;
    FormEntries items;
};

struct Refusal {
    QString message;
    int seconds = 3;
};

inline const QString kLinkDownMessage = QStringLiteral("ارتباط با سرور برقرار نیست.");

// The first check the form fails, in order: name, price, stock, unit, cost price, discount,
// serial (asked through `serialTaken`, only for a non-empty serial), link.
std::optional<Refusal> firstRefusal(const Form& form,
                                    const std::function<bool(const QString&)>& serialTaken,
                                    bool online);

// ---- The message ----

// The main-picture address as sent: every occurrence of the server's plain-http media prefix
// removed.
QString mainImageUrlFor(const QString& address, const QString& siteApi);
// The "addStoreProduct" message's JSON text, its keys in the order the server reads them.
QString messageText(const Form& form, const QString& deviceId, const QString& siteApi);

// ---- The server's answers ----

enum class AnswerKind {
    Accepted,    // "check" true and no "logout" (the HTTP client signs out on a "logout" answer)
    Refused,     // any other answer that carries a text "message"
    Unreadable,  // no answer, not JSON, or a value of the wrong kind
};
struct ReadAnswer {
    AnswerKind kind = AnswerKind::Unreadable;
    QString message;  // Refused: the server's "message"
    QJsonArray list;  // Accepted: the list asked for
};
// Reads an answer whose list sits under `listKey` ("allCategories", "products").
ReadAnswer readAnswer(const HttpAnswer& answer, const QString& listKey);

// A product of the central catalogue, read tolerantly (texts as texts, prices as whole numbers
// or texts of whole numbers).
struct CatalogueProduct {
    QString name;
    QString serial;
    QString category;
    QString unit;
    QString image;  // a path on the server, "" when none
    qint64 salePrice = 0;
    qint64 productionPrice = 0;
    QString salePriceText;        // grouped in threes
    QString productionPriceText;  // grouped in threes
};
CatalogueProduct readCatalogueProduct(const QJsonObject& product);
// The main picture's address: the base address without its final "/" and the image path.
QString catalogueImageAddress(const QString& imagePath, const QString& siteApi);

// ---- Categories ----

// The suggestions the category box lists for the typed text: with fewer than 2 characters the
// previous filtered list stays; from 2 on, every cached category containing the text (letter case
// ignored), in cache order.
QStringList filterCategories(const QVariantList& cache, const QString& typed,
                             const QStringList& previous);
// What the box shows: the filtered list, unless it and the text are both empty (then every one).
QStringList shownCategories(const QVariantList& cache, const QString& typed,
                            const QStringList& filtered);

}  // namespace addproduct
