#pragma once

#include <QPointer>
#include <QWidget>

#include <vector>

#include "providers/connecting_state.h"
#include "providers/invoice_state.h"
#include "providers/notifier_store_products.h"
#include "providers/statistics_provider.h"
#include "providers/theme_provider.h"
#include "bus/safe_background_service.h"

class GlobalSyncIndicator;
class QMainWindow;

// The root view: it provides the five shared holders to every view beneath it (each made the
// first time it is read), lays the activity dot over every route, loads the first products and
// the open table orders, forwards the link's status to the connection state, publishes the device
// identity and starts the offline uploader.
class MyApp : public QWidget {
    Q_OBJECT
public:
    explicit MyApp(QWidget* parent = nullptr);
    ~MyApp() override;

    // The root view of the window, for views that read the shared holders; nullptr before one
    // exists.
    static MyApp* current();

    InvoiceState& invoiceState();
    NotifierStoreProducts& notifierStoreProducts();
    ConnectingState& connectingState();
    StatisticsProvider& statisticsProvider();
    ThemeProvider& themeProvider();

    // Which holders exist so far (tests check that none is made before it is read).
    bool hasInvoiceState() const { return _invoiceState; }
    bool hasNotifierStoreProducts() const { return _products; }

    // The first load: the first 500 products, lowest stock first, and the open table orders.
    void getDbData();

    // Puts the routes (the splash, then the start gate) under the activity dot.
    void setContent(QWidget* content);

    GlobalSyncIndicator* syncIndicator() const { return _indicator; }

signals:
    // Once, when the window has painted its first frame (or two seconds passed without one):
    // background work that would only compete with that frame starts here.
    void windowPainted();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void initState();
    void _loadFirstData();
    void _afterFirstFrame();
    void _placeIndicator();

    QPointer<InvoiceState> _invoiceState;
    QPointer<NotifierStoreProducts> _products;
    QPointer<ConnectingState> _connectingState;
    QPointer<StatisticsProvider> _statistics;
    QPointer<ThemeProvider> _themeProvider;
    QPointer<QWidget> _content;
    GlobalSyncIndicator* _indicator = nullptr;
    QPointer<QWidget> _paintedWindow;
    bool _firstDataLoaded = false;
    std::vector<BusSubscription> _subscriptions;
};

// Shows the root view as the window's content, with the splash and the start gate beneath it.
MyApp* showRootView(QMainWindow* window);
