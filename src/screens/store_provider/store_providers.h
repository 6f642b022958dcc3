#pragma once

#include "screens/store_products/purchase_ports.h"
#include "services/provider_chart_settings.h"
#include "services/supplier_records.h"

#include <QFuture>
#include <QWidget>

#include <functional>
#include <optional>

class DB;
class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

// The suppliers page: every supplier with a search, two count cards and the two-month chart of
// debts and purchase costs; it leads to each supplier's purchases, to the purchases without a
// supplier and to the add form. It reads the database and sends nothing.
class StoreProviders : public QWidget {
    Q_OBJECT
public:
    explicit StoreProviders(DB& db, PurchasePorts ports = {}, QWidget* parent = nullptr);

    bool isLoading() const { return _loading; }
    const QList<StoreProvider>& fullList() const { return _full; }
    const QList<StoreProvider>& shownList() const { return _shown; }
    bool chartReady() const { return _chartPoints.has_value(); }
    const QList<suppliers::NewChartData>& chartPoints() const;
    const ProviderChartSettings& chartSettings() const { return _settings; }
    QLineEdit* searchField() const { return _search; }
    QString countsText() const;  // the header line and both cards, for tests

    void filterSearch(const QString& text);
    void refreshData();
    void openAddProvider();
    void openProvider(const QString& name, qint64 id);
    void openChartSettings();
    // A change made in the settings sheet: redraw the chart and save the file.
    void changeSettings(const ProviderChartSettings& settings);

    // Where a supplier opens and where the add form opens (tests put recorders here).
    std::function<void(QWidget*, const QString& name, qint64 id)> pushDetail;
    std::function<void(QWidget*, std::function<void()> closed)> showAddForm;
    // The time the chart's 60 days are counted back from.
    std::function<QDateTime()> now;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void _getData();
    // Reads the chart's points on a worker; `quiet` keeps the chart shown until they are there.
    void _startChart(bool quiet = false);
    void _buildContent();
    void _showChart();
    void _applyFilter();
    QWidget* _providerCard(const QString& avatar, const QString& title, const QString& second,
                           bool muted, std::function<void()> tapped);

    DB& _db;
    PurchasePorts _ports;
    bool _loading = true;
    int _chartRun = 0;
    QList<StoreProvider> _full;
    QList<StoreProvider> _shown;
    std::optional<QList<suppliers::NewChartData>> _chartPoints;
    bool _chartFailed = false;
    ProviderChartSettings _settings;

    QStackedWidget* _stack = nullptr;
    QWidget* _content = nullptr;
    QVBoxLayout* _chartBox = nullptr;
    QWidget* _chartPanel = nullptr;
    QLineEdit* _search = nullptr;
    QLabel* _headerCount = nullptr;
    QLabel* _totalCard = nullptr;
    QLabel* _shownCard = nullptr;
    QLabel* _listCount = nullptr;
    QWidget* _emptyCard = nullptr;
    QListView* _providerList = nullptr;
    QToolButton* _fab = nullptr;
    std::function<void()> _styleTune;
};
