#pragma once

#include <QDate>
#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

#include "services/analytics_service.h"

class Clock;
class DB;

struct ExpenseCategoryItem {
    QString name;
    double amount = 0;
    double percentage = 0;
    qint64 count = 0;
};

struct DailyProfitPoint {
    QString label;  // Jalali month and day, "2/7"
    double revenue = 0;
    double costOfGoods = 0;
    double expenses = 0;
    double grossProfit = 0;
    double netProfit = 0;
};

struct CategoryProfitItem {
    QString category;
    double revenue = 0;
    double costOfGoods = 0;
    double profit = 0;
    double margin = 0;
    qint64 unitsSold = 0;
};

// The profit-and-loss statement of a period or of a range of days; amounts in toman.
struct ProfitLossStatement {
    QString dateRangeText;
    double grossSales = 0;
    double totalDiscounts = 0;
    double netRevenue = 0;
    qint64 invoiceCount = 0;
    double costOfGoodsSold = 0;
    double costOfGoodsRatio = 0;
    double grossProfit = 0;
    double grossMargin = 0;
    double generalExpenses = 0;
    double salaryExpenses = 0;
    double totalExpenses = 0;
    double expenseRatio = 0;
    double netProfit = 0;
    double netMargin = 0;
    bool isProfitable = true;
    double averageProfitPerInvoice = 0;
    double breakEvenRevenue = 0;
    double breakEvenProgress = 0;
    QList<ExpenseCategoryItem> expenseBreakdown;
    QList<DailyProfitPoint> dailyTrend;
    QList<CategoryProfitItem> categoryProfitability;

    static ProfitLossStatement empty(AnalyticsPeriod period);
};

// Computes the statement on a worker connection; a failed read (sales, expenses or salaries) is
// logged and reaches the caller as a failed ReadResult, never as a statement short of it. Net
// salaries are kept in rial and enter the statement in toman.
class ProfitLossService {
public:
    // "Now" comes from `clock`, or from the database's clock when none is given.
    explicit ProfitLossService(DB& db, Clock* clock = nullptr);
    static ProfitLossService& instance();

    // With both range days the range decides (both days whole); otherwise the period.
    QFuture<ReadResult<ProfitLossStatement>> getProfitLossStatement(
        AnalyticsPeriod period, std::optional<QDate> rangeStart = {},
        std::optional<QDate> rangeEnd = {});

    static ProfitLossStatement statementOn(QSqlDatabase db, AnalyticsPeriod period,
                                           std::optional<QDate> rangeStart,
                                           std::optional<QDate> rangeEnd, const QDateTime& now);

    static QString _formatDateRangeDisplay(std::optional<QDate> rangeStart,
                                           std::optional<QDate> rangeEnd, AnalyticsPeriod period);

    // The statement as the copyable summary text, thirteen lines each ending in a line break.
    static QString summaryText(const ProfitLossStatement& statement);
    // A whole amount with "," between groups of three ("-1,234" below zero).
    static QString _formatNumber(double value);

private:
    DB& _db;
    Clock* _clock = nullptr;
    QDateTime _now() const;
};
