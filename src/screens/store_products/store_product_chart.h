#pragma once

#include <QDate>
#include <QWidget>

#include <functional>
#include <optional>

#include "screens/store_products/product_chart_data.h"
#include "db/product_store.h"

class DB;
class QChartView;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

// One product's sales and purchases: three summary cards, a Jalali range filter, a chart of the
// daily amounts and the lines behind them. Its data is read once, on a worker connection; a
// result that arrives after the sheet closed is dropped with it.
class StoreProductChart : public QWidget {
    Q_OBJECT
public:
    static constexpr int kStep = 50;  // cards added each time the list nears its end
    using TradeReader =
        std::function<QFuture<ReadResult<ProductStore::ProductTrade>>(qint64 productId)>;

    // Reads the product's trade from the store's database `db`.
    StoreProductChart(DB& db, qint64 productId, QWidget* parent = nullptr);
    // Tests give their own reader (e.g. one that finishes only when they say).
    StoreProductChart(qint64 productId, TradeReader reader, QWidget* parent = nullptr);

    bool isLoading() const { return _loading; }
    QString productName() const { return _name; }
    const product_chart::Entries& entries() const { return _all; }
    const QList<product_chart::Entry>& filteredSales() const { return _sales; }
    const QList<product_chart::Entry>& filteredPurchases() const { return _purchases; }
    const QList<product_chart::NewChartData>& chartPoints() const { return _points; }
    QChartView* chartView() const { return _chartView; }
    int visibleCards(bool salesTab) const { return salesTab ? _visibleSales : _visiblePurchases; }
    int shownCards() const;
    bool salesTab() const { return _salesTab; }
    std::optional<QDate> fromDate() const { return _from; }
    std::optional<QDate> toDate() const { return _to; }

    double totalSalesAmount() const;
    double totalCostsAmount() const;
    double totalSalesCount() const;
    double totalCostsCount() const;

    // What the user does.
    void setFromDate(const QDate& date);  // moves the to date up to it when it lies before
    void setToDate(const QDate& date);    // moves the from date down to it when it lies after
    void clearFilter();
    void selectTab(bool sales);
    void showMore();  // the list came within 200 pixels of its end

    // Opens the sheet for a product at 0.86 of the window's height.
    static void open(DB& db, QWidget* context, qint64 productId);

    static QDate firstSelectable();  // 1380/01/01
    static QDate lastSelectable();   // 1450/12/01

private:
    void _load(TradeReader reader);
    void _applyFilter();
    void _rebuild();
    void _rebuildChart();
    void _rebuildList();
    QWidget* _metricCard(const QString& title, const QString& amount, const QString& caption,
                         const QColor& colour, const QString& icon);
    QWidget* _transactionCard(const product_chart::Entry& entry, bool sale);
    void _pickDate(bool from);

    qint64 _productId = 0;
    bool _loading = true;
    QString _name;
    product_chart::Entries _all;
    QList<product_chart::Entry> _sales;
    QList<product_chart::Entry> _purchases;
    QList<product_chart::NewChartData> _points;
    std::optional<QDate> _from;
    std::optional<QDate> _to;
    bool _salesTab = true;
    int _visibleSales = kStep;
    int _visiblePurchases = kStep;

    QLabel* _title = nullptr;
    QStackedWidget* _stack = nullptr;
    QScrollArea* _scroll = nullptr;
    QWidget* _cards = nullptr;
    QPushButton* _fromButton = nullptr;
    QPushButton* _toButton = nullptr;
    QPushButton* _clearButton = nullptr;
    QLabel* _chartSubtitle = nullptr;
    QStackedWidget* _chartStack = nullptr;
    QChartView* _chartView = nullptr;
    QPushButton* _salesTabButton = nullptr;
    QPushButton* _purchasesTabButton = nullptr;
    QVBoxLayout* _listLayout = nullptr;
};
