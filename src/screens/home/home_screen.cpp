/*
 * Lays out the home page in two scrolling columns and ties its cards, function keys and dialogs to
 * what the host supplies in HomePorts. The constructor builds the lasting frame, then starts the
 * connection check, the keys and the followers of sales and staff actions. Parts that show live
 * holders wait for the first show event, which puts them into slots left empty until then. Tiles,
 * keys and product cards all open their views through _open, which handles repeats, access gates
 * and the choice of page or sheet. Ports called here may be unset, so they are tested before use.
 */
#include "screens/home/home_screen.h"

#include "constants.h"
#include "providers/notifier_store_products.h"
#include "providers/invoice_state.h"
#include "bus/bus_events.h"
#include "components/custom_modal_bottom_sheet.h"
#include "components/sale_follower.h"
#include "components/show_message.h"
#include "screens/home/chart_settings_sheet.h"
#include "screens/home/home_key_handler.h"
#include "screens/home/home_products_section.h"
#include "services/product_redownload.h"
#include "services/http_client.h"
#include "screens/home/sales_trend_card.h"
#include "screens/home/statistics_charts_card.h"
#include "screens/home/quick_actions.h"
#include "screens/home/staff_summary_card.h"
#include "screens/home/stock_summary_card.h"
#include "screens/home/welcome_header.h"
#include "theme/accent_gradients.h"
#include "theme/app_fonts.h"
#include "util/digits.h"
#include "providers/connecting_state.h"
#include "providers/statistics_provider.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kSideColumnWidth = 450;
// Below this page width the side column narrows so the main column keeps room for its cards.
constexpr int kNarrowPage = 1000;
constexpr int kNarrowSideColumnWidth = 330;

// The new-version dialog: Escape and a click outside do not close it, only its own button.
class UpdateDialog : public QDialog {
public:
    using QDialog::QDialog;
    // QDialog sends Escape and the window's close request to reject(), so an empty body leaves the
    // dialog standing. accept() still closes it, which is why the optional close button in
    // showUpdateDialog is connected to accept.
    void reject() override {}
};

// Lets the content follow the viewport's width instead of keeping its own size. The area takes
// ownership of the content but has no parent itself, so the caller has to put it into a layout.
QScrollArea* scrollColumn(QWidget* content) {
    auto* area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidget(content);
    return area;
}

}  // namespace

HomeScreen::HomeScreen(DB& db, QWidget* parent) : HomeScreen(db, defaultHomePorts(db), parent) {}

HomeScreen::HomeScreen(DB& db, HomePorts ports, QWidget* parent, const Clock* clock)
    : QWidget(parent), _db(db), _ports(std::move(ports)) {
    setObjectName(QStringLiteral("HomeScreen"));
    // The direction also mirrors the row made in _build: its first item, the main column, stands
    // on the right and the side column on the left.
    setLayoutDirection(Qt::RightToLeft);
    // Has to come before everything below: the callbacks of the check, the keys and the followers
    // reach the search field, the products section and the charts card made here.
    _build();

    _check = new HomeConnectionCheck(_ports, this);
    connect(_check, &HomeConnectionCheck::redrawNeeded, this, [this] { update(); });
    connect(_check, &HomeConnectionCheck::storeLogoChanged, this, [this](const QString& path) {
        // The state is asked for at each signal rather than kept, so a host that has none simply
        // drops the new logo path.
        if (ConnectingState* state =
                _ports.connectingState ? _ports.connectingState(this) : nullptr) {
            state->setStoreLogo(path);
        }
    });
    connect(_check, &HomeConnectionCheck::accountGone, this, [this] {
        if (_ports.openOnboarding) {
            _ports.openOnboarding(this);
        }
    });
    connect(_check, &HomeConnectionCheck::updateAvailable, this, [this](bool mandatory) {
        // After the next frame, as the page may be drawing.
        QTimer::singleShot(0, this, [this, mandatory] { showUpdateDialog(mandatory); });
    });
    // Started after the four connections above, so a result reported while run() is still
    // executing finds its handler.
    _check->run();
    _installKeys(clock);
    // Sales made here or on another device after the page was built show in its figures.
    new SaleFollower(this, [this] {
        // A static call that needs no card pointer. The statistics are refreshed apart from it and
        // are skipped when the host has no provider.
        SalesTrendCard::refreshTrendChart();
        if (StatisticsProvider* stats = _ports.statistics ? _ports.statistics(this) : nullptr) {
            stats->refresh();
        }
    });
    // Staff actions of any device show in the staff card's figures.
    new SaleFollower(this, {busevent::storeEmployeeActionBroadcast}, [this] {
        // The card is made at the first show, so an action broadcast before that finds nothing to
        // reload. The card loads its figures itself once it exists.
        if (_staffCard) {
            _staffCard->reload();
        }
    });
}

// Fills a table of callbacks and hands it to HomeKeyHandler, which decides when to call them. The
// opening callbacks use the same methods as the quick action tiles, so gates and the check for an
// open view act alike on a key press and a click. The lambdas look up members when they run, so
// cards made later are no problem here.
void HomeScreen::_installKeys(const Clock* clock) {
    HomeKeyActions keys;
    keys.showShortcuts = [this] { showShortcutsDialog(); };
    keys.openQuickSale = [this](const QString& code) { openQuickSale(code); };
    keys.openTablesOrder = [this] { openTablesOrder(); };
    keys.openAddProduct = [this] { openAddProduct(); };
    keys.openPurchaseInvoice = [this] { openPurchaseInvoice(); };
    keys.focusSearch = [this] {
        _searchField->setFocus(Qt::ShortcutFocusReason);
        // The field sits low in the scrolling column: bring it into view with the focus.
        for (QWidget* up = _searchField->parentWidget(); up; up = up->parentWidget()) {
            if (auto* area = qobject_cast<QScrollArea*>(up)) {
                area->ensureWidgetVisible(_searchField);
                // Stops at the nearest enclosing scroll area, which is the main column's; going on
                // would also scroll areas the page itself may sit in.
                break;
            }
        }
    };
    keys.refreshAll = [this] { refreshAllStatsAndCharts(); };
    keys.showChartSettings = [this] { showChartSettingsSheet(); };
    keys.openAnalytics = [this] { openAnalyticsDashboard(); };
    keys.openProfitLoss = [this] { openProfitLossDashboard(); };
    keys.openInventoryAlerts = [this] { openInventoryAlertsSheet(); };
    keys.openReminders = [this] { openRemindersDashboard(); };
    keys.clearSearch = [this] { _clearSearch(); };
    keys.searchFocused = [this] { return _searchField->hasFocus(); };
    keys.search = [this](const QString& code) { _searchFor(code); };
    keys.otherInputFocused = [this] {
        QWidget* focus = QApplication::focusWidget();
        // The search field does not count as another input, since searchFocused reports it
        // separately. With no focus at all the answer is false too.
        if (!focus || focus == _searchField) {
            return false;
        }
        // The attribute covers custom widgets that accept typed text. The casts still catch the
        // standard editors when the attribute is off, as it is on a read-only line edit.
        return focus->testAttribute(Qt::WA_InputMethodEnabled) || qobject_cast<QLineEdit*>(focus) ||
               qobject_cast<QAbstractSpinBox*>(focus) || qobject_cast<QTextEdit*>(focus) ||
               qobject_cast<QPlainTextEdit*>(focus);
    };
    _keys = new HomeKeyHandler(keys, clock, this);
    _keys->install();
}

// Opens a view by name at most once at a time. The order matters: an open view ends the call
// before the gate is asked, and a refused gate ends it before a view is built. The name alone is
// the key, so while SearchedBarcode is open a call with another barcode does nothing either. A
// positive sheetHeight, such as the 0.9 of AddStoreProduct, leads to openSheet; otherwise the view
// goes to openPage.
void HomeScreen::_open(const QString& viewName, std::optional<GatedAction> gate,
                       const QString& barcode, double sheetHeight) {
    if (_opened.value(viewName)) {
        return;  // open already: a second press opens no second one
    }
    if (gate && !accessgate::allow(this, *gate)) {
        return;
    }
    if (!_ports.createView) {
        return;
    }
    QWidget* view = _ports.createView(viewName, barcode);
    if (!view) {
        return;
    }
    // Recorded before the view is shown, so a request for the same name that arrives while it is
    // opening is already turned away.
    _opened.insert(viewName, view);
    if (sheetHeight > 0) {
        if (_ports.openSheet) {
            _ports.openSheet(this, view, sheetHeight);
        }
    } else if (_ports.openPage) {
        _ports.openPage(this, viewName, view);
    }
}

void HomeScreen::openQuickSale(const QString& barcode) {
    _open(QStringLiteral("SearchedBarcode"), GatedAction::HomeCounter, barcode);
}

void HomeScreen::openTablesOrder() {
    // With nullopt _open skips accessgate::allow altogether. The header's offline queue is opened
    // the same way.
    _open(QStringLiteral("TablesOrder"), std::nullopt);
}

void HomeScreen::openAddProduct() {
    _open(QStringLiteral("AddStoreProduct"), GatedAction::HomeAddProduct, {}, 0.9);
}

void HomeScreen::openPurchaseInvoice() {
    _open(QStringLiteral("AddNewStoreFactor"), GatedAction::HomeNewPurchase);
}

void HomeScreen::openAnalyticsDashboard() {
    _open(QStringLiteral("AnalyticsDashboardScreen"), GatedAction::HomeAnalytics);
}

void HomeScreen::openProfitLossDashboard() {
    _open(QStringLiteral("ProfitLossDashboardScreen"), GatedAction::HomeProfitLoss);
}

void HomeScreen::openInventoryAlertsSheet() {
    _open(QStringLiteral("InventoryAlertsSheet"), GatedAction::HomeStockAlerts, {}, 0.88);
}

void HomeScreen::openRemindersDashboard() {
    _open(QStringLiteral("RemindersDashboardScreen"), GatedAction::HomeReminders);
}

// Puts the products whose name or kID contains the code, ignoring case, in place of the shared
// list. The match is on any part: "12" finds a kID of 91205 as well as a name with 12 in it, and
// an empty code matches every product. Without a holder the result is an empty list, still shown
// as a search.
void HomeScreen::_searchFor(const QString& code) {
    const QString needle = code.toLower();
    QList<StoreProducts> found;
    NotifierStoreProducts* holder = _ports.products ? _ports.products(this) : nullptr;
    if (holder) {
        for (const StoreProducts& product : holder->productList()) {
            if (product.name.toLower().contains(needle) ||
                asciiDigits(product.kID).toLower().contains(needle)) {
                found.append(product);
            }
        }
    }
    _products->showResults(true, found);
}

void HomeScreen::_clearSearch() {
    // Both conditions are needed: _searchFor can show results while the field is empty, and the
    // field can hold text before any results are shown. When neither is true the section is left
    // alone and spared a redraw.
    if (!_searchField->text().isEmpty() || _products->isSearching()) {
        _searchField->clear();
        _products->showResults(false, {});
    }
    // Outside the condition, so the field gives up the focus even when there was nothing to clear.
    _searchField->clearFocus();
}

bool HomeScreen::isSearching() const {
    return _products->isSearching();
}

const QList<StoreProducts>& HomeScreen::searchResults() const {
    return _products->searchResults();
}

void HomeScreen::_editProduct(const StoreProducts& product) {
    // The product's id travels as text in the parameter that carries a barcode for
    // SearchedBarcode; createView receives it there and has to read it according to the view name.
    _open(QStringLiteral("EditeStoreProduct"), GatedAction::HomeProductEdit,
          QString::number(product.id), 0.9);
}

// Builds what does not depend on live holders. The order of the add calls is the order on screen:
// header, trend card, quick actions, staff card, products. The header, quick actions and staff
// card get only an empty layout here, which keeps their place until _buildHolderSections fills it.
void HomeScreen::_build() {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);

    auto* main = new QWidget;
    auto* mainColumn = new QVBoxLayout(main);
    mainColumn->setSpacing(12);
    _headerSlot = new QVBoxLayout;
    mainColumn->addLayout(_headerSlot);
    _trendCard = new SalesTrendCard(_db, _ports.today);
    mainColumn->addWidget(_trendCard);
    _quickSlot = new QVBoxLayout;
    mainColumn->addLayout(_quickSlot);
    _staffSlot = new QVBoxLayout;
    mainColumn->addLayout(_staffSlot);
    _searchField = new QLineEdit;
    _searchField->setObjectName(QStringLiteral("homeSearchField"));
    // Its own client: each page of the re-download has 20 seconds, whatever the shared limit.
    auto* productsHttp = new HttpClient(this);
    // The lambda keeps its own copy of the http port and asks it for the address when called, so
    // the address is not fixed while the page is being built. Without that port it answers
    // constants::siteAPI().
    productsHttp->setBaseAddress(
        [http = _ports.http] { return http ? http().baseAddress() : constants::siteAPI(); });
    _reDownload = new ProductReDownload(productsHttp, _ports.clock, this);
    HomeProductsActions productActions;
    productActions.edit = [this](const StoreProducts& product) { _editProduct(product); };
    productActions.quickSale = [this](const QString& barcode) { openQuickSale(barcode); };
    productActions.purchaseInvoice = [this] { openPurchaseInvoice(); };
    productActions.viewAll = [this] {
        _open(QStringLiteral("AllStoreProducts"), GatedAction::HomeAllProducts, {}, 0.86);
    };
    auto* productsCard = new QFrame;
    productsCard->setObjectName(QStringLiteral("productList"));
    productsCard->setFrameShape(QFrame::StyledPanel);
    auto* productsColumn = new QVBoxLayout(productsCard);
    _products = new HomeProductsSection(_searchField, _reDownload, productActions);
    productsColumn->addWidget(_products);
    mainColumn->addWidget(productsCard);
    // Takes up the spare height, so the cards stay together at the top when the column is shorter
    // than the page.
    mainColumn->addStretch(1);
    auto* mainArea = scrollColumn(main);
    // A bar that is always there keeps the column's width steady; one that came and went with the
    // content's height would make the cards reflow.
    mainArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    row->addWidget(mainArea, 1);

    auto* side = new QWidget;
    auto* sideColumn = new QVBoxLayout(side);
    // Together with the stretch after the charts card this centres the two cards vertically while
    // there is height to spare. When there is none, both stretches shrink to nothing and the
    // column scrolls.
    sideColumn->addStretch(1);
    _stockCard = new StockSummaryCard;
    sideColumn->addWidget(_stockCard);
    sideColumn->addSpacing(8);
    _chartsCard = new StatisticsChartsCard;
    // The settings file is read once, as the page starts; the first drawings use the defaults.
    _chartSettings.load(HomeChartSettings::filePath());
    _chartsCard->setSettings(_chartSettings);
    connect(_chartsCard, &StatisticsChartsCard::settingsRequested, this,
            &HomeScreen::showChartSettingsSheet);
    connect(_chartsCard, &StatisticsChartsCard::refreshRequested, this,
            &HomeScreen::refreshAllStatsAndCharts);
    sideColumn->addWidget(_chartsCard);
    sideColumn->addStretch(1);
    _sideArea = scrollColumn(side);
    _sideArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _sideArea->setFixedWidth(kSideColumnWidth);
    row->addWidget(_sideArea);
}

QWidget* HomeScreen::_sectionCard(const QString& objectName, const QString& title) {
    auto* card = new QFrame;
    card->setObjectName(objectName);
    card->setFrameShape(QFrame::StyledPanel);
    card->setMinimumHeight(90);
    auto* column = new QVBoxLayout(card);
    auto* heading = new QLabel(title);
    QFont font = heading->font();
    font.setBold(true);
    heading->setFont(font);
    column->addWidget(heading);
    auto* note = new QLabel(QStringLiteral("به زودی"));
    note->setEnabled(false);
    column->addWidget(note);
    return card;
}

void HomeScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A page 999 wide gets a side column of 330 and one 1000 wide gets 450. The area exists by the
    // time a resize arrives, as _build runs in the constructor.
    _sideArea->setFixedWidth(width() < kNarrowPage ? kNarrowSideColumnWidth : kSideColumnWidth);
}

void HomeScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (_firstFrameDone) {
        return;
    }
    // Set before the sections are built, so hiding the page and showing it again adds no second
    // header, tiles or staff card.
    _firstFrameDone = true;
    _buildHolderSections();
    // After the first frame, so the page shows before the figures are counted.
    QTimer::singleShot(0, this, [this] {
        if (StatisticsProvider* stats = _ports.statistics ? _ports.statistics(this) : nullptr) {
            stats->refresh();
        }
    });
}

// Fills the slots left by _build and connects the live holders. It must run once per page: a
// second run would add the widgets again and double the connections to _updateBadges.
void HomeScreen::_buildHolderSections() {
    WelcomeHeaderActions headerActions;
    headerActions.reconnect = [this] {
        if (_ports.reconnect) {
            _ports.reconnect(this);
        }
    };
    headerActions.openOfflineQueue = [this] { _open(QStringLiteral("PreInvoices"), std::nullopt); };
    headerActions.showShortcuts = [this] { showShortcutsDialog(); };
    headerActions.openAnalytics = [this] { openAnalyticsDashboard(); };
    headerActions.openReminders = [this] { openRemindersDashboard(); };
    _header = new WelcomeHeader(_ports.connectingState ? _ports.connectingState(this) : nullptr,
                                _ports.syncService ? _ports.syncService() : nullptr, headerActions);
    _headerSlot->addWidget(_header);

    const QList<AccentGradient>& g = quickActionGradients();
    // Eight tiles take gradients 0 to 7, so the gradient list needs at least eight entries; at()
    // does not allow an index past the end. The first string is more than a label: _updateBadges
    // finds a tile by it, "F3" and "F10". It does not bind the key, which is the work of
    // _installKeys, so moving an action to another key means changing both places and the
    // shortcuts sheet.
    const QList<QuickAction> actions{
        {QStringLiteral("F2"), QStringLiteral("فروش سریع"), QStringLiteral("ثبت فاکتور فروش"),
         QStringLiteral("💵"), g.at(0).first, g.at(0).second, [this] { openQuickSale(); }},
        {QStringLiteral("F3"), QStringLiteral("سفارش‌های دریافتی"),
         QStringLiteral("سفارش‌های ثبت شده"), QStringLiteral("📋"), g.at(1).first,
         g.at(1).second, [this] { openTablesOrder(); }},
        {QStringLiteral("F4"), QStringLiteral("افزودن محصول"),
         QStringLiteral("تعریف کالا در انبار"), QStringLiteral("🖼"), g.at(2).first,
         g.at(2).second, [this] { openAddProduct(); }},
        {QStringLiteral("F5"), QStringLiteral("فاکتور خرید"),
         QStringLiteral("ثبت فاکتور تامین‌کننده"), QStringLiteral("🛍"),
         g.at(3).first, g.at(3).second, [this] { openPurchaseInvoice(); }},
        {QStringLiteral("F9"), QStringLiteral("هوش تجاری و آمار"),
         QStringLiteral("تحلیل سود و ساعات اوج"), QStringLiteral("📈"), g.at(4).first,
         g.at(4).second, [this] { openAnalyticsDashboard(); }},
        {QStringLiteral("F10"), QStringLiteral("هشدارهای انبار"),
         QStringLiteral("کسری و اقلام منقضی"), QStringLiteral("🔔"), g.at(5).first, g.at(5).second,
         [this] { openInventoryAlertsSheet(); }},
        {QStringLiteral("Shift+F9"), QStringLiteral("سود و زیان (P&L)"),
         QStringLiteral("صورت سود و زیان لحظه‌ای"), QStringLiteral("👛"),
         g.at(6).first, g.at(6).second, [this] { openProfitLossDashboard(); }},
        {QStringLiteral("F11"), QStringLiteral("یادآور سررسیدها"),
         QStringLiteral("چک‌ها و بدهی مشتریان"), QStringLiteral("⏰"),
         g.at(7).first, g.at(7).second, [this] { openRemindersDashboard(); }},
    };
    _quickActions = new QuickActions(actions, [this] { showShortcutsDialog(); });
    _quickSlot->addWidget(_quickActions);
    _staffCard = new StaffSummaryCard(_ports.loadStaff, [this] {
        _open(QStringLiteral("StoreEmployeesScreen"), GatedAction::HomeStaff);
    });
    _staffSlot->addWidget(_staffCard);
    _chartsCard->setHolder(_ports.statistics ? _ports.statistics(this) : nullptr);
    _products->setHolder(_ports.products ? _ports.products(this) : nullptr);
    if (InvoiceState* orders = _ports.invoiceState ? _ports.invoiceState(this) : nullptr) {
        connect(orders, &InvoiceState::changed, this, &HomeScreen::_updateBadges);
    }
    if (NotifierStoreProducts* products = _ports.products ? _ports.products(this) : nullptr) {
        connect(products, &NotifierStoreProducts::changed, this, &HomeScreen::_updateBadges);
    }
    // The connections above report later changes only, so the present orders and products are
    // counted once here.
    _updateBadges();
}

// Recounts the order badge, the low stock badge and the stock card together whenever orders or
// products change. A missing holder counts as none, which sets its badge to 0 instead of leaving
// an old number standing.
void HomeScreen::_updateBadges() {
    if (!_quickActions) {
        return;
    }
    InvoiceState* orders = _ports.invoiceState ? _ports.invoiceState(this) : nullptr;
    _quickActions->setBadge(QStringLiteral("F3"), orders ? int(orders->invoices().size()) : 0);
    int low = 0;
    if (NotifierStoreProducts* products = _ports.products ? _ports.products(this) : nullptr) {
        for (const StoreProducts& product : products->productList()) {
            // The limit of 5 is included, and so are products that have run out: counts of 0, 5
            // and 8 give a badge of 2.
            low += product.count <= 5 ? 1 : 0;
        }
    }
    _quickActions->setBadge(QStringLiteral("F10"), low);
    // Worked out when the list changes, not at every paint.
    _stockCard->setFigures(StockFigures::of(_ports.products && _ports.products(this)
                                                ? _ports.products(this)->productList()
                                                : QList<StoreProducts>{}));
}

void HomeScreen::showChartSettingsSheet() {
    auto* sheet = new ChartSettingsSheet(_chartSettings);
    // Each change takes effect at once: it is kept for the next opening of the sheet, drawn by the
    // charts card and written to the settings file. There is no confirming step, so closing the
    // sheet undoes nothing.
    connect(sheet, &ChartSettingsSheet::changed, this, [this](const HomeChartSettings& settings) {
        _chartSettings = settings;
        _chartsCard->setSettings(settings);
        _chartSettings.save(HomeChartSettings::filePath());
    });
    BottomSheetOptions options;
    // Takes 55 percent of the window's height but at least 360: a window 800 high gives 440, while
    // one 600 high would give 330 and so gets 360.
    options.height = std::max(360.0, window()->height() * 0.55);
    customModalBottomSheet(this, sheet, {}, options);
}

// Redraws the trend chart and asks for new statistics, then tells the user how the statistics
// went. Without a provider the chart is still refreshed, but no message appears.
void HomeScreen::refreshAllStatsAndCharts() {
    SalesTrendCard::refreshTrendChart();
    StatisticsProvider* stats = _ports.statistics ? _ports.statistics(this) : nullptr;
    if (!stats) {
        return;
    }
    // A refresh already running is not started again; its end answers this request too.
    auto* once = new QObject(this);
    // The helper object is the connection's context, so deleting it ends the connection and later
    // refreshes started elsewhere bring no message. Connected before refresh() is called, so an
    // end reported within that call is caught as well.
    connect(stats, &StatisticsProvider::refreshed, once, [this, stats, once] {
        once->deleteLater();
        if (stats->lastRefreshOk()) {
            showSuccess(this, QStringLiteral("نمودار روند و آمار فروش با موفقیت بروزرسانی شدند"),
                        2);
        } else {
            showError(this, QStringLiteral("بروزرسانی آمار فروش انجام نشد"), 3);
        }
    });
    stats->refresh();
}

// Shows the keys as text in a sheet; nothing here binds them, so a key changed in the handling has
// to be changed in these lists by hand. The counter's keys have their own list because the same
// key differs there: F8 opens the chart settings on this page but parks the current invoice on the
// sale page.
void HomeScreen::showShortcutsDialog() {
    static const QList<QPair<QString, QString>> homeKeys{
        {"F1", "نمایش راهنمای کلیدهای میانبر (این پنجره)"},
        {"F2", "فروش سریع (ثبت فاکتور فروش)"},
        {"F3", "سفارش‌های دریافتی (سفارشات سالن و آنلاین)"},
        {"F4", "افزودن محصول جدید به انبار"},
        {"F5", "ثبت فاکتور خرید تامین‌کننده"},
        {"F6 / Ctrl+F", "جستجوی سریع محصولات"},
        {"F7", "بروزرسانی نمودار روند و آمار فروش"},
        {"F8", "تنظیمات و شخصی‌سازی نمودار عملکرد"},
        {"F9", "هوش تجاری، تحلیل سود واقعی و ساعات اوج"},
        {"Shift+F9", "داشبورد سود و زیان لحظه‌ای (صورت مالی P&L)"},
        {"F10", "هشدارهای موجودی انبار و کالاهای منقضی"},
        {"F11", "یادآور سررسید چک‌ها و بدهی مشتریان"},
        {"Esc", "پاکسازی جستجو و لغو فوکوس"},
        {"بارکد + Enter",
         "باز کردن فوری فاکتور با بارکد اسکن‌شده"}};
    static const QList<QPair<QString, QString>> counterKeys{
        {"F8", "تعلیق فاکتور جاری (پارک سفارش)"},
        {"Ctrl+H", "مشاهده و بازیابی فاکتورهای معلق"},
        {"Ctrl+T", "افزودن تب فاکتور جدید همزمان"},
        {"F9 / Ctrl+A", "ثبت و تایید نهایی فاکتور"},
        {"F10 / Ctrl+S", "ارسال مبلغ به کارتخوان پوز"}};

    // A sheet over a dimmed window, framed like every other one, rather than a bare window.
    auto* dialog = new QWidget;
    dialog->setObjectName(QStringLiteral("shortcutsDialog"));
    dialog->setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(dialog);
    auto* title = new QLabel(QStringLiteral("⌨  کلیدهای میانبر سریع کیبورد"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    column->addWidget(title);
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    // Adds one row per key to the shared column. The description takes all the spare width and the
    // chip keeps its own size, so in this direction the chips line up at the left edge.
    auto addRows = [rows](const QList<QPair<QString, QString>>& keys) {
        for (const auto& [key, text] : keys) {
            auto* row = new QHBoxLayout;
            auto* description = new QLabel(text);
            description->setWordWrap(true);  // a long line wraps instead of leaving the sheet
            row->addWidget(description, 1);
            auto* chip = new QLabel(key);
            // The family is chosen from the chip's own text, as the labels mix Latin key names
            // with Persian words.
            chip->setFont(QFont(AppFonts::keyFamily(key)));
            chip->setStyleSheet(
                QStringLiteral("border:1px solid palette(mid);border-radius:4px;padding:1px 6px;"));
            row->addWidget(chip);
            rows->addLayout(row);
        }
    };
    addRows(homeKeys);
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    rows->addWidget(line);
    auto* counterHeading = new QLabel(QStringLiteral("کلیدهای میانبر درون صفحه فاکتور فروش:"));
    counterHeading->setFont(bold);
    rows->addWidget(counterHeading);
    addRows(counterKeys);
    auto* area = scrollColumn(list);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(area, 1);
    auto* understood = new QPushButton(QStringLiteral("متوجه شدم"));
    // The widget is only the content of the sheet that customModalBottomSheet puts around it, so
    // the button closes the enclosing sheet and not just this widget.
    connect(understood, &QPushButton::clicked, dialog,
            [dialog] { CustomModalBottomSheet::closeEnclosing(dialog); });
    column->addWidget(understood);
    BottomSheetOptions options;
    options.width = std::min(640, window()->width());
    // At most 720, and otherwise 40 less than the window: a window 700 high gives 660, one 900
    // high gives 720. The width is held to the window in the same way, without a margin.
    options.height = std::min(720, window()->height() - 40);
    customModalBottomSheet(this, dialog, {}, options);
}

QDialog* HomeScreen::updateDialog() const {
    return _updateDialog;
}

void HomeScreen::showUpdateDialog(bool mandatory) {
    // The check may report an update again while the dialog is up; the one already shown stays,
    // with the text and buttons it was built with.
    if (_updateDialog) {
        return;
    }
    auto* dialog = new UpdateDialog(window());
    _updateDialog = dialog;
    dialog->setObjectName(QStringLiteral("updateDialog"));
    dialog->setLayoutDirection(Qt::RightToLeft);
    dialog->setModal(true);
    // Closing through accept() also frees the dialog, so no other code has to delete it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Neither a click outside, Escape nor the window's close button dismisses it.
    dialog->setWindowFlags((dialog->windowFlags() | Qt::CustomizeWindowHint) &
                           ~Qt::WindowCloseButtonHint);
    auto* column = new QVBoxLayout(dialog);
    auto* title = new QLabel(QStringLiteral("نسخه جدید منتشر شد"));
    title->setAlignment(Qt::AlignCenter);
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    column->addWidget(title);
    auto* text = new QLabel(
        mandatory
            ? QStringLiteral(
                  "نسخه فعلی شما منقضی شده است. برای ادامه استفاده از نرم‌افزار، حتماً باید آن را از طریق بازار یا لینک مستقیم به روز کنید.")
            : QStringLiteral(
                  "نرم افزار را از طریق بازار یا دانلود مستقیم، به روز کنید. در صورت به روز نشدن نرم افزار ابتدا نسخه قبلی را حذف کنید سپس نسخه جدید را نصب نمایید"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    auto* buttons = new QHBoxLayout;
    auto* download = new QPushButton(QStringLiteral("دانلود مستقیم"));
    download->setObjectName(QStringLiteral("directDownload"));
    buttons->addWidget(download);
    connect(download, &QPushButton::clicked, dialog, [this, dialog] {
        // The download page is the server's base address; the dialog stays open.
        const bool opened = _ports.launchUrl && _ports.launchUrl(QUrl(constants::siteAPI()));
        if (!opened) {
            showError(dialog, QStringLiteral("امکان دانلود نرم افزار وجود ندارد"), 4);
        }
    });
    // A mandatory update gets no close button. As reject() does nothing, the download button is
    // then the only control and pressing it leaves the dialog in place.
    if (!mandatory) {
        auto* close = new QPushButton(QStringLiteral("بستن"));
        close->setObjectName(QStringLiteral("closeUpdate"));
        buttons->addWidget(close);
        connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    }
    column->addLayout(buttons);
    // open() returns at once, where exec() would run an event loop of its own, so the caller
    // carries on while the dialog waits for the user.
    dialog->open();
}
