#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include "db/sales_by_date.h"

// One day of the sales trend chart.
struct SalesTimelinePoint {
    QString label;
    double amount = 0;
};

// The trend of one range: a point per calendar day (both ends included) and its figures.
struct SalesTrend {
    QList<SalesTimelinePoint> points;
    double totalSales = 0;
    qint64 invoiceCount = 0;
    double averageDailySales = 0;
    double bestDaySales = 0;
    QString bestDayLabel;  // Jalali day and month name
    // Against the days just before the range, as many as the range has.
    double changePercent = 0;
};

namespace salestrend {

// The first day of a fixed range key ("7_days" .. "1_year") ending `today`; `today` itself for
// an unknown key.
QDate firstDayOf(const QString& rangeKey, const QDate& today);

// The sums per date text folded into the days from `first` to `last`. Dates are read as the
// sales statistics read them (Jalali years 1350..1500, Gregorian otherwise).
SalesTrend compute(const QList<DateTextSales>& rows, const QDate& first, const QDate& last);

// A day's axis label for a range of `dayCount` days: "ش 5" up to 7 days, "5 فروردین" up to 31,
// "1/5" beyond.
QString dayLabel(const QDate& day, int dayCount);

// A value axis label: "2.5 M" from a million, "2 K" (cut) from a thousand, else the whole number.
QString axisLabel(double value);

}  // namespace salestrend
