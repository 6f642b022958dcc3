#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include "util/money.h"

class StoreMainInvoice;

// The money figures and date readings of the sales report, worked out from a stored invoice or
// expense. Pure functions: the report's worker pass, its rows, chart and PDF all use them.
namespace salereport {

// What an invoice contributes to the report, in whole toman.
struct InvoiceFigures {
    money::Toman netPrice = 0;          // items total less the invoice and club discounts
    money::Toman productionCost = 0;    // production price times count over the lines
    money::Toman productDiscounts = 0;  // what the line discounts took off
    money::Toman invoiceDiscounts = 0;  // off + clubOff
    money::Toman totalDiscounts = 0;    // invoiceDiscounts + productDiscounts
    money::Toman profit = 0;            // netPrice - productionCost
};

// The figures of an invoice from its stored lines. Lines that are not valid JSON, JSON that is
// not a list, or a line that is not an object give `finalPrice` (made whole) as the items total
// (cost and discounts keep what the lines before the fault added).
InvoiceFigures invoiceFigures(const QString& allOrders, double finalPrice, qint64 off,
                              qint64 clubOff);
// The amount a row shows: the items total of the record as it is now, less both discounts.
money::Toman invoiceNetPrice(const StoreMainInvoice& invoice);

// An expense's price text as a real; 0 when it spells no number.
double expensePrice(const QString& price);

// The day of a stored date text ("2024-5-6", also with a time after "T" or a blank); year,
// month or day that is no number becomes the current year, 1 and 1; out-of-range months and
// days carry over. Any other shape gives `today`.
QDate parseDate(const QString& text, const QDate& today);
// The same for a range bound written with "/" ("2024/5/6").
QDate parseCustomDate(const QString& text, const QDate& today);
// The moment of a sale: the day of `date` (three "-" parts, else `now`) plus the hours and
// minutes of `time` when it holds ":".
QDateTime parseDateTime(const QString& date, const QString& time, const QDateTime& now);

// A Jalali day as three numbers.
struct JalaliDay {
    int year = 0;
    int month = 0;
    int day = 0;
};
// The Jalali day of a stored Gregorian date text (read as parseDate); today's when unreadable.
JalaliDay jalaliOf(const QString& text, const QDate& today);
// "1403-1-5": the row and PDF form of a stored date.
QString jalaliDashText(const QString& text, const QDate& today);

// Rounds half away from zero (1500.5 -> 1501, -0.5 -> -1).
qint64 roundAway(double value);

}  // namespace salereport
