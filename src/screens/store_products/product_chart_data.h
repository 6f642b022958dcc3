#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

#include "db/product_store.h"

// The product chart's numbers, worked out without a widget: the trade lines with their Jalali
// dates, the range filter, the day points and the texts of amounts and counts.
namespace product_chart {

// One sold or bought line of the product.
struct Entry {
    QDate date;      // the Gregorian day of the invoice or purchase
    QString jalali;  // that day in the Jalali calendar, "1403/01/05"
    double count = 0.0;
    double price = 0.0;
    double total = 0.0;
};

// One day of the chart: the label is its month and day, the key its whole date.
struct NewChartData {
    QString key;    // "1403/01/05"
    QString label;  // "01/05"
    double sales = 0.0;
    double costs = 0.0;
};

struct Entries {
    QList<Entry> sales;
    QList<Entry> purchases;
    int skipped = 0;  // lines of records whose date or lines could not be read
};

// The stored Gregorian date: split at "/" when it has one, else at "-"; year, month and day
// (whatever follows the day, such as a time, is ignored). Invalid when it does not read.
QDate parseStoredDate(const QString& text);
// "1403/01/05": the Jalali day, zero-padded.
QString formatJalali(const QDate& date);

// The trade as chart entries; a line whose date does not read is skipped (and counted).
Entries entriesOf(const ProductStore::ProductTrade& trade);

// Entries from `from` to `to` (Gregorian days, both included; either may be absent).
QList<Entry> inRange(const QList<Entry>& entries, const std::optional<QDate>& from,
                     const std::optional<QDate>& to);

// One point per day with a sale or a purchase, in date order (the same day of two years are two
// points).
QList<NewChartData> points(const QList<Entry>& sales, const QList<Entry>& purchases);

// ceil(largest amount / 5), at least 1.
double yAxisInterval(const QList<NewChartData>& points);
// Every how many points a day label is shown: ceil(n / 8), at least 1.
int labelInterval(int pointCount);

// "1,234,567 تومان" (rounded, halves away from zero).
QString money(double value);
// A whole value grouped in threes; any other rounded to one decimal ("1,234.5").
QString countLabel(double value);

}  // namespace product_chart
