#pragma once

#include <QDate>
#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

#include "services/analytics_service.h"
#include "util/money.h"

class Clock;
class DB;

// Amounts below are whole toman; ratios and percents are reals.
struct ExpenseCategoryItem {
    QString name;
    money::Toman amount = 0;
    double percentage = 0;
    qint64 count = 0;
};

struct DailyProfitPoint {
    QString label;  // Jalali month and day, "2/7"
    money::Toman revenue = 0;
    money::Toman costOfGoods = 0;
    money::Toman expenses = 0;
    money::Toman grossProfit = 0;
    money::Toman netProfit = 0;
};

struct CategoryProfitItem {
    QString category;
    money::Toman revenue = 0;
    money::Toman costOfGoods = 0;
    money::Toman profit = 0;
    double margin = 0;
    qint64 unitsSold = 0;
};

// The profit-and-loss statement of a period or of a range of days; amounts in whole toman, each
// expense and salary made whole as it is counted, so the lines shown add up.
struct ProfitLossStatement {
    QString dateRangeText;
    money::Toman grossSales = 0;
    money::Toman totalDiscounts = 0;
    money::Toman netRevenue = 0;
    qint64 invoiceCount = 0;
    money::Toman costOfGoodsSold = 0;
    double costOfGoodsRatio = 0;
    money::Toman grossProfit = 0;
    double grossMargin = 0;
    money::Toman generalExpenses = 0;
    money::Toman salaryExpenses = 0;
    money::Toman totalExpenses = 0;
    double expenseRatio = 0;
    money::Toman netProfit = 0;
    double netMargin = 0;
    bool isProfitable = true;
    money::Toman averageProfitPerInvoice = 0;
    money::Toman breakEvenRevenue = 0;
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

    // With both range days the range decides (both days whole); otherwise the period. Read on
    // the dashboards' own thread; a superseded ticket stops the read at its next row.
    QFuture<ReadResult<ProfitLossStatement>> getProfitLossStatement(
        AnalyticsPeriod period, std::optional<QDate> rangeStart = {},
        std::optional<QDate> rangeEnd = {}, ReadTicketPtr ticket = {});

    // Whether the statement may wait for the store's book (the whole period, or a range of days
    // added up from the book's days): it then reads on the book's thread
    // (dashboardreads::Lane::Book), never holding another period's read.
    static bool readsTheBook(AnalyticsPeriod period, std::optional<QDate> rangeStart,
                             std::optional<QDate> rangeEnd);

    // A sale line is credited to its product's category (the product found by the line's
    // "productId"), else to the category the line carries, else to the general one: counter and
    // table sales keep no category on their lines.
    static ProfitLossStatement statementOn(QSqlDatabase db, AnalyticsPeriod period,
                                           std::optional<QDate> rangeStart,
                                           std::optional<QDate> rangeEnd, const QDateTime& now,
                                           const ReadTicket* ticket = nullptr);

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
