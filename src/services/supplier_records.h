#pragma once

#include "models/product_check_model.h"
#include "models/store_check.h"
#include "models/store_init_product.h"
#include "models/store_provider.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <optional>

// The logic of the supplier screens (list, chart, detail, rename, raw-material purchase) that
// needs no window: search and order, the chart's day points, the record display copies and
// totals, the messages sent and which answers belong to which request.
namespace suppliers {

// ---- The supplier list ----
// Display order: the rows as read, reversed (the highest id first).
QList<StoreProvider> displayOrder(QList<StoreProvider> rows);
// Name contains the text whatever its letter case, or the id in decimal contains it as typed;
// the empty text keeps every supplier. The list's order is kept.
QList<StoreProvider> filterProviders(const QList<StoreProvider>& all, const QString& text);

// ---- Chart points ----
struct NewChartData {
    QString label;  // Jalali "MM/DD"
    double sale = 0.0;
    double cost = 0.0;
    QDate day;  // the Gregorian day: points are ordered by it, so a new year follows the old
};

// A stored registration time: split at "/" (else "-"), month and day padded to two digits,
// read as a local ISO date-time (a date alone is its midnight). Invalid when it does not read.
QDateTime readAddedMoment(const QString& addedDate);
// "09/22": the Jalali month and day of a day.
QString monthDayLabel(const QDate& day);
// The cost of a purchase's lines as the list chart counts it: count × "productionPrice" for
// "main", count × "price" for "init", nothing for another kind.
double chartCost(const StoreCheck& record);

// The list's points: every record registered since now − 60 days (the future included), summed
// per day. A record whose date or lines cannot be read is left out (counted in *skipped).
QList<NewChartData> listChartPoints(const QList<StoreCheck>& records, const QDateTime& now,
                                    int* skipped = nullptr);
// The detail's points: records later than local midnight two calendar months before today,
// cost by the record's line sum.
QList<NewChartData> detailChartPoints(const QList<StoreCheck>& records, const QDateTime& now);
// Every how many categories an axis label is drawn: max(1, ⌈n / perLabel⌉).
int labelStep(int pointCount, int perLabel = 8);
// "مجموع بدهی: 1,234,567 تومان" (the value truncated).
QString tooltipText(const QString& seriesName, double value);

// ---- The supplier detail ----
// The line sum of a stored log: count × ("productionPrice", else "price"), summed.
double logTotal(const QString& allLogs);
// "1403-2-8" (year first) and "8-2-1403" (day first); empty for an invalid date.
QString jalaliYearFirst(const QDate& date);
QString jalaliDayFirst(const QDate& date);
// The registration day of a stored addedDate ("/" read as "-", ISO date or date-time, or the
// tolerant Y/M/D form); invalid when it does not read.
QDate readAddedDay(const QString& addedDate);
// The display copy of the detail list: dates as Jalali texts, the due date only for a record in
// state 1 or 11, finalPrice the line sum.
StoreCheck detailDisplayCopy(const StoreCheck& stored);

struct Totals {
    double purchase = 0.0;
    double cheques = 0.0;
};
// Over every record given: the line sums, and the price of each record with a cheque or debt.
Totals totalsOf(const QList<StoreCheck>& records);

// Description or code contains the text whatever its case, or the id contains it as typed.
QList<StoreCheck> searchRecords(const QList<StoreCheck>& full, const QString& text);
// Records whose Jalali registration day (the display copy's addedDate) lies from..to (Gregorian
// days, both included); a record without a readable day is left out.
QList<StoreCheck> recordsBetween(const QList<StoreCheck>& full, const QDate& from, const QDate& to);

// The result map of a record sheet applied to both lists: "pay" marks the record paid, "delete"
// removes it. False (nothing changed) for any other value.
bool applyRecordResult(QList<StoreCheck>& full, QList<StoreCheck>& shown, const QVariant& result);

// With unit: rounded half away from zero, grouped, " تومان"; plain: truncated, grouped.
QString amountWithUnit(double value);
QString amountPlain(double value);
// The first `length` characters and "..." when the text is longer.
QString cutText(const QString& text, int length);

struct StatusChip {
    QString text;
    quint32 colour = 0;
};
StatusChip statusChip(qint64 isPassed);

// One supplier's records as the detail shows them, worked out on a worker thread.
struct DetailData {
    bool ok = true;
    QString error;
    QList<StoreCheck> full;  // display copies, storage order
    Totals totals;           // over every record
    QList<NewChartData> chart;
};
DetailData detailData(const QList<StoreCheck>& stored, const QDateTime& now);

// ---- The raw-material purchase ----
StoreCheck initDisplayCopy(const StoreCheck& stored);
struct InitLines {
    QList<ProductCheckModel> lines;
    double totalCount = 0.0;
    qint64 totalAmount = 0;
    bool ok = true;  // false: the log or an entry could not be read (the lines before it stay)
    QString error;
};
using InitProductLookup = std::function<std::optional<StoreInitProduct>(qint64)>;
// The log read strictly: a JSON list whose entries have a whole "productId", a whole "price"
// (else "salePrice") and a numeric "count"; a raw material that no longer exists is skipped.
InitLines initLines(const QString& allLogs, const InitProductLookup& lookup);
// 3 for 3.0, else the shortest decimal form (2.5).
QString countText(double count);

// ---- Messages and answers ----
QString addProviderMessage(const QString& name);
QString updateProviderNameMessage(qint64 providerId, const QString& newName);
QString deleteInitCheckMessage(qint64 checkId);
// A name that is empty once blanks are trimmed is refused.
bool isBlankName(const QString& name);
// The longest supplier name the forms take: a longer paste is cut there, so a stray paste never
// becomes a name that fills the list.
inline constexpr int kNameMaxLength = 100;
// "approveAddStoreProvider" of the supplier this form sent: the same name.
bool isOwnNewProvider(const QVariantMap& data, const QString& sentName);
// "finalUpdateProviderName" for this supplier.
bool namesProvider(const QVariantMap& data, qint64 providerId);

}  // namespace suppliers
