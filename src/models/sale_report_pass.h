#pragma once

#include "models/sale_report_figures.h"

#include <QDateTime>
#include <QList>
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

#include <tuple>

// One pass of the sales report over the stored invoices and expenses: which rows pass the
// filters (kept as keys, the records themselves are paged from the database), their totals, the
// recent 31-day window and the chart points. Built on a worker; nothing here touches a widget.
namespace salereport {

// What the report is asked for. Range bounds are Gregorian days written "2024/5/6"; both empty
// means no range.
struct Query {
    QString startDate;
    QString endDate;
    QString device = QStringLiteral("all");
    QString customerQuery;                               // trimmed; empty means no customer filter
    QString chartInvoiceFilter = QStringLiteral("all");  // "all", "withDiscount", "withCustomer"
    bool withDeviceOptions = false;  // also list the device codes (the full load)

    bool hasRange() const { return !startDate.isEmpty() && !endDate.isEmpty(); }
    bool hasActiveFilters() const {
        return hasRange() || device != QLatin1String("all") || !customerQuery.isEmpty();
    }
};

// A filtered row: an invoice or an expense by id, and its moment for the newest-first order.
struct RowKey {
    qint64 id = 0;
    bool expense = false;
    qint64 when = 0;  // msecs since the epoch of "dateTime"
};

struct Totals {
    int invoiceCount = 0;
    int expenseCount = 0;
    qint64 totalSales = 0;
    qint64 totalProductionCost = 0;
    qint64 totalProductDiscounts = 0;
    qint64 totalInvoiceDiscounts = 0;
    qint64 totalExpenses = 0;
    qint64 recentSales = 0;
    qint64 recentProductionCost = 0;
    qint64 recentInvoiceCount = 0;
    qint64 recentExpenses = 0;

    qint64 netProfit() const { return totalSales - totalProductionCost - totalExpenses; }
    qint64 recentNetProfit() const { return recentSales - recentProductionCost - recentExpenses; }
};

// One point of the chart: one Jalali day.
struct ChartPoint {
    JalaliDay day;
    QString label;  // "5/7", or "1403/5/7" when the points span more than one Jalali year
    double sales = 0.0;
    double profit = 0.0;
    double expenses = 0.0;
    double discounts = 0.0;
};

struct Pass {
    QList<RowKey> keys;  // newest first
    Totals totals;
    QList<ChartPoint> chart;
    QStringList deviceOptions;  // "all" first, then the codes as first met
};

// The recent window of `now`: midnight of the day 30 days before to today, both included.
std::pair<QDate, QDate> recentWindow(const QDateTime& now);

// Collects the rows of one pass in any order.
class PassBuilder {
public:
    PassBuilder(const Query& query, const QDateTime& now);

    // An invoice that passed the filters.
    void addFilteredInvoice(qint64 id, const QString& date, const QString& time,
                            const QString& phone, qint64 off, qint64 clubOff,
                            const InvoiceFigures& figures);
    // An expense that passed the filters.
    void addFilteredExpense(qint64 id, const QString& date, double price);
    // Rows of the recent window, whatever the filters.
    void addRecentInvoice(const InvoiceFigures& figures);
    void addRecentExpense(double price);
    void addDevice(const QString& code);

    // Whether a stored date falls in the range of the query (always true without a range).
    bool inRange(const QString& date);
    bool inRecentWindow(const QString& date);

    Pass finish();

private:
    // What a stored date text reads as; dates repeat hundreds of times, so each is read once.
    struct DayOf {
        QDate day;        // parseDate
        qint64 midnight;  // parseDateTime of the date alone, msecs; -1 when it reads as "now"
        JalaliDay jalali;
    };
    const DayOf& _dayOf(const QString& date);
    qint64 _momentOf(const QString& date, const QString& time);
    void _addToChart(const QString& date, double sales, double profit, double expenses,
                     double discounts);

    Query _query;
    QDateTime _now;
    QDate _today;
    QDate _rangeStart;
    QDate _rangeEnd;
    QDate _recentStart;
    QDate _recentEnd;
    Pass _pass;
    QMap<std::tuple<int, int, int>, ChartPoint> _points;
    QHash<QString, DayOf> _days;
};

}  // namespace salereport
