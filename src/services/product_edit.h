#pragma once

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariantMap>

#include <optional>

// What the edit-product sheet and its stock, serial and delete sheets decide apart from their
// widgets: the shown expiry and count, the generated serial, the discount check, the messages
// they send, the stock arithmetic, and whether a bus event is about the sheet's own product.
namespace productedit {

// ---- What the sheet shows ----

// The stored expiry as the sheet shows and sends it: three numbers read as a Gregorian date
// become its Jalali "YYYY/MM/DD" (2025-03-21 -> 1404/01/01); a year from 1350 to 1500 is
// already Jalali and is only padded; anything else stays as stored.
QString expiryShown(const QString& stored);
// A count as the sheets show it: 12 for 12.0, 2.5 for 2.5 (the shortest text that reads back).
QString countText(double count);
// The serial the generator offers on `day`: the year modulo 100, month and day as two digits,
// then the product id padded with "0" to five digits (2025-12-13, 42 -> 25121300042).
QString generateSerialNumber(const QDate& day, qint64 productId);

// ---- Checks ----

// The discount must be a whole number from 0 to 100 (empty means 0); the refusal otherwise.
std::optional<QString> discountRefusal(const QString& text);
inline const QString kDiscountRefusal =
    QStringLiteral("درصد تخفیف باید عددی صحیح بین ۰ تا ۱۰۰ باشد");

// ---- The edit message ----

struct EditForm {
    qint64 id = 0;
    // Given: the values the sheet opened with; an emptied field sends these.
    QString givenName;
    qint64 givenPrice = 0;
    qint64 givenProductionPrice = 0;
    QString givenSerial;
    double currentCount = 0;
    // Typed.
    QString name;
    QString price;            // with ","
    QString productionPrice;  // with ","
    QString count;
    QString serial;
    QString unit;
    QString expired;     // the start-up value, or the picked day in Gregorian "YYYY/MM/DD"
    QString changeDate;  // "1" after a pick, else ""
    QString category;
    QString off;
    std::optional<QString> imageBase64;        // none: no new picture, or the file was no picture
    QString imageFileName;                     // "" when no file was picked
    QString itemsJson = QStringLiteral("{}");  // the properties as a JSON object text
};
// The "updateStoreProduct" JSON text, keys in the order the server reads them.
QString updateMessageText(const EditForm& form);

// ---- Stock ----

// The stock after adding the typed units (the current stock when the text is empty).
double increasedStock(double current, const QString& amount);
// "editStoreProductCount" with "changeType" "add"; "newCount" is the amount as typed.
QString increaseMessageText(qint64 productId, const QString& newSalePrice,
                            const QString& newProductionPrice, const QString& amount);

struct DecreaseStep {
    double remaining = 0;
    qint64 expense = 0;  // toman
    bool aboveStock = false;
};
// The remaining stock and the expense line for the typed amount (0 when it does not read).
DecreaseStep decreaseStep(double current, const QString& amount, qint64 productionPrice);
// "editStoreProductCount" with "changeType" "min"; "expense" "1" or "0".
QString decreaseMessageText(qint64 productId, const QString& amount, bool expense);

QString deleteMessageText(qint64 productId);
QString serialMessageText(qint64 productId, const QString& serial);

// ---- Answers ----

// Whether an answer event's payload names the product under `key`; a payload that names no
// product (an older sender) is not taken as this product's answer.
bool isAboutProduct(const QVariantMap& payload, const QString& key, qint64 productId);

}  // namespace productedit
