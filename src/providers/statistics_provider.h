#pragma once

#include <QColor>
#include <QDate>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

// One point of the dashboard's sales charts.
struct SalesData {
    QString label;  // the period's name, a line break, a blank and the grouped amount
    qint64 amount = 0;
    QColor color;
};

// The sales figures of the dashboard: today and yesterday, the current and the previous Jalali
// month, each with its number of invoices.
struct SalesFigures {
    qint64 todaySales = 0;
    qint64 yesterdaySales = 0;
    qint64 todayInvoiceCount = 0;
    qint64 yesterdayInvoiceCount = 0;
    qint64 currentMonthSales = 0;
    qint64 previousMonthSales = 0;
    double currentMonthInvoiceCount = 0;
    double previousMonthInvoiceCount = 0;
};

// The home dashboard's sales figures, shared by every view. Construction does no database work;
// refresh() reads the invoices of the two months it shows on a worker connection and hands the
// figures back on the UI thread, so a store with a million invoices never stalls the window. An
// invoice counts what it came to after its line, invoice and club discounts: the figure the
// sales report calls its sales.
class StatisticsProvider : public QObject {
    Q_OBJECT
public:
    explicit StatisticsProvider(QObject* parent = nullptr);

    bool isRefreshing() const { return _isRefreshing; }
    // True from construction until the first refresh ends.
    bool isLoading() const { return _isLoading; }
    const QList<SalesData>& dailyData() const { return _dailyData; }      // yesterday, today
    const QList<SalesData>& monthlyData() const { return _monthlyData; }  // previous, current
    qint64 maxDailySales() const { return _maxDailySales; }
    qint64 maxMonthlySales() const { return _maxMonthlySales; }
    qint64 todaySales() const { return _figures.todaySales; }
    qint64 yesterdaySales() const { return _figures.yesterdaySales; }
    double currentMonthInvoiceCount() const { return _figures.currentMonthInvoiceCount; }
    double previousMonthInvoiceCount() const { return _figures.previousMonthInvoiceCount; }
    qint64 todayInvoiceCount() const { return _figures.todayInvoiceCount; }
    qint64 yesterdayInvoiceCount() const { return _figures.yesterdayInvoiceCount; }
    const SalesFigures& figures() const { return _figures; }
    // How many refreshes were started (one dropped because another was running does not count).
    int refreshCount() const { return _refreshCount; }
    // Whether the last refresh that ended computed its figures (false also before the first).
    bool lastRefreshOk() const { return _lastRefreshOk; }

    // Does nothing while a refresh is running; otherwise recomputes the figures off the UI
    // thread and notifies when it starts and when it ends. Never fails towards the caller.
    void refresh();

    // The moment whose today and yesterday are counted (tests fix it); the local time by default.
    void setNow(std::function<QDateTime()> now);

    // The figures of the (date, amount) rows as seen at `now`. Rows whose date does not read
    // are skipped; an unreadable amount counts as 0.
    static SalesFigures compute(const QList<std::pair<QVariant, QVariant>>& rows,
                                const QDateTime& now);
    // A stored invoice date: "2024-03-24", "1403/01/05", "1403-01-05 10:20", an ISO date-time.
    // A year from 1350 to 1500 is Jalali and must be a real Jalali day. `cache` (at most 5000
    // entries) saves parsing a text twice within one pass.
    static std::optional<QDate> _tryParseDate(const QString& text,
                                              QHash<QString, QDate>* cache = nullptr);

signals:
    void changed();
    // Each refresh ends with this (after changed()), also one that failed.
    void refreshed();

private:
    void _apply(const SalesFigures& figures, bool ok);

    bool _isRefreshing = false;
    bool _isLoading = true;
    QList<SalesData> _dailyData;
    QList<SalesData> _monthlyData;
    qint64 _maxDailySales = 0;
    qint64 _maxMonthlySales = 0;
    SalesFigures _figures;
    int _refreshCount = 0;
    bool _lastRefreshOk = false;
    std::function<QDateTime()> _now;
    int _generation = 0;  // moves on at every sign-out
};
