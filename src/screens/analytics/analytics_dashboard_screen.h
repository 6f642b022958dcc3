#pragma once

#include <QWidget>

#include "services/analytics_service.h"

class AnalyticsProfitTab;
class BestSellersTab;
class DB;
class DashboardBody;
class DashboardLoadingView;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QToolButton;
class QVBoxLayout;
class StockAlertsTab;

// The store's sales analytics for a chosen period: key figures, sales by hour with the peak
// hour, the breakdown of gross profit, the best sellers (15 a page) and the stock alerts (20 a
// page). The figures are read in one pass on the dashboards' own thread; a newer load supersedes
// the read under way, and only the latest load is shown.
class AnalyticsDashboardScreen : public QWidget {
    Q_OBJECT
public:
    explicit AnalyticsDashboardScreen(DB& db, QWidget* parent = nullptr);
    ~AnalyticsDashboardScreen() override;

    AnalyticsPeriod selectedPeriod() const { return _period; }
    bool isLoading() const { return _isLoading; }
    // The last load could not read its figures; the page says so instead of showing zeros.
    bool readFailed() const { return _readFailed; }
    int loadCount() const { return _loadCount; }
    const StoreAnalyticsSummary& summary() const { return _summary; }
    const QList<TopProductInsight>& topProducts() const { return _topProducts; }
    const QList<InventoryAlertItem>& alerts() const { return _alerts; }
    bool hasMoreProducts() const { return _hasMoreProducts; }
    QTabWidget* tabs() const { return _tabs; }
    QToolButton* shortageChip() const { return _shortage; }

    // The peak hour among 8..23 (a later hour wins a tie), or -1 when none sold.
    static int peakHour(const QList<HourlySalesInsight>& hours);

    void changePeriod(AnalyticsPeriod period);
    // `quiet`: the figures shown stay until the new ones are read.
    void loadAllAnalytics(bool quiet = false);
    void loadMoreTopProducts();
    void loadMoreInventoryAlerts();

private:
    void _render();
    void _buildTabs();

    DB& _db;
    AnalyticsPeriod _period = AnalyticsPeriod::last7Days;
    bool _isLoading = true;
    // A read is under way; a quiet reload asked meanwhile runs once it has answered, so a stream
    // of sales never keeps superseding the read that would show them.
    bool _reading = false;
    bool _readAgain = false;
    bool _readFailed = false;
    int _generation = 0;
    int _loadCount = 0;
    // The latest load's claim on its read, superseded by the next load and by the page's end.
    ReadTicketPtr _ticket = std::make_shared<ReadTicket>();
    StoreAnalyticsSummary _summary;
    QList<TopProductInsight> _topProducts;
    QList<HourlySalesInsight> _hours;
    InventoryAlertsSummary _alertSummary;
    QList<InventoryAlertItem> _alerts;
    bool _loadingMoreProducts = false;
    bool _hasMoreProducts = true;
    bool _loadingMoreAlerts = false;
    bool _hasMoreAlerts = true;
    QList<QPushButton*> _chips;
    QToolButton* _shortage = nullptr;
    DashboardBody* _body = nullptr;
    DashboardLoadingView* _loadingView = nullptr;
    QTabWidget* _tabs = nullptr;
    // The tabs' pages, built at the first figures shown and written by every load after it.
    AnalyticsProfitTab* _profitPage = nullptr;
    BestSellersTab* _productsPage = nullptr;
    StockAlertsTab* _stockPage = nullptr;
};
