/*
 * Builds the analytics page and runs its reads. loadAllAnalytics() starts a read tagged with a
 * generation number, the answer fills the fields, and _render() passes those fields on to the
 * widgets. When a tab reports nearEnd, the matching load-more function appends a further page to
 * its list. The callbacks compare the generation they captured with _generation, so an answer
 * belonging to a replaced load is dropped. Quiet reloads asked for during a read collapse into one
 * follow-up read.
 */
#include "screens/analytics/analytics_dashboard_screen.h"

#include "components/sale_follower.h"
#include "components/show_message.h"
#include "screens/analytics/analytics_profit_tab.h"
#include "screens/analytics/best_sellers_tab.h"
#include "screens/analytics/dashboard_body.h"
#include "screens/analytics/dashboard_loading_view.h"
#include "screens/analytics/inventory_alerts_sheet.h"
#include "screens/analytics/management_openers.h"
#include "screens/analytics/stock_alerts_tab.h"
#include "screens/components/dashboard_parts.h"
#include "theme/app_theme.h"
#include "util/freed_memory.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

using dashboard::label;

// The order here is the order of the chips. _render() pairs _chips[i] with kPeriods.at(i), so the
// chips must be created by walking this list.
const QList<AnalyticsPeriod> kPeriods{AnalyticsPeriod::today,      AnalyticsPeriod::yesterday,
                                      AnalyticsPeriod::last7Days,  AnalyticsPeriod::currentMonth,
                                      AnalyticsPeriod::last30Days, AnalyticsPeriod::allTime};

}  // namespace

AnalyticsDashboardScreen::AnalyticsDashboardScreen(DB& db, QWidget* parent)
    : QWidget(parent), _db(db) {
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    QBoxLayout* head = dashboard::header(
        this, QStringLiteral("insights"), QStringLiteral("هوش تجاری و گزارشات فروشگاه"),
        QStringLiteral("تحلیل سود ناخالص، اقلام پرفروش، ساعات اوج و هشدار انبار"));
    auto* profitLoss = new QPushButton(QStringLiteral("سود و زیان"), this);
    profitLoss->setToolTip(QStringLiteral("داشبورد سود و زیان لحظه‌ای"));
    connect(profitLoss, &QPushButton::clicked, this,
            [this] { openProfitLossDashboard(_db, this); });
    auto* reminders = new QPushButton(QStringLiteral("یادآور سررسیدها"), this);
    reminders->setProperty("variant", QStringLiteral("outlined"));
    reminders->setToolTip(
        QStringLiteral("یادآور سررسید چک‌ها و بدهی مشتریان"));
    connect(reminders, &QPushButton::clicked, this, [this] { openRemindersDashboard(_db, this); });
    _shortage = new QToolButton(this);
    _shortage->setToolButtonStyle(Qt::ToolButtonTextOnly);
    AppTheme::whenApplied(_shortage, [this](const ThemeColors& c) {
        _shortage->setStyleSheet(QStringLiteral("QToolButton { background: %1; color: %2; "
                                                "border-radius: 12px; padding: 4px 10px; }")
                                     .arg(c.danger.name(), c.onPrimary.name()));
    });
    connect(_shortage, &QToolButton::clicked, this,
            [this] { openInventoryAlertsSheet(this, 0.85); });
    auto* refresh =
        dashboard::iconButton(QStringLiteral("refresh"), QStringLiteral("بروزرسانی گزارش"), this);
    connect(refresh, &QToolButton::clicked, this, [this] { loadAllAnalytics(); });
    head->addWidget(profitLoss);
    head->addWidget(reminders);
    head->addWidget(_shortage);
    head->addWidget(refresh);
    layout->addLayout(head);

    auto* chips = new QHBoxLayout;
    for (AnalyticsPeriod period : kPeriods) {
        QPushButton* chip = dashboard::chip(AnalyticsService::periodLabel(period), this);
        connect(chip, &QPushButton::clicked, this, [this, period] { changePeriod(period); });
        _chips << chip;
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    layout->addLayout(chips);

    _loadingView = new DashboardLoadingView(
        _db.filePath(),
        QStringLiteral("در حال تحلیل داده‌های فروش و هوش تجاری..."),
        this);
    _tabs = new QTabWidget(this);
    _body = new DashboardBody(_loadingView, _tabs, dashboard::unreadableNotice(this), this);
    layout->addWidget(_body, 1);
    // Sales made, edited, paid or deleted on any device show without the refresh button.
    new SaleFollower(this, [this] { loadAllAnalytics(true); });
    // This must come last: a load that is not quiet renders at once, and _render() uses the chips,
    // the shortage button, the loading view and the body created above.
    loadAllAnalytics();
}

AnalyticsDashboardScreen::~AnalyticsDashboardScreen() {
    _ticket->supersede();  // nobody is left to show it
    // A whole-store read leaves tens of megabytes freed in the reading thread's arena.
    freedmemory::giveBack();
}

int AnalyticsDashboardScreen::peakHour(const QList<HourlySalesInsight>& hours) {
    int peak = -1;
    double best = 0;
    for (const HourlySalesInsight& h : hours) {
        // Since best starts at 0, an hour without sales would pass the >= test, so sales above 0
        // are asked for as well. With 9:200, 14:500 and 18:500 the answer is 18, given a list in
        // hour order; sales at hour 3 are ignored however high.
        if (h.hour >= 8 && h.sales > 0 && h.sales >= best) {
            best = h.sales;
            peak = h.hour;
        }
    }
    return peak;
}

void AnalyticsDashboardScreen::changePeriod(AnalyticsPeriod period) {
    if (period == _period) {
        // Clicking a checkable chip can flip its own tick. Rendering sets the ticks from _period
        // again, so the chip of the current period stays marked without a new read.
        _render();
        return;
    }
    _period = period;
    loadAllAnalytics();
}

void AnalyticsDashboardScreen::loadAllAnalytics(bool quiet) {
    // However many quiet requests arrive during a read, they set the same flag and cost one more
    // read. A load that is not quiet passes this test and replaces the read under way.
    if (quiet && _reading) {
        _readAgain = true;
        return;
    }
    // The read starting now is newer than any reload still owed, so the debt is cleared.
    _readAgain = false;
    _reading = true;
    // The number is captured by the callbacks of this load and of the pages fetched after it. Any
    // later load raises it, which makes their answers stale.
    const int generation = ++_generation;
    ++_loadCount;
    _loadingView->setWaitsForBook(AnalyticsService::readsTheBook(_period));
    // A quiet load leaves _isLoading alone, so the tabs stay visible and usable while it reads.
    // Otherwise the loading page is shown before the read is even requested.
    if (!quiet) {
        _isLoading = true;
        _hasMoreProducts = true;
        _hasMoreAlerts = true;
        _render();
    }
    // One read of the page in flight: the one it replaces stops at its next invoice.
    _ticket->supersede();
    _ticket = std::make_shared<ReadTicket>();
    dashboard::onResult(this, AnalyticsService::instance().getFigures(_period, _ticket),
                        [this, generation](const ReadResult<AnalyticsFigures>& answer) {
                            // A stale answer must return before it touches _reading, which now
                            // belongs to the newer load. If load 4 is replaced by load 5, answer 4
                            // finds 4 != 5 and leaves _reading true until answer 5 arrives.
                            if (generation != _generation) {
                                return;  // a newer load replaced this one
                            }
                            // One unreadable figure and the page shows none.
                            _readFailed = !answer.ok;
                            const AnalyticsFigures& f = answer.value;
                            _summary = f.summary;
                            _topProducts = f.topProducts;
                            _hours = f.hours;
                            _alertSummary = f.alertsSummary;
                            _alerts = f.alerts;
                            // A full page means there may be more, a short one means the end. When
                            // the list ends exactly on a full page, one more request comes back
                            // empty and clears the flag in the load-more function.
                            _hasMoreProducts =
                                _topProducts.size() >= AnalyticsService::kTopPageSize;
                            _hasMoreAlerts = _alerts.size() >= AnalyticsService::kAlertPageSize;
                            _isLoading = false;
                            _reading = false;
                            _render();
                            // _reading is already false here; were it still true, the quiet call
                            // would just set _readAgain again and return without reading.
                            if (_readAgain) {
                                loadAllAnalytics(true);
                            }
                        });
}

// The number of products already held is the offset of the next page, so with 15 held the request
// starts at 15. The first test keeps repeated nearEnd signals from fetching the same page twice.
void AnalyticsDashboardScreen::loadMoreTopProducts() {
    if (_loadingMoreProducts || !_hasMoreProducts || _isLoading) {
        return;
    }
    _loadingMoreProducts = true;
    // The generation is read, not raised: a further page belongs to the load whose list it
    // extends. It also shares that load's ticket, so the next full load supersedes this read too.
    const int generation = _generation;
    dashboard::onResult(this,
                        AnalyticsService::instance().getTopSellingProducts(
                            _period, int(_topProducts.size()), _ticket),
                        [this, generation](const ReadResult<QList<TopProductInsight>>& answer) {
                            // This is cleared before the stale check. If a stale answer returned
                            // first, the flag would stay true and block paging from then on.
                            _loadingMoreProducts = false;
                            if (generation != _generation) {
                                return;
                            }
                            // A failed page leaves the list and _hasMoreProducts as they were, so
                            // the next nearEnd asks for the same offset again.
                            if (!answer.ok) {
                                showError(this, dashboard::unreadableText(), 3);
                                return;
                            }
                            const QList<TopProductInsight>& page = answer.value;
                            _topProducts.append(page);
                            if (page.size() < AnalyticsService::kTopPageSize) {
                                _hasMoreProducts = false;
                            }
                            _render();
                        });
}

// Works as loadMoreTopProducts() does, but the request carries neither a period nor a ticket. A
// newer load therefore does not supersede this read through the ticket; its answer is dropped by
// the generation test instead.
void AnalyticsDashboardScreen::loadMoreInventoryAlerts() {
    if (_loadingMoreAlerts || !_hasMoreAlerts || _isLoading) {
        return;
    }
    _loadingMoreAlerts = true;
    const int generation = _generation;
    dashboard::onResult(this,
                        AnalyticsService::instance().getInventoryAlertItems(int(_alerts.size())),
                        [this, generation](const ReadResult<QList<InventoryAlertItem>>& answer) {
                            _loadingMoreAlerts = false;
                            if (generation != _generation) {
                                return;
                            }
                            if (!answer.ok) {
                                showError(this, dashboard::unreadableText(), 3);
                                return;
                            }
                            const QList<InventoryAlertItem>& page = answer.value;
                            _alerts.append(page);
                            if (page.size() < AnalyticsService::kAlertPageSize) {
                                _hasMoreAlerts = false;
                            }
                            _render();
                        });
}

// Brings the widgets in line with the fields and can be called in any state. Chips and the
// shortage button are updated before the early returns, so they follow the fields while loading
// and after a failure too.
void AnalyticsDashboardScreen::_render() {
    for (int i = 0; i < _chips.size(); ++i) {
        _chips[i]->setChecked(kPeriods.at(i) == _period);
    }
    // Critical and warning items count together: 3 critical and 5 warning show 8, and a sum of 0
    // hides the button.
    const qint64 shortage = _alertSummary.criticalCount + _alertSummary.warningCount;
    _shortage->setVisible(shortage > 0);
    _shortage->setText(QString::number(shortage) + QStringLiteral(" کسری انبار"));
    _shortage->setToolTip(QString::number(shortage) + QStringLiteral(" کالای بحرانی در انبار"));
    // Loading is tested before failure because _readFailed keeps the last load's result until the
    // next answer; in the other order, a retry would show the failure page instead of the loading
    // page.
    if (_isLoading) {
        _body->showPage(DashboardBody::Loading);
        return;
    }
    if (_readFailed) {
        _body->showPage(DashboardBody::Unreadable);
        return;
    }
    // The three pages are created together, so _profitPage alone tells whether they exist. They
    // must exist before the calls below, which use them unchecked.
    if (!_profitPage) {
        _buildTabs();
    }
    _profitPage->showFigures(_summary, _hours);
    _productsPage->showProducts(_topProducts, _period, _loadingMoreProducts);
    _stockPage->showAlerts(_alertSummary, _alerts, _loadingMoreAlerts);
    _body->showPage(DashboardBody::Figures);
}

void AnalyticsDashboardScreen::_buildTabs() {
    _profitPage = new AnalyticsProfitTab(_tabs);
    connect(_profitPage, &AnalyticsProfitTab::profitLossRequested, this,
            [this] { openProfitLossDashboard(_db, this); });
    _productsPage = new BestSellersTab(_tabs);
    // Paging is driven by the tabs: nearEnd leads to a load-more function, whose answer renders
    // the longer list. The guards there make extra signals harmless to the offset.
    connect(_productsPage, &BestSellersTab::nearEnd, this,
            &AnalyticsDashboardScreen::loadMoreTopProducts);
    _stockPage = new StockAlertsTab(_tabs);
    connect(_stockPage, &StockAlertsTab::nearEnd, this,
            &AnalyticsDashboardScreen::loadMoreInventoryAlerts);
    _tabs->addTab(_profitPage, QStringLiteral("سودآوری و ساعات اوج"));
    _tabs->addTab(_productsPage, QStringLiteral("۱۰ کالای پرفروش"));
    _tabs->addTab(_stockPage, QStringLiteral("هشدارهای انبار"));
}
