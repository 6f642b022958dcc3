#include "ui/root_view.h"

#include <QDebug>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "components/invoice_pdf_helper.h"
#include "components/sync_indicator.h"
#include "constants.h"
#include "bus/bus_events.h"
#include "route/navigator.h"
#include "screens/auth/auth_ports.h"
#include "ui/router.h"
#include "theme/app_theme.h"
#include "db/db.h"
#include "link/device_identity.h"
#include "providers/connecting_state.h"
#include "providers/invoice_state.h"
#include "providers/notifier_store_products.h"
#include "providers/statistics_provider.h"
#include "providers/theme_provider.h"
#include "services/sync_service.h"
#include "ui/store_download_wiring.h"
#include "db/product_store.h"
#include "db/table_order_store.h"

namespace {
QPointer<MyApp> currentRoot;

// The root view of the window that holds `window` (or is it).
// No window (a page built before it is placed) means the process's current root view.
MyApp* rootOf(QWidget* window) {
    if (!window) {
        return MyApp::current();
    }
    if (auto* root = qobject_cast<MyApp*>(window)) {
        return root;
    }
    return window->findChild<MyApp*>();
}

// The screens below reach the shared holders of their window's root view through this.
void publishHolderLookup() {
    RootHolderLookup& lookup = rootHolderLookup();
    lookup.products = [](QWidget* window) -> NotifierStoreProducts* {
        MyApp* root = rootOf(window);
        return root ? &root->notifierStoreProducts() : nullptr;
    };
    lookup.invoiceState = [](QWidget* window) -> InvoiceState* {
        MyApp* root = rootOf(window);
        return root ? &root->invoiceState() : nullptr;
    };
    lookup.statistics = [](QWidget* window) -> StatisticsProvider* {
        MyApp* root = rootOf(window);
        return root ? &root->statisticsProvider() : nullptr;
    };
    lookup.connectingState = [](QWidget* window) -> ConnectingState* {
        MyApp* root = rootOf(window);
        return root ? &root->connectingState() : nullptr;
    };
    lookup.themeProvider = [](QWidget* window) -> ThemeProvider* {
        MyApp* root = rootOf(window);
        return root ? &root->themeProvider() : nullptr;
    };
}
}  // namespace

MyApp::MyApp(QWidget* parent) : QWidget(parent) {
    currentRoot = this;
    publishHolderLookup();
    setLayoutDirection(Qt::RightToLeft);
    setLocale(QLocale(QLocale::Persian, QLocale::Iran));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _indicator = new GlobalSyncIndicator(&connectingState(), this);
    // The view's look follows the theme holder, which it reads (and so makes) as it is built.
    AppTheme::follow(&themeProvider());
    initState();
}

MyApp::~MyApp() {
    _subscriptions.clear();
}

MyApp* MyApp::current() {
    return currentRoot;
}

InvoiceState& MyApp::invoiceState() {
    if (!_invoiceState) {
        _invoiceState = new InvoiceState(this);
        _invoiceState->setProductHolder(&notifierStoreProducts());
        _invoiceState->setStatistics(&statisticsProvider());
        _invoiceState->setDocumentBuilder(invoiceDocumentBuilder());
    }
    return *_invoiceState;
}

NotifierStoreProducts& MyApp::notifierStoreProducts() {
    if (!_products) {
        _products = new NotifierStoreProducts(this);
    }
    return *_products;
}

ConnectingState& MyApp::connectingState() {
    if (!_connectingState) {
        _connectingState = new ConnectingState(this);
    }
    return *_connectingState;
}

StatisticsProvider& MyApp::statisticsProvider() {
    if (!_statistics) {
        _statistics = new StatisticsProvider(this);
    }
    return *_statistics;
}

ThemeProvider& MyApp::themeProvider() {
    if (!_themeProvider) {
        _themeProvider = new ThemeProvider(this);
    }
    return *_themeProvider;
}

void MyApp::initState() {
    // After the window's first paint: the first frame does not wait for 500 products read on
    // this thread. A window that never paints (hidden) still gets them in a moment.
    _paintedWindow = parentWidget() ? parentWidget()->window() : nullptr;
    if (_paintedWindow) {
        _paintedWindow->installEventFilter(this);
        QTimer::singleShot(2000, this, &MyApp::_loadFirstData);
    } else {
        QTimer::singleShot(0, this, &MyApp::_loadFirstData);
    }

    SafeBackgroundService& bus = constants::newService();
    _subscriptions.push_back(bus.on(
        busevent::updateSituation,
        [this](const QVariantMap& data) {
            if (data.contains(QStringLiteral("text"))) {
                connectingState().setTextMain(data.value(QStringLiteral("text")).toString());
            }
        },
        this));
    _subscriptions.push_back(bus.on(
        busevent::socketActivity,
        [this](const QVariantMap&) { connectingState().triggerActivity(); }, this));

    QTimer::singleShot(0, this, &MyApp::_afterFirstFrame);
    constants::setDeviceId(globalDeviceId());
}

void MyApp::_afterFirstFrame() {
    try {
        constants::newService().invoke(busevent::getStatus, {});
        SyncService::instance().initialize();
        installStoreDownloadRestart();
    } catch (const std::exception&) {
        // Nothing here may stop the window.
    }
}

bool MyApp::eventFilter(QObject* watched, QEvent* event) {
    // A page that fills the window paints over it: the update request is what paints it.
    const bool painted = event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest;
    if (watched == _paintedWindow && painted && _paintedWindow->isVisible()) {
        _paintedWindow->removeEventFilter(this);
        QTimer::singleShot(0, this, &MyApp::_loadFirstData);
    }
    return QWidget::eventFilter(watched, event);
}

void MyApp::_loadFirstData() {
    if (_firstDataLoaded) {
        return;
    }
    _firstDataLoaded = true;
    if (_paintedWindow) {
        _paintedWindow->removeEventFilter(this);
    }
    getDbData();
    emit windowPainted();
}

void MyApp::getDbData() {
    try {
        DB& db = DB::instance();
        QList<StoreProducts> products = ProductStore(db).getProducts(500);
        QList<WaitingInvoice> orders = TableOrderStore(db).getInvoices();
        std::stable_sort(
            products.begin(), products.end(),
            [](const StoreProducts& a, const StoreProducts& b) { return a.count < b.count; });
        notifierStoreProducts().setProducts(std::move(products));
        invoiceState().setInvoices(std::move(orders));
    } catch (const std::exception& error) {
        qWarning() << "❌ DB load error:" << error.what();
    }
}

void MyApp::setContent(QWidget* content) {
    if (_content) {
        _content->deleteLater();
    }
    _content = content;
    if (content) {
        layout()->addWidget(content);
    }
    _indicator->raise();
}

void MyApp::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _placeIndicator();
}

void MyApp::_placeIndicator() {
    // The window's top-left corner whatever the text direction, inside a small margin.
    _indicator->move(8, 8);
    _indicator->raise();
}

MyApp* showRootView(QMainWindow* window) {
    auto* root = new MyApp(window);
    root->setWindowTitle(QStringLiteral("Solvanta"));
    // The splash first, then the start gate, under the activity dot.
    root->setContent(router::createRootNavigator(root));
    if (window) {
        window->setWindowTitle(QStringLiteral("Solvanta"));
        window->setCentralWidget(root);
    }
    return root;
}
