#pragma once

#include <QDate>
#include <QFrame>
#include <QHash>
#include <QList>

#include <functional>

#include "screens/home/sales_trend.h"
#include "screens/home/sales_trend_settings.h"

class DB;
class QGridLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class TrendChartView;

// Tells every sales trend card to fetch again; its value only grows.
class TrendRefreshNotifier : public QObject {
    Q_OBJECT
public:
    int value() const { return _value; }
    void bump();
signals:
    void changed(int value);

private:
    int _value = 0;
};

// The home page's "روند و آمار فروش" card: the store's sales day by day over a chosen range,
// with the range's total (and its change against the period before), daily average, invoices
// and best day. The invoices are summed per date on a worker connection.
class SalesTrendCard : public QFrame {
    Q_OBJECT
public:
    // `today` gives the current day (tests fix it); the local date by default.
    explicit SalesTrendCard(DB& db, std::function<QDate()> today = {}, QWidget* parent = nullptr);
    ~SalesTrendCard() override;

    static TrendRefreshNotifier& refreshNotifier();
    static void refreshTrendChart();

    const SalesTrendSettings& settings() const { return _settings; }
    QDate startDate() const { return _startDate; }
    QDate endDate() const { return _endDate; }
    bool isLoading() const { return _isLoading; }
    const SalesTrend& trend() const { return _trend; }
    int fetchCount() const { return _fetchCount; }
    QPushButton* tab(const QString& rangeKey) const { return _tabs.value(rangeKey); }
    QToolButton* refreshButton() const { return _refresh; }
    TrendChartView* chartView() const { return _chart; }
    // The tiles' value texts: total, average, invoices, best day; and the two subtexts.
    QStringList tileTexts() const;

    // A fixed range ("7_days" .. "1_year") ending today; saved and fetched.
    void applyRange(const QString& rangeKey);
    // A custom range of whole days; saved (as "custom" only) and fetched.
    void applyCustomRange(const QDate& first, const QDate& last);
    void fetchSalesData(bool force = false);
    void showSettingsSheet();
    // Sets the settings as the sheet does: redrawn and saved.
    void changeSettings(const SalesTrendSettings& settings);

signals:
    void fetched();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _loadSettings();
    void _saveSettings() const;
    void _pickCustomDateRange();
    void _redraw();
    void _redrawTiles();
    void _redrawChart();
    // Places the four tiles in two columns or, when the card is too narrow for two, in one.
    void _fitTiles();
    QWidget* _metricTile(const QString& icon, const QColor& colour, const QString& title,
                         QLabel** value, QLabel** subtext);

    DB& _db;
    std::function<QDate()> _today;
    SalesTrendSettings _settings;
    QDate _startDate;
    QDate _endDate;
    bool _isLoading = true;
    int _running = 0;
    int _fetchCount = 0;
    SalesTrend _trend;
    bool _hasTrend = false;

    QLabel* _titleIcon = nullptr;
    QToolButton* _settingsButton = nullptr;
    QToolButton* _refresh = nullptr;
    QHash<QString, QPushButton*> _tabs;
    QLabel* _totalValue = nullptr;
    QLabel* _totalSub = nullptr;
    QLabel* _averageValue = nullptr;
    QLabel* _invoicesValue = nullptr;
    QLabel* _bestValue = nullptr;
    QLabel* _bestSub = nullptr;
    QList<QWidget*> _tiles;
    QWidget* _tilesBox = nullptr;
    QGridLayout* _tilesGrid = nullptr;
    int _tileColumns = 0;
    QStackedWidget* _chartArea = nullptr;
    TrendChartView* _chart = nullptr;
    QLabel* _noData = nullptr;
};
