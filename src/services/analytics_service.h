#pragma once

#include <QDate>
#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

#include "db/read_result.h"
#include "services/dashboard_reads.h"
#include "util/money.h"

class Clock;
class DB;

// The periods the analytics and profit-and-loss pages choose from, in the pages' order.
enum class AnalyticsPeriod { today, yesterday, last7Days, currentMonth, last30Days, allTime };

enum class AlertSeverity { critical, warning, expired };

// Amounts in whole toman, summed without wrapping.
struct StoreAnalyticsSummary {
    money::Toman totalRevenue = 0;  // at list price
    money::Toman totalCost = 0;
    money::Toman grossProfit = 0;
    // Margin and average basket are taken on the sales after every discount (what came in), as
    // the profit-and-loss statement takes them.
    double profitMargin = 0;  // percent
    qint64 invoiceCount = 0;
    money::Toman averageInvoice = 0;
    money::Toman totalDiscounts = 0;
    money::Toman netRevenue = 0;
};

struct TopProductInsight {
    QString name;
    double quantity = 0;
    money::Toman revenue = 0;
    money::Toman profit = 0;
    double profitMargin = 0;
};

struct HourlySalesInsight {
    int hour = 0;
    QString label;     // "09:۰۰"
    double sales = 0;  // each sale at list price, from its lines, as the summary's revenue
    qint64 count = 0;
};

struct InventoryAlertItem {
    qint64 id = 0;
    QString name;
    double count = 0;
    QString unit;
    QString category;
    qint64 price = 0;
    AlertSeverity severity = AlertSeverity::critical;
    QString expiryText;
};

struct InventoryAlertsSummary {
    qint64 criticalCount = 0;
    qint64 warningCount = 0;
    qint64 expiringCount = 0;
    money::Toman stockCostValue = 0;
    money::Toman stockSaleValue = 0;
    money::Toman potentialProfit = 0;
};

// What the analytics page shows of a period, read in one pass over its invoices.
struct AnalyticsFigures {
    StoreAnalyticsSummary summary;
    QList<TopProductInsight> topProducts;  // the first page
    QList<HourlySalesInsight> hours;
    InventoryAlertsSummary alertsSummary;
    QList<InventoryAlertItem> alerts;  // the first page
};

// The store's sales analytics. Each figure is computed on a worker connection; a failed read is
// logged and reaches the caller as a failed ReadResult, never as zero figures. "Now" is read once
// per call from the clock. The computations throw when a statement fails.
class AnalyticsService {
public:
    static constexpr int kTopPageSize = 15;
    static constexpr int kAlertPageSize = 20;

    // "Now" comes from `clock`, or from the database's clock when none is given.
    explicit AnalyticsService(DB& db, Clock* clock = nullptr);
    static AnalyticsService& instance();

    // The invoice reads run on the dashboards' own thread (dashboardreads); one whose ticket is
    // superseded stops at its next invoice and answers a failure nobody shows. The stock alerts
    // alone (the stock sheet's pages) read the products on the shared pool.
    QFuture<ReadResult<AnalyticsFigures>> getFigures(AnalyticsPeriod period,
                                                     ReadTicketPtr ticket = {});
    QFuture<ReadResult<StoreAnalyticsSummary>> getSummary(AnalyticsPeriod period,
                                                          ReadTicketPtr ticket = {});
    QFuture<ReadResult<QList<TopProductInsight>>> getTopSellingProducts(AnalyticsPeriod period,
                                                                        int offset,
                                                                        ReadTicketPtr ticket = {});
    QFuture<ReadResult<QList<HourlySalesInsight>>> getHourlySalesInsights(
        AnalyticsPeriod period, ReadTicketPtr ticket = {});
    QFuture<ReadResult<QList<InventoryAlertItem>>> getInventoryAlertItems(int offset);
    QFuture<ReadResult<InventoryAlertsSummary>> getInventoryAlertsSummary();

    // Whether a period's figures may wait for the store's book of the whole period: they then
    // read on the book's thread (dashboardreads::Lane::Book), never holding another period's.
    static bool readsTheBook(AnalyticsPeriod period) { return period == AnalyticsPeriod::allTime; }

    // The computations themselves, over any connection (the worker's, or a test's); a ticket
    // superseded meanwhile makes them throw ReadSuperseded.
    static StoreAnalyticsSummary summaryOn(QSqlDatabase db, AnalyticsPeriod period,
                                           const QDateTime& now,
                                           const ReadTicket* ticket = nullptr);
    static QList<TopProductInsight> topSellingOn(QSqlDatabase db, AnalyticsPeriod period,
                                                 int offset, const QDateTime& now,
                                                 const ReadTicket* ticket = nullptr);
    static QList<HourlySalesInsight> hourlyOn(QSqlDatabase db, AnalyticsPeriod period,
                                              const QDateTime& now,
                                              const ReadTicket* ticket = nullptr);
    // The three above in one pass, with the stock alerts' summary and first page.
    static AnalyticsFigures figuresOn(QSqlDatabase db, AnalyticsPeriod period, const QDateTime& now,
                                      const ReadTicket* ticket = nullptr);
    static QList<InventoryAlertItem> alertItemsOn(QSqlDatabase db, int offset,
                                                  const QDateTime& now);
    static InventoryAlertsSummary alertsSummaryOn(QSqlDatabase db, const QDateTime& now);

    // Whether a stored day (midnight) lies in the period seen at `now`: today and yesterday by
    // Jalali day, the current month by Jalali month, the last 7 and 30 days by whole days from
    // the day to now (truncated, so a day less than 24 hours ahead counts as 0).
    static bool _isDateInPeriod(const QDate& date, AnalyticsPeriod period, const QDateTime& now);

    // The period's name as the pages write it ("امروز", "۷ روز اخیر", ...).
    static QString periodLabel(AnalyticsPeriod period);

    // The Gregorian days a period can reach at `now` (a day before and after as margin), for a
    // date-bounded read; empty for all time.
    struct DayBounds {
        QDate first;
        QDate last;
    };
    static std::optional<DayBounds> candidateDays(AnalyticsPeriod period, const QDateTime& now);

private:
    DB& _db;
    Clock* _clock = nullptr;
    QDateTime _now() const;
};
