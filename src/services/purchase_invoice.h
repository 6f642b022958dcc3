#pragma once

#include "models/product_check_model.h"
#include "models/store_check.h"
#include "models/store_products.h"
#include "models/store_provider.h"

#include <QDate>
#include <QtCore/qnamespace.h>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// The logic of the purchase screens (entry, detail, edit) that needs no window: the barcode
// reader's key buffer, quantities and totals, the checks before a send, the messages sent, the
// lines read back from a stored purchase and which answers belong to which purchase.
namespace purchase {

// ---- Serial updater ----
const QStringList& serialStoreTypes();
bool showsSerialUpdater(const QString& storeType);
// A serial as a whole number (blanks around it ignored); 0 when it is not one.
qint64 serialNumber(const QString& kID);

// ---- Barcode reader ----
// The label of a key as the key buffer collects it: "7", "A", "Enter", "Numpad Enter",
// "Backspace", "Shift Left", ...; empty for a key that has none.
QString keyLabel(int qtKey, Qt::KeyboardModifiers modifiers, const QString& text);

// Collects key labels until "Enter"; then hands back the code (the labels joined, every
// "Backspace" removed) and starts again.
class BarcodeKeyBuffer {
public:
    std::optional<QString> feed(const QString& label);
    const QString& text() const { return _buffer; }

private:
    QString _buffer;
};

// ---- Quantities ----
// The quantity box's text as a count: Persian and Arabic-Indic digits read as ASCII ones;
// nothing when it does not read as a number or is beyond the largest quantity.
std::optional<double> readQuantity(const QString& text);
// Whether the text reads as a number that is beyond the largest quantity.
bool isBeyondQuantityBound(const QString& text);
// A count as the boxes and chips show it: whole without decimals, else two decimals.
QString quantityText(double count);
// Minus on the stepper: "کیلو" goes down by 1 while above 1, by 0.1 down to 0.1, never to 0
// or below; any other unit goes down by 1 only from 2 up.
double minusStep(double count, const QString& unit);

// ---- A line's count: the one door of every entry ----
// A person's entry of a purchase line's count by any path (plus, minus, the product picked or
// scanned again, typing a figure that reads) is their next entry: it ends the hold a refused
// entry left on the count (`countHold`), as the counter's lines end theirs, and sets the
// count. The form gives the rebuilt or refreshed field the line's hold (NumberEntry::holdAs).
void enterCount(ProductCheckModel& line, double count);
// One more.
void plus(ProductCheckModel& line);
// One less by `minusStep` (the entry's stepper), or by one while two or more (`wholeSteps`:
// the raw-material stepper never goes below 1).
void minus(ProductCheckModel& line, bool wholeSteps = false);

struct Totals {
    qint64 sale = 0;
    qint64 cost = 0;
    qint64 profit = 0;
    double quantity = 0.0;
};
Totals totals(const QList<ProductCheckModel>& lines);

// A new entry line for a product, at the given count.
ProductCheckModel lineFromProduct(const StoreProducts& product, double count);

// ---- Product look-ups (the held list first, then the database) ----
// The first product whose kID is exactly the code.
std::optional<StoreProducts> findByKid(const QList<StoreProducts>& held, const QString& code);
// Products whose name or kID contains the text as typed; from the held list, and when it has
// none, a page of the database's name search.
QList<StoreProducts> candidates(const QList<StoreProducts>& held, const QString& text,
                                int limit = 50);
// The candidates that match the text whatever its letter case.
QList<StoreProducts> suggestions(const QList<StoreProducts>& candidates, const QString& text);

// ---- Suppliers ----
// The suppliers whose name contains the text, letter case ignored, in the list's order.
QList<StoreProvider> providersMatching(const QList<StoreProvider>& providers, const QString& text);
// The supplier id to send: the chosen one while the field is empty or shows its name, else the
// supplier with exactly the typed name; nothing when no supplier has that name.
std::optional<qint64> resolveProviderId(const QString& typed, qint64 chosenId,
                                        const QList<StoreProvider>& providers);

// ---- Dates ----
// "2024/5/1": Gregorian, no leading zeros.
QString gregorianDueText(const QDate& date);
// A Jalali "Y/M/D" text as Gregorian "Y/M/D" (no leading zeros); an empty text stays empty, a
// text not of three parts goes unchanged; nothing when the three parts are no Jalali day.
std::optional<QString> jalaliToGregorianText(const QString& jalali);
// A stored due date (ISO, or Y/M/D with "/" or "-") as a date; invalid when unreadable.
QDate readDueDate(const QString& text);
// The Jalali text Y/MM/DD of a date, empty for an invalid one.
QString jalaliPadded(const QDate& date);

// ---- The entry's send ----
struct EntryForm {
    QString factorCode;
    bool hasCheck = false;
    QString checkSerial;
    QString checkPrice;  // as shown, with ","
    QString checkDescription;
    QString dueDisplay;    // Jalali, as shown
    QString dueGregorian;  // "2024/5/1" or empty
    QString providerText;
    bool updateSerial = false;  // shown and ticked
};

struct Refusal {
    QString text;
    int seconds = 3;
};

// The checks before a purchase is sent, in their order; the first that fails, or nothing.
// `providerId` gets the id to send.
std::optional<Refusal> checkEntry(const EntryForm& form, const QList<ProductCheckModel>& lines,
                                  qint64 chosenProviderId, const QList<StoreProvider>& providers,
                                  bool online, qint64* providerId);
QString addFactorCheckMessage(const EntryForm& form, const QList<ProductCheckModel>& lines,
                              qint64 providerId);

// ---- The edit's send ----
struct EditForm {
    qint64 checkId = 0;
    qint64 isPassed = 0;
    QString factorCode;
    bool hasCheck = false;
    QString checkSerial;
    QString checkPrice;
    QString checkDescription;
    QString dueJalali;  // the internal due date, Jalali Y/M/D
    QString providerText;
};
std::optional<Refusal> checkEdit(const EditForm& form, const QList<ProductCheckModel>& lines,
                                 qint64 chosenProviderId, const QList<StoreProvider>& providers,
                                 bool online, qint64* providerId);
// Nothing when the due date does not convert.
std::optional<QString> editFactorCheckMessage(const EditForm& form,
                                              const QList<ProductCheckModel>& lines,
                                              qint64 providerId);
QString hasCheckText(const EditForm& form);

// ---- Reading a stored purchase ----
struct StoredLines {
    QList<ProductCheckModel> lines;
    double totalCount = 0.0;
    qint64 totalAmount = 0;
    bool allProductsExist = true;
    bool readable = true;  // false: the stored log could not be read at all
};
// The detail's reading (buy price falls back to "price", sale price to "basePrice", the line
// total rounded).
StoredLines detailLines(const QString& allLogs);
// The edit's reading (no fall-back keys, the line total truncated, stock from the product).
StoredLines editLines(const QString& allLogs);

// Whole days from the stored time to now, truncated; nothing when it cannot be read.
std::optional<qint64> ageInDays(const QString& addedDate, const QDateTime& now);
inline constexpr qint64 kEditableDays = 7;

// The record as the detail shows it and hands to the edit: dates as Jalali texts.
StoreCheck displayCopy(const StoreCheck& stored);

// A count label of the detail: 3 for 3.0, else one decimal.
QString countLabel(double count);
// "12,500 تومان".
QString money(qint64 amount);
// The status text of a payment state.
QString statusText(qint64 isPassed);

// ---- Matching answers to the purchase they are about ----
// An event that names this purchase ("checkId").
bool namesCheck(const QVariantMap& data, qint64 checkId);
// An "addCheckApprove" of the purchase this entry sent: same invoice number, supplier and lines.
bool isOwnNewPurchase(const QVariantMap& data, const QString& factorCode, qint64 providerId,
                      const QList<ProductCheckModel>& lines);

}  // namespace purchase
