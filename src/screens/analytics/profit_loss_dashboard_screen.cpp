/*
 * Shows the profit-and-loss statement of a chosen period or custom range in four tabs, and keeps
 * it fresh. Choosing a period, a range or refresh starts a visible load; the live timer and
 * followed sales start silent ones that leave the current figures up meanwhile. Each answer is
 * stored and then rendered, and rendering picks the loading, unreadable or figures page from the
 * state fields. A load number and a ticket tie every read to the latest request, so the period and
 * range must be set before a load starts.
 */
#include "screens/analytics/profit_loss_dashboard_screen.h"

#include "components/jalali_date_picker.h"
#include "components/jalali_date_range_picker.h"
#include "components/sale_follower.h"
#include "components/show_message.h"
#include "route/navigator.h"
#include "screens/components/dashboard_parts.h"
#include "providers/access_gate.h"
#include "screens/analytics/dashboard_body.h"
#include "screens/analytics/dashboard_loading_view.h"
#include "screens/analytics/expense_breakdown_tab.h"
#include "screens/analytics/figure_row_list.h"
#include "screens/analytics/management_openers.h"
#include "screens/analytics/profit_loss_statement_tab.h"
#include "screens/components/management_ports.h"
#include "screens/expenses/add_new_expense.h"
#include "theme/app_theme.h"
#include "util/freed_memory.h"
#include "util/bidi_text.h"
#include "util/worker_result.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Shared by all screens in the process, 30 seconds unless changed.
int gLiveIntervalMs = 30'000;

// _render() pairs these entries with the chip buttons by index, so the buttons must be made in
// this order and stay one per entry.
const QList<std::pair<AnalyticsPeriod, QString>> kChips{
    {AnalyticsPeriod::today, QStringLiteral("امروز (لحظه‌ای)")},
    {AnalyticsPeriod::yesterday, QStringLiteral("دیروز")},
    {AnalyticsPeriod::last7Days, QStringLiteral("۷ روز اخیر")},
    {AnalyticsPeriod::currentMonth, QStringLiteral("ماه جاری")},
    {AnalyticsPeriod::last30Days, QStringLiteral("۳۰ روز اخیر")},
    {AnalyticsPeriod::allTime, QStringLiteral("کل دوره")},
};

using dashboard::amount;
using dashboard::label;
using dashboard::percentWithSign;

QWidget* emptyText(const QString& text, QWidget* parent) {
    auto* l = label(text, 14, true, parent);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

}  // namespace

// A running timer keeps its old interval; the new one is used when _setupLiveTimer() next starts a
// timer, on a new screen or after a change of period.
void ProfitLossDashboardScreen::setLiveIntervalMilliseconds(int milliseconds) {
    gLiveIntervalMs = milliseconds;
}

ProfitLossDashboardScreen::ProfitLossDashboardScreen(DB& db, QWidget* parent)
    : QWidget(parent), _db(db) {
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    QBoxLayout* head = dashboard::header(
        this, QStringLiteral("account_balance_wallet"),
        QStringLiteral("داشبورد سود و زیان لحظه‌ای"),
        QStringLiteral(
            "صورت سود و زیان عملیاتی، بهای تمام‌شده و تحلیل هزینه‌های فروشگاه"));
    auto* live = label(QStringLiteral("لحظه‌ای"), 11, true, this);
    AppTheme::whenApplied(live, [live](const ThemeColors& c) {
        live->setStyleSheet(QStringLiteral("color: %1; border: 1px solid %1; border-radius: 8px; "
                                           "padding: 1px 6px;")
                                .arg(c.success.name()));
    });
    // The position counts the items that dashboard::header() has already put in the row, so a
    // change there moves this badge.
    head->insertWidget(3, live);
    auto* addExpense = new QPushButton(QStringLiteral("+ ثبت هزینه"), this);
    connect(addExpense, &QPushButton::clicked, this,
            &ProfitLossDashboardScreen::openAddNewExpenseModal);
    auto* reminders = new QPushButton(QStringLiteral("یادآور سررسیدها"), this);
    reminders->setProperty("variant", QStringLiteral("outlined"));
    connect(reminders, &QPushButton::clicked, this, [this] { openRemindersDashboard(_db, this); });
    auto* print = new QPushButton(QStringLiteral("چاپ صورت مالی"), this);
    print->setProperty("variant", QStringLiteral("outlined"));
    connect(print, &QPushButton::clicked, this,
            &ProfitLossDashboardScreen::showPrintStatementDialog);
    auto* refresh = dashboard::iconButton(
        QStringLiteral("refresh"), QStringLiteral("بروزرسانی داده‌ها"), this);
    connect(refresh, &QToolButton::clicked, this, [this] { loadStatement(); });
    for (QWidget* w : std::initializer_list<QWidget*>{addExpense, reminders, print, refresh}) {
        head->addWidget(w);
    }
    layout->addLayout(head);

    auto* chipRow = new QHBoxLayout;
    // The period is copied into each lambda, since the loop variable is gone by the time a chip is
    // clicked.
    for (const auto& [period, text] : kChips) {
        QPushButton* chip = dashboard::chip(text, this);
        connect(chip, &QPushButton::clicked, this,
                [this, period = period] { selectPeriod(period); });
        _chips << chip;
        chipRow->addWidget(chip);
    }
    _rangeChip = dashboard::chip(QStringLiteral("بازه دلخواه شمسی..."), this);
    _rangeChip->setObjectName(QStringLiteral("customRangeChip"));
    connect(_rangeChip, &QPushButton::clicked, this,
            &ProfitLossDashboardScreen::_openCustomDateRangePicker);
    chipRow->addWidget(_rangeChip);
    chipRow->addStretch(1);
    layout->addLayout(chipRow);

    _loadingView = new DashboardLoadingView(
        _db.filePath(),
        QStringLiteral("در حال محاسبه صورت سود و زیان لحظه‌ای..."),
        this);
    _tabs = new QTabWidget(this);
    _body = new DashboardBody(_loadingView, _tabs, dashboard::unreadableNotice(this), this);
    layout->addWidget(_body, 1);

    // The tick loads silently, so the figures stay on screen instead of giving way to the loading
    // page every interval.
    _liveTimer = new QTimer(this);
    connect(_liveTimer, &QTimer::timeout, this, [this] { loadStatement(true); });
    // Sales made, edited, paid or deleted on any device show in whatever period is chosen.
    new SaleFollower(this, [this] { loadStatement(true); });
    // From here on the chips, the range chip, the body and the timer are all used, so they must
    // have been created above.
    _render();
    loadStatement();
    _setupLiveTimer();
}

ProfitLossDashboardScreen::~ProfitLossDashboardScreen() {
    // Tells a read still in flight that its result is no longer wanted. The ticket is used without
    // a null check here and in loadStatement(), so it must never be null.
    _ticket->supersede();  // nobody is left to show it
    // A whole-store read leaves tens of megabytes freed in the reading thread's arena.
    freedmemory::giveBack();
}

bool ProfitLossDashboardScreen::isLive() const {
    return _liveTimer->isActive();
}

// Only today without a custom range is refreshed by the clock. The timer is stopped first in every
// case, so leaving today ends the ticks, and coming back starts a full interval. Call it after
// changing the period or the range, as it reads both.
void ProfitLossDashboardScreen::_setupLiveTimer() {
    _liveTimer->stop();
    if (_selectedPeriod == AnalyticsPeriod::today && !_customStart) {
        _liveTimer->start(gLiveIntervalMs);
    }
}

void ProfitLossDashboardScreen::selectPeriod(AnalyticsPeriod period) {
    // Nothing needs reading for the period already shown; the render only puts the chips' checked
    // state back in line after the click. With a custom range set the test fails even for the same
    // period, because the range is what is being shown and has to be cleared.
    if (period == _selectedPeriod && !_customStart) {
        _render();
        return;
    }
    _selectedPeriod = period;
    _customStart.reset();
    _customEnd.reset();
    _setupLiveTimer();
    loadStatement();
}

// The dates may come in either order: 10 May and 2 May are stored as 2 May to 10 May. The selected
// period keeps its value, but while a start date is set the range takes its place, both in the
// chips and for the timer.
void ProfitLossDashboardScreen::setCustomRange(const QDate& start, const QDate& end) {
    _customStart = std::min(start, end);
    _customEnd = std::max(start, end);
    _setupLiveTimer();
    loadStatement();
}

void ProfitLossDashboardScreen::_openCustomDateRangePicker() {
    _render();  // the chip keeps its state until a range is chosen
    // The picker answers later, when this screen may already be gone; the guarded pointer then
    // reads as null and the answer is dropped. A picker closed without a range changes nothing.
    QPointer<ProfitLossDashboardScreen> self(this);
    const QDate today = managementPorts().today();
    const QDate first = JalaliDatePicker::fromJalali(1390, 1, 1);
    const QDate last = JalaliDatePicker::fromJalali(1450, 12, 1);
    showJalaliDateRangePicker(this, today, today, first, last,
                              [self](std::optional<QPair<QDate, QDate>> range) {
                                  if (self && range) {
                                      self->setCustomRange(range->first, range->second);
                                  }
                              });
}

// A silent request during a read only leaves a note, so a burst of changes costs one more read,
// not one each: three requests during a read lead to a single follow-up. A request that is not
// silent replaces the running read at once, because the period or range may have changed.
void ProfitLossDashboardScreen::loadStatement(bool isSilent) {
    if (isSilent && _reading) {
        _readAgain = true;
        return;
    }
    // The read starting now is newer than any noted request, so it answers that request as well.
    _readAgain = false;
    _reading = true;
    // The callback keeps this number and compares it with the latest. If load 4 is still being
    // read when load 5 starts, the answer to 4 is dropped and leaves _reading set, as load 5 is
    // still under way.
    const int generation = ++_generation;
    ++_loadCount;
    _loadingView->setWaitsForBook(
        ProfitLossService::readsTheBook(_selectedPeriod, _customStart, _customEnd));
    // A silent load skips this, so the current page stays up until the answer arrives.
    if (!isSilent) {
        _isLoading = true;
        _render();
    }
    // One read of the page in flight: the one it replaces stops at its next invoice.
    _ticket->supersede();
    // Each read needs a fresh ticket, since the old one has just been marked as superseded.
    _ticket = std::make_shared<ReadTicket>();
    workerresult::onResult(this,
                           ProfitLossService::instance().getProfitLossStatement(
                               _selectedPeriod, _customStart, _customEnd, _ticket),
                           [this, generation](const ReadResult<ProfitLossStatement>& answer) {
                               if (generation != _generation) {
                                   return;  // a newer load replaced this one
                               }
                               // Must be cleared before the follow-up load below, which would
                               // otherwise see a read in progress, set the note again and never
                               // start.
                               _reading = false;
                               // A failed read leaves the previous statement in place but does not
                               // show it: the flag sends _render() to the unreadable page, even
                               // after a silent load, until a later read succeeds.
                               _readFailed = !answer.ok;
                               if (answer.ok) {
                                   _statement = answer.value;
                               }
                               _isLoading = false;
                               _render();
                               if (_readAgain) {
                                   loadStatement(true);
                               }
                           });
}

void ProfitLossDashboardScreen::openAddNewExpenseModal() {
    if (!accessgate::allow(this, GatedAction::ProfitLossExpenses)) {
        return;
    }
    // The form can outlive this screen, so its callback checks the guarded pointer before loading
    // again. The load is a visible one, and it replaces any read that began before the expense was
    // added.
    QPointer<ProfitLossDashboardScreen> self(this);
    AddNewExpense::open(this, 0.85, [self] {
        if (self) {
            self->loadStatement();
        }
    });
}

void ProfitLossDashboardScreen::showPrintStatementDialog() {
    if (_readFailed) {
        showError(this, dashboard::unreadableText(), 3);  // never a statement of zeros
        return;
    }
    // The text is taken once, as the dialog opens. A live refresh in the meantime changes neither
    // the box nor what the copy button puts on the clipboard, so the two always agree.
    const QString text = ProfitLossService::summaryText(_statement);
    auto* dialog = new QDialog(this);
    // open() returns at once, so no code here is left to delete the dialog; it deletes itself when
    // closed by either button.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("printStatementDialog"));
    dialog->setLayoutDirection(Qt::RightToLeft);
    dialog->setWindowTitle(QStringLiteral(
        "خلاصه صورت مالی جهت چاپ یا اشتراک‌گذاری"));
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(label(dialog->windowTitle(), 15, true, dialog));
    auto* box = new QPlainTextEdit(text, dialog);
    box->setReadOnly(true);
    box->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    box->setFixedWidth(450);
    box->setMinimumHeight(300);
    layout->addWidget(box);
    auto* row = new QHBoxLayout;
    auto* copy = new QPushButton(QStringLiteral("کپی متن"), dialog);
    copy->setObjectName(QStringLiteral("copyStatement"));
    auto* close = new QPushButton(QStringLiteral("بستن"), dialog);
    close->setProperty("variant", QStringLiteral("text"));
    // The dialog is the context object, so the connection ends with it. The message is attached to
    // the screen instead, because the dialog is closing by then.
    connect(copy, &QPushButton::clicked, dialog, [this, dialog, text] {
        QApplication::clipboard()->setText(text);
        dialog->accept();
        showSuccess(this, QStringLiteral("متن صورت مالی با موفقیت در حافظه کپی شد"), 2);
    });
    connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    row->addWidget(copy);
    row->addWidget(close);
    layout->addLayout(row);
    dialog->open();
}

// Chips and range text are updated before the early returns, so a new choice is marked while its
// statement is still being read. Loading is tested before failure, so a retry after a failed read
// shows the loading page.
void ProfitLossDashboardScreen::_render() {
    for (int i = 0; i < _chips.size(); ++i) {
        _chips[i]->setChecked(!_customStart && kChips.at(i).first == _selectedPeriod);
    }
    _rangeChip->setChecked(_customStart.has_value());
    // Two dates around a Persian word: read right to left whatever the button's direction.
    // The chosen range, also while its statement is read (the last statement may be another's).
    _rangeChip->setText(_customStart
                            ? biditext::rightToLeft(ProfitLossService::_formatDateRangeDisplay(
                                  _customStart, _customEnd, _selectedPeriod))
                            : QStringLiteral("بازه دلخواه شمسی..."));
    if (_isLoading) {
        _body->showPage(DashboardBody::Loading);
        return;
    }
    if (_readFailed) {
        _body->showPage(DashboardBody::Unreadable);
        return;
    }
    // The tabs are built on the first readable statement and reused afterwards, so nothing may
    // touch their pages before this point.
    if (!_statementPage) {
        _buildTabs();
    }
    _statementPage->showStatement(_statement);
    _showDailyTrend();
    _expensesPage->showStatement(_statement);
    _showCategories();
    _body->showPage(DashboardBody::Figures);
}

// The tab order is fixed here, and _showDailyTrend() and _showCategories() rely on it: index 1 is
// the daily trend and index 3 the categories. Those two tabs start with their empty texts, and
// _placeTab() swaps in the lists once there are rows.
void ProfitLossDashboardScreen::_buildTabs() {
    _statementPage = new ProfitLossStatementTab(_tabs);
    _dailyList = new FigureRowList(0, {}, _tabs);
    _dailyEmpty = emptyText(
        QStringLiteral(
            "داده‌ای برای روند روزانه در این بازه یافت نشد."),
        _tabs);
    _expensesPage = new ExpenseBreakdownTab(_tabs);
    connect(_expensesPage, &ExpenseBreakdownTab::addExpenseRequested, this,
            &ProfitLossDashboardScreen::openAddNewExpenseModal);
    _categoryList = new FigureRowList(0, {}, _tabs);
    _categoryEmpty = emptyText(
        QStringLiteral(
            "داده‌ای از دسته‌بندی کالاها در این بازه یافت نشد."),
        _tabs);
    _tabs->addTab(_statementPage, QStringLiteral("صورت سود و زیان و نقطه سربه سر"));
    _tabs->addTab(_dailyEmpty, QStringLiteral("روند روزانه سود و زیان"));
    _tabs->addTab(_expensesPage, QStringLiteral("تفکیک هزینه‌های جاری"));
    _tabs->addTab(_categoryEmpty,
                  QStringLiteral("سودآوری دسته‌بندی کالاها"));
    // The lists are children of the tab widget without being tabs yet, so they would appear on top
    // of it if left unhidden.
    _dailyList->hide();
    _categoryList->hide();
}

// Removing a tab does not delete its page, so the list and its empty text can trade places any
// number of times.
void ProfitLossDashboardScreen::_placeTab(int index, QWidget* page) {
    QWidget* shown = _tabs->widget(index);
    if (shown == page) {
        return;
    }
    // Removing and inserting can move the selection, so it is noted first and restored last. With
    // tab 1 open, its removal makes another tab current, and setting index 1 again lands on the
    // new page. With tab 3 open, removing tab 1 shifts it to 2 and the insertion brings it back to
    // 3.
    const int current = _tabs->currentIndex();
    const QString title = _tabs->tabText(index);
    _tabs->removeTab(index);
    shown->hide();  // kept for the next statement that needs it
    _tabs->insertTab(index, page, title);
    _tabs->setCurrentIndex(current);
}

void ProfitLossDashboardScreen::_showDailyTrend() {
    const QList<DailyProfitPoint>& points = _statement.dailyTrend;
    if (points.isEmpty()) {
        _placeTab(1, _dailyEmpty);
        return;
    }
    // The day with the highest revenue sets the full bar: revenues of 200, 500 and 0 give shares
    // of 0.4, 1 and 0. If no day has revenue the top stays 0, and the row maker uses a share of 0
    // instead of dividing by it.
    double top = 0;
    for (const DailyProfitPoint& p : points) {
        top = std::max(top, double(p.revenue));
    }
    // A row's texts are written when it is painted: a whole period holds thousands of days.
    _dailyList->setRows(int(points.size()), [points, top](int at) {
        const DailyProfitPoint& p = points.at(at);
        // Zero counts as a gain: it gets the plus sign and the success tone. For a loss no sign is
        // added here.
        return FigureRow{p.label,
                         QStringLiteral("فروش: ") + amount(p.revenue) + QStringLiteral(" ت"),
                         QStringLiteral("سود خالص: ") +
                             dashboard::ltr((p.netProfit >= 0 ? QStringLiteral("+") : QString()) +
                                            ProfitLossService::_formatNumber(p.netProfit)) +
                             QStringLiteral(" ت"),
                         p.netProfit >= 0,
                         top > 0 ? p.revenue / top : 0,
                         QStringLiteral("بهای تمام‌شده: ") + amount(p.costOfGoods) +
                             QStringLiteral(" ت   هزینه‌های روز: ") +
                             amount(p.expenses) + QStringLiteral(" ت   سود ناخالص: ") +
                             amount(p.grossProfit) + QStringLiteral(" ت"),
                         QString()};
    });
    _placeTab(1, _dailyList);
}

void ProfitLossDashboardScreen::_showCategories() {
    const QList<CategoryProfitItem>& items = _statement.categoryProfitability;
    if (items.isEmpty()) {
        _placeTab(3, _categoryEmpty);
        return;
    }
    // The divisor is the gross profit of the whole statement, with 1 in its place when that is
    // zero or negative, so the division below is never by zero.
    const double whole = _statement.grossProfit > 0 ? _statement.grossProfit : 1;
    _categoryList->setRows(int(items.size()), [items, whole](int at) {
        const CategoryProfitItem& item = items.at(at);
        // With a gross profit of 1000, a category profit of 250 gives a share of 0.25, written as
        // 25 percent in the foot. A category with a loss is held at 0, so its bar is empty while
        // its figure still shows the loss.
        const double share = std::clamp(item.profit / whole, 0.0, 1.0);
        return FigureRow{item.category,
                         QStringLiteral("فروش خالص: ") + amount(item.revenue) +
                             QStringLiteral(" ت (") + QString::number(item.unitsSold) +
                             QStringLiteral(" عدد)"),
                         QStringLiteral("سود: ") + amount(item.profit) + QStringLiteral(" ت"),
                         true,
                         share,
                         QStringLiteral("بهای تمام‌شده: ") + amount(item.costOfGoods) +
                             QStringLiteral(" ت"),
                         QStringLiteral("حاشیه سود: ") + percentWithSign(item.margin) +
                             QStringLiteral("   سهم از سود کل: ") + percentWithSign(share * 100)};
    });
    // Done after setRows(), so the list already holds the new rows when it comes into view.
    _placeTab(3, _categoryList);
}
