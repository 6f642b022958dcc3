#include "screens/analytics/profit_loss_dashboard_screen.h"

#include "components/jalali_date_picker.h"
#include "components/jalali_date_range_picker.h"
#include "components/sale_follower.h"
#include "components/show_message.h"
#include "route/navigator.h"
#include "screens/components/dashboard_parts.h"
#include "providers/access_gate.h"
#include "screens/analytics/figure_row_list.h"
#include "screens/analytics/management_openers.h"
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
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

int gLiveIntervalMs = 30'000;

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

// A statement line's value: the magnitude, a space, and "-" below zero.
QString lineValue(double value) {
    return amount(std::fabs(value)) + (value < 0 ? QStringLiteral(" -") : QStringLiteral(" "));
}

// A share of the period's sales: with no sales there is no share to show, and "0.0%" beside a
// real cost would read as none.
QString shareOfSales(double ratio, const ProfitLossStatement& s) {
    return s.netRevenue > 0 ? percentWithSign(ratio) : QStringLiteral("—");
}

QWidget* emptyText(const QString& text, QWidget* parent) {
    auto* l = label(text, 14, true, parent);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

}  // namespace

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

    _body = new QStackedWidget(this);
    auto* loading = emptyText(
        QStringLiteral("در حال محاسبه صورت سود و زیان لحظه‌ای..."),
        _body);
    _body->addWidget(loading);
    _tabs = new QTabWidget(_body);
    _body->addWidget(_tabs);
    _body->addWidget(dashboard::unreadableNotice(_body));
    layout->addWidget(_body, 1);

    _liveTimer = new QTimer(this);
    connect(_liveTimer, &QTimer::timeout, this, [this] { loadStatement(true); });
    // Sales made, edited, paid or deleted on any device show in whatever period is chosen.
    new SaleFollower(this, [this] { loadStatement(true); });
    _render();
    loadStatement();
    _setupLiveTimer();
}

ProfitLossDashboardScreen::~ProfitLossDashboardScreen() {
    _ticket->supersede();  // nobody is left to show it
    // A whole-store read leaves tens of megabytes freed in the reading thread's arena.
    freedmemory::giveBack();
}

bool ProfitLossDashboardScreen::isLive() const {
    return _liveTimer->isActive();
}

void ProfitLossDashboardScreen::_setupLiveTimer() {
    _liveTimer->stop();
    if (_selectedPeriod == AnalyticsPeriod::today && !_customStart) {
        _liveTimer->start(gLiveIntervalMs);
    }
}

void ProfitLossDashboardScreen::selectPeriod(AnalyticsPeriod period) {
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

void ProfitLossDashboardScreen::setCustomRange(const QDate& start, const QDate& end) {
    _customStart = std::min(start, end);
    _customEnd = std::max(start, end);
    _setupLiveTimer();
    loadStatement();
}

void ProfitLossDashboardScreen::_openCustomDateRangePicker() {
    _render();  // the chip keeps its state until a range is chosen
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

void ProfitLossDashboardScreen::loadStatement(bool isSilent) {
    const int generation = ++_generation;
    ++_loadCount;
    if (!isSilent) {
        _isLoading = true;
        _render();
    }
    // One read of the page in flight: the one it replaces stops at its next invoice.
    _ticket->supersede();
    _ticket = std::make_shared<ReadTicket>();
    workerresult::onResult(this,
                           ProfitLossService::instance().getProfitLossStatement(
                               _selectedPeriod, _customStart, _customEnd, _ticket),
                           [this, generation](const ReadResult<ProfitLossStatement>& answer) {
                               if (generation != _generation) {
                                   return;  // a newer load replaced this one
                               }
                               _readFailed = !answer.ok;
                               if (answer.ok) {
                                   _statement = answer.value;
                               }
                               _isLoading = false;
                               _render();
                           });
}

void ProfitLossDashboardScreen::openAddNewExpenseModal() {
    if (!accessgate::allow(this, GatedAction::ProfitLossExpenses)) {
        return;
    }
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
    const QString text = ProfitLossService::summaryText(_statement);
    auto* dialog = new QDialog(this);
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

void ProfitLossDashboardScreen::_render() {
    for (int i = 0; i < _chips.size(); ++i) {
        _chips[i]->setChecked(!_customStart && kChips.at(i).first == _selectedPeriod);
    }
    _rangeChip->setChecked(_customStart.has_value());
    // Two dates around a Persian word: read right to left whatever the button's direction.
    _rangeChip->setText(_customStart ? biditext::rightToLeft(_statement.dateRangeText)
                                     : QStringLiteral("بازه دلخواه شمسی..."));
    if (_isLoading) {
        _body->setCurrentIndex(0);
        return;
    }
    if (_readFailed) {
        _body->setCurrentIndex(2);
        return;
    }
    dashboard::replaceTabs(
        _tabs,
        {
            {_statementTab(), QStringLiteral("صورت سود و زیان و نقطه سربه سر")},
            {_dailyTab(), QStringLiteral("روند روزانه سود و زیان")},
            {_expensesTab(), QStringLiteral("تفکیک هزینه‌های جاری")},
            {_categoriesTab(), QStringLiteral("سودآوری دسته‌بندی کالاها")},
        });
    _body->setCurrentIndex(1);
}

QWidget* ProfitLossDashboardScreen::_statementTab() {
    const ProfitLossStatement& s = _statement;
    const ThemeColors& c = AppTheme::current().colors;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setSpacing(12);

    // The net-profit card.
    const QColor tone = s.isProfitable ? c.success : c.danger;
    QFrame* hero = dashboard::card(content, tone);
    auto* heroLayout = new QVBoxLayout(hero);
    auto* heroHead = new QHBoxLayout;
    heroHead->addWidget(label(QStringLiteral("سود خالص لحظه‌ای") +
                                  (s.isProfitable ? QStringLiteral("  ▲") : QStringLiteral("  ▼")),
                              16, true, hero),
                        1);
    heroHead->addWidget(
        label(QStringLiteral("حاشیه سود: ") + shareOfSales(s.netMargin, s), 12, true, hero));
    heroLayout->addLayout(heroHead);
    heroLayout->addWidget(label(QStringLiteral("دوره: ") + s.dateRangeText, 12, false, hero));
    auto* big = label(dashboard::ltr((s.isProfitable ? QStringLiteral("+") : QString()) +
                                     ProfitLossService::_formatNumber(s.netProfit)) +
                          QStringLiteral(" تومان"),
                      26, true, hero);
    big->setObjectName(QStringLiteral("netProfitFigure"));
    big->setStyleSheet(QStringLiteral("color: %1;").arg(tone.name()));
    heroLayout->addWidget(big);
    auto* subs = new QHBoxLayout;
    for (const auto& [caption, value] :
         {std::pair{QStringLiteral("سود ناخالص:"), s.grossProfit},
          {QStringLiteral("کل هزینه‌ها:"), s.totalExpenses},
          {QStringLiteral("میانگین فاکتور:"), s.averageProfitPerInvoice}}) {
        auto* box = new QVBoxLayout;
        box->addWidget(label(caption, 11, false, hero));
        box->addWidget(label(amount(value) + QStringLiteral(" ت"), 13, true, hero));
        subs->addLayout(box);
    }
    heroLayout->addLayout(subs);
    column->addWidget(hero);

    // The four cornerstones.
    auto* grid = new QGridLayout;
    struct Corner {
        QString title;
        money::Toman value;
        QString first;
        QString second;
    };
    const QList<Corner> corners{
        {QStringLiteral("فروش خالص (درآمد)"), s.netRevenue,
         QStringLiteral("فروش ناخالص: ") + amount(s.grossSales) + QStringLiteral(" ت"),
         QStringLiteral("تخفیفات: ") + amount(s.totalDiscounts) + QStringLiteral(" ت (") +
             QString::number(s.invoiceCount) + QStringLiteral(" فاکتور)")},
        {QStringLiteral("بهای تمام‌شده کالاها (خرید)"), s.costOfGoodsSold,
         QStringLiteral("نسبت بهای تمام‌شده به فروش:"),
         shareOfSales(s.costOfGoodsRatio, s) + QStringLiteral(" از درآمد فروش")},
        {QStringLiteral("سود ناخالص فروش"), s.grossProfit, QStringLiteral("حاشیه سود ناخالص:"),
         shareOfSales(s.grossMargin, s) + QStringLiteral(" حاشیه عملیاتی کالاها")},
        {QStringLiteral("هزینه‌های جاری فروشگاه"), s.totalExpenses,
         QStringLiteral("عمومی: ") + amount(s.generalExpenses) + QStringLiteral(" ت"),
         QStringLiteral("حقوق: ") + amount(s.salaryExpenses) + QStringLiteral(" ت (") +
             shareOfSales(s.expenseRatio, s) + QStringLiteral(" فروش)")},
    };
    for (int i = 0; i < corners.size(); ++i) {
        QFrame* frame = dashboard::card(content);
        auto* l = new QVBoxLayout(frame);
        l->addWidget(label(corners[i].title, 13, true, frame));
        l->addWidget(label(amount(corners[i].value) + QStringLiteral(" تومان"), 18, true, frame));
        l->addWidget(label(corners[i].first, 11, false, frame));
        l->addWidget(label(corners[i].second, 11, false, frame));
        grid->addWidget(frame, 0, i);
    }
    column->addLayout(grid);

    // The statement.
    QFrame* statement = dashboard::card(content);
    auto* sl = new QVBoxLayout(statement);
    auto* sh = new QHBoxLayout;
    sh->addWidget(label(QStringLiteral("صورت سود و زیان رسمی دوره مالی"), 15, true, statement), 1);
    sh->addWidget(label(QStringLiteral("واحد: تومان"), 11, false, statement));
    sl->addLayout(sh);
    enum Kind { Positive, Negative, Subtotal, Total };
    struct Line {
        QString text;
        Kind kind;
        money::Toman value;
        QColor highlight;
    };
    const QList<Line> lines{
        {QStringLiteral("(+) فروش ناخالص کالاها"), Positive, s.grossSales, {}},
        {QStringLiteral("(-) مجموع تخفیفات فروشگاه"), Negative, -s.totalDiscounts, {}},
        {QStringLiteral("(=) درآمد خالص فروش"), Subtotal, s.netRevenue, {}},
        {QStringLiteral("(-) بهای تمام‌شده کالای فروش‌رفته"),
         Negative,
         -s.costOfGoodsSold,
         {}},
        {QStringLiteral("(=) سود ناخالص عملیاتی فروش"), Subtotal, s.grossProfit, c.success},
        {QStringLiteral("(-) هزینه‌های جاری و اداری فروشگاه"),
         Negative,
         -s.generalExpenses,
         {}},
        {QStringLiteral("(-) حقوق و دستمزد پرسنل"), Negative, -s.salaryExpenses, {}},
        {QStringLiteral("(=) سود و زیان خالص نهایی"), Total, s.netProfit,
         s.isProfitable ? c.success : c.danger},
    };
    for (const Line& line : lines) {
        auto* row = new QHBoxLayout;
        const int size = line.kind == Total ? 16 : 13;
        const bool bold = line.kind == Subtotal || line.kind == Total;
        QLabel* name = label(line.text, size, bold, statement);
        QLabel* value = label(lineValue(line.value), size, bold, statement);
        value->setLayoutDirection(Qt::LeftToRight);
        const QColor valueColour = line.kind == Positive   ? c.primary
                                   : line.kind == Negative ? c.danger
                                                           : line.highlight;
        if (valueColour.isValid()) {
            value->setStyleSheet(QStringLiteral("color: %1;").arg(valueColour.name()));
        }
        if (line.kind == Total) {
            name->setStyleSheet(QStringLiteral("color: %1;").arg(line.highlight.name()));
            value->setObjectName(QStringLiteral("netProfitLine"));
        }
        row->addWidget(name, 1);
        row->addWidget(value);
        sl->addLayout(row);
    }
    column->addWidget(statement);

    // Break-even.
    const bool reached = s.netRevenue >= s.breakEvenRevenue && s.breakEvenRevenue > 0;
    const QColor badgeTone = reached ? c.success : c.warning;
    QFrame* breakEven = dashboard::card(content);
    auto* bl = new QVBoxLayout(breakEven);
    auto* bh = new QHBoxLayout;
    bh->addWidget(
        label(QStringLiteral("تحلیل نقطه سربه‌سر فروش"), 15, true, breakEven),
        1);
    auto* badge =
        label(reached ? QStringLiteral("منطقه سودآوری") : QStringLiteral("در مسیر سربه سر"), 12,
              true, breakEven);
    badge->setObjectName(QStringLiteral("breakEvenBadge"));
    badge->setStyleSheet(QStringLiteral("color: %1;").arg(badgeTone.name()));
    bh->addWidget(badge);
    bl->addLayout(bh);
    auto* need = label(
        QStringLiteral(
            "حداقل فروش مورد نیاز برای پوشش کامل بهای تمام‌شده و هزینه‌های جاری: ") +
            amount(s.breakEvenRevenue) + QStringLiteral(" تومان"),
        12, false, breakEven);
    need->setWordWrap(true);
    bl->addWidget(need);
    bl->addWidget(dashboard::bar(s.breakEvenProgress / 100, badgeTone, breakEven));
    auto* bf = new QHBoxLayout;
    bf->addWidget(
        label(QStringLiteral("فروش جاری: ") + amount(s.netRevenue) + QStringLiteral(" تومان"), 12,
              false, breakEven),
        1);
    bf->addWidget(label(QStringLiteral("تحقق: ") + percentWithSign(s.breakEvenProgress), 12, true,
                        breakEven));
    bl->addLayout(bf);
    column->addWidget(breakEven);
    column->addStretch(1);
    return dashboard::scrolling(content, _tabs);
}

QWidget* ProfitLossDashboardScreen::_dailyTab() {
    const ProfitLossStatement& s = _statement;
    if (s.dailyTrend.isEmpty()) {
        return emptyText(
            QStringLiteral(
                "داده‌ای برای روند روزانه در این بازه یافت نشد."),
            _tabs);
    }
    double top = 0;
    for (const DailyProfitPoint& p : s.dailyTrend) {
        top = std::max(top, double(p.revenue));
    }
    QList<FigureRow> rows;
    rows.reserve(s.dailyTrend.size());
    for (const DailyProfitPoint& p : s.dailyTrend) {
        rows.append({p.label, QStringLiteral("فروش: ") + amount(p.revenue) + QStringLiteral(" ت"),
                     QStringLiteral("سود خالص: ") +
                         dashboard::ltr((p.netProfit >= 0 ? QStringLiteral("+") : QString()) +
                                        ProfitLossService::_formatNumber(p.netProfit)) +
                         QStringLiteral(" ت"),
                     p.netProfit >= 0, top > 0 ? p.revenue / top : 0,
                     QStringLiteral("بهای تمام‌شده: ") + amount(p.costOfGoods) +
                         QStringLiteral(" ت   هزینه‌های روز: ") + amount(p.expenses) +
                         QStringLiteral(" ت   سود ناخالص: ") + amount(p.grossProfit) +
                         QStringLiteral(" ت"),
                     QString()});
    }
    return new FigureRowList(std::move(rows), _tabs);
}

QWidget* ProfitLossDashboardScreen::_expensesTab() {
    const ProfitLossStatement& s = _statement;
    if (s.expenseBreakdown.isEmpty()) {
        auto* box = new QWidget(_tabs);
        auto* l = new QVBoxLayout(box);
        l->addStretch(1);
        l->addWidget(emptyText(
            QStringLiteral(
                "هیچ هزینه‌ای برای این دوره ثبت نشده است."),
            box));
        auto* add = new QPushButton(QStringLiteral("ثبت هزینه جدید"), box);
        connect(add, &QPushButton::clicked, this,
                &ProfitLossDashboardScreen::openAddNewExpenseModal);
        l->addWidget(add, 0, Qt::AlignCenter);
        l->addStretch(1);
        return box;
    }
    const ThemeColors& c = AppTheme::current().colors;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    QFrame* total = dashboard::card(content);
    auto* tl = new QVBoxLayout(total);
    tl->addWidget(
        label(QStringLiteral("مجموع کل هزینه‌های عملیاتی دوره"), 15,
              true, total));
    tl->addWidget(label(
        QStringLiteral(
            "شامل هزینه‌های عمومی فروشگاه و حقوق پرداختی پرسنل"),
        11, false, total));
    tl->addWidget(label(amount(s.totalExpenses) + QStringLiteral(" تومان"), 20, true, total));
    column->addWidget(total);
    for (const ExpenseCategoryItem& item : s.expenseBreakdown) {
        QFrame* frame = dashboard::card(content);
        auto* l = new QVBoxLayout(frame);
        auto* head = new QHBoxLayout;
        auto* names = new QVBoxLayout;
        names->addWidget(label(item.name, 14, true, frame));
        names->addWidget(
            label(QString::number(item.count) + QStringLiteral(" تراکنش ثبت‌شده"), 11,
                  false, frame));
        head->addLayout(names, 1);
        auto* figures = new QVBoxLayout;
        figures->addWidget(label(amount(item.amount) + QStringLiteral(" تومان"), 14, true, frame));
        figures->addWidget(
            label(QStringLiteral("سهم: ") + percentWithSign(item.percentage), 11, false, frame));
        head->addLayout(figures);
        l->addLayout(head);
        l->addWidget(dashboard::bar(item.percentage / 100, c.danger, frame));
        column->addWidget(frame);
    }
    column->addStretch(1);
    return dashboard::scrolling(content, _tabs);
}

QWidget* ProfitLossDashboardScreen::_categoriesTab() {
    const ProfitLossStatement& s = _statement;
    if (s.categoryProfitability.isEmpty()) {
        return emptyText(
            QStringLiteral(
                "داده‌ای از دسته‌بندی کالاها در این بازه یافت نشد."),
            _tabs);
    }
    const double whole = s.grossProfit > 0 ? s.grossProfit : 1;
    QList<FigureRow> rows;
    rows.reserve(s.categoryProfitability.size());
    for (const CategoryProfitItem& item : s.categoryProfitability) {
        const double share = std::clamp(item.profit / whole, 0.0, 1.0);
        rows.append({item.category,
                     QStringLiteral("فروش خالص: ") + amount(item.revenue) + QStringLiteral(" ت (") +
                         QString::number(item.unitsSold) + QStringLiteral(" عدد)"),
                     QStringLiteral("سود: ") + amount(item.profit) + QStringLiteral(" ت"), true,
                     share,
                     QStringLiteral("بهای تمام‌شده: ") + amount(item.costOfGoods) +
                         QStringLiteral(" ت"),
                     QStringLiteral("حاشیه سود: ") + percentWithSign(item.margin) +
                         QStringLiteral("   سهم از سود کل: ") + percentWithSign(share * 100)});
    }
    return new FigureRowList(std::move(rows), _tabs);
}
