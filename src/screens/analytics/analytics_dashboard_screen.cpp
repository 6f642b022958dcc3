#include "screens/analytics/analytics_dashboard_screen.h"

#include "components/sale_follower.h"
#include "components/show_message.h"
#include "screens/components/dashboard_parts.h"
#include "screens/analytics/inventory_alerts_sheet.h"
#include "screens/analytics/management_openers.h"
#include "theme/amount_colour.h"
#include "theme/app_theme.h"
#include "util/freed_memory.h"
#include "util/money.h"
#include "util/money_text.h"
#include "util/digits.h"
#include "util/json_number.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

using dashboard::amount;
using dashboard::label;
using dashboard::percent;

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

    _body = new QStackedWidget(this);
    auto* wait = label(
        QStringLiteral("در حال تحلیل داده‌های فروش و هوش تجاری..."),
        14, true, _body);
    wait->setAlignment(Qt::AlignCenter);
    _body->addWidget(wait);
    _tabs = new QTabWidget(_body);
    _body->addWidget(_tabs);
    _body->addWidget(dashboard::unreadableNotice(_body));
    layout->addWidget(_body, 1);
    // Sales made, edited, paid or deleted on any device show without the refresh button.
    new SaleFollower(this, [this] { loadAllAnalytics(true); });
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
        if (h.hour >= 8 && h.sales > 0 && h.sales >= best) {
            best = h.sales;
            peak = h.hour;
        }
    }
    return peak;
}

void AnalyticsDashboardScreen::changePeriod(AnalyticsPeriod period) {
    if (period == _period) {
        _render();
        return;
    }
    _period = period;
    loadAllAnalytics();
}

void AnalyticsDashboardScreen::loadAllAnalytics(bool quiet) {
    const int generation = ++_generation;
    ++_loadCount;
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
                            _hasMoreProducts =
                                _topProducts.size() >= AnalyticsService::kTopPageSize;
                            _hasMoreAlerts = _alerts.size() >= AnalyticsService::kAlertPageSize;
                            _isLoading = false;
                            _render();
                        });
}

void AnalyticsDashboardScreen::loadMoreTopProducts() {
    if (_loadingMoreProducts || !_hasMoreProducts || _isLoading) {
        return;
    }
    _loadingMoreProducts = true;
    const int generation = _generation;
    dashboard::onResult(this,
                        AnalyticsService::instance().getTopSellingProducts(
                            _period, int(_topProducts.size()), _ticket),
                        [this, generation](const ReadResult<QList<TopProductInsight>>& answer) {
                            _loadingMoreProducts = false;
                            if (generation != _generation) {
                                return;
                            }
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

void AnalyticsDashboardScreen::_render() {
    for (int i = 0; i < _chips.size(); ++i) {
        _chips[i]->setChecked(kPeriods.at(i) == _period);
    }
    const qint64 shortage = _alertSummary.criticalCount + _alertSummary.warningCount;
    _shortage->setVisible(shortage > 0);
    _shortage->setText(QString::number(shortage) + QStringLiteral(" کسری انبار"));
    _shortage->setToolTip(QString::number(shortage) + QStringLiteral(" کالای بحرانی در انبار"));
    if (_isLoading) {
        _body->setCurrentIndex(0);
        return;
    }
    if (_readFailed) {
        _body->setCurrentIndex(2);
        return;
    }
    dashboard::replaceTabs(_tabs, {
                                      {_profitTab(), QStringLiteral("سودآوری و ساعات اوج")},
                                      {_productsTab(), QStringLiteral("۱۰ کالای پرفروش")},
                                      {_stockTab(), QStringLiteral("هشدارهای انبار")},
                                  });
    _body->setCurrentIndex(1);
}

QWidget* AnalyticsDashboardScreen::_profitTab() {
    const ThemeColors& c = AppTheme::current().colors;
    const StoreAnalyticsSummary& s = _summary;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    auto* grid = new QGridLayout;
    struct Figure {
        QString title;
        QString value;
        QString note;
        QColor tone;
    };
    const QList<Figure> figures{
        {QStringLiteral("درآمد کل فروش"), amount(s.totalRevenue) + QStringLiteral(" تومان"),
         amount(s.totalDiscounts) + QStringLiteral(" تومان تخفیف"), c.primary},
        {QStringLiteral("سود ناخالص واقعی"), amount(s.grossProfit) + QStringLiteral(" تومان"),
         QStringLiteral("حاشیه سود: ") + percent(s.profitMargin) + QStringLiteral("٪ از فروش خالص"),
         signedAmountColour(s.grossProfit, c.success, c)},
        {QStringLiteral("بهای تمام‌شده (خرید)"),
         amount(s.totalCost) + QStringLiteral(" تومان"),
         QStringLiteral("سرمایه مصرف‌شده کالاها"), c.warning},
        {QStringLiteral("تعداد فاکتورها"),
         QString::number(s.invoiceCount) + QStringLiteral(" فاکتور"),
         QStringLiteral("میانگین سبد (فروش خالص): ") + amount(s.averageInvoice) +
             QStringLiteral(" ت"),
         c.danger},
    };
    for (int i = 0; i < figures.size(); ++i) {
        QFrame* frame = dashboard::card(content);
        auto* l = new QVBoxLayout(frame);
        l->addWidget(label(figures[i].title, 13, true, frame));
        l->addWidget(label(figures[i].value, 18, true, frame));
        auto* note = label(figures[i].note, 11, true, frame);
        note->setStyleSheet(QStringLiteral("color: %1;").arg(figures[i].tone.name()));
        l->addWidget(note);
        grid->addWidget(frame, i / 4, i % 4);
    }
    column->addLayout(grid);

    QFrame* peakCard = dashboard::card(content);
    auto* pl = new QVBoxLayout(peakCard);
    auto* ph = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->addWidget(label(QStringLiteral("ساعات اوج ترافیک و فروش"), 15, true, peakCard));
    titles->addWidget(label(
        QStringLiteral(
            "توزیع فروش بر حسب ساعات شبانه‌روز جهت شیفت‌بندی صندوق"),
        11, false, peakCard));
    ph->addLayout(titles, 1);
    const int peak = peakHour(_hours);
    double scale = 0;
    for (const HourlySalesInsight& h : _hours) {
        if (h.hour >= 8) {
            scale = std::max(scale, h.sales);
        }
    }
    // An hour's label carries Persian minutes after Latin hours ("09:۰۰"); shown in the digits of
    // the amounts beside it, "09:00".
    const auto hourText = [](const HourlySalesInsight& h) { return asciiDigits(h.label); };
    if (peak >= 0) {
        auto* badge = label(QStringLiteral("اوج شلوغی: ساعت ") + hourText(_hours.at(peak)), 12,
                            true, peakCard);
        badge->setObjectName(QStringLiteral("peakBadge"));
        badge->setStyleSheet(QStringLiteral("color: %1;").arg(c.warning.name()));
        ph->addWidget(badge);
    }
    pl->addLayout(ph);
    if (scale <= 0) {
        pl->addWidget(label(
            QStringLiteral(
                "داده‌ای برای ساعات فروش در این دوره ثبت نشده است"),
            12, false, peakCard));
    } else {
        for (const HourlySalesInsight& h : _hours) {
            if (h.hour < 8) {
                continue;
            }
            const bool isPeak = h.hour == peak;
            auto* row = new QHBoxLayout;
            auto* hourLabel = label(hourText(h), 12, isPeak, peakCard);
            hourLabel->setFixedWidth(56);
            row->addWidget(hourLabel);
            row->addWidget(dashboard::bar(std::max(h.sales / scale, 0.005),
                                          isPeak ? c.warning : c.primary, peakCard),
                           1);
            auto* value =
                label(h.sales > 0 ? amount(h.sales) + QStringLiteral(" ت") : QStringLiteral("-"),
                      12, isPeak, peakCard);
            value->setFixedWidth(140);
            row->addWidget(value);
            pl->addLayout(row);
        }
    }
    column->addWidget(peakCard);

    QFrame* breakdown = dashboard::card(content);
    auto* bl = new QVBoxLayout(breakdown);
    bl->addWidget(
        label(QStringLiteral("تفکیک حسابداری و سودآوری دوره‌ای"), 15,
              true, breakdown));
    for (const auto& [name, value, minus, highlight] :
         {std::tuple{QStringLiteral("فروش ناخالص (درآمد):"), s.totalRevenue, false, false},
          {QStringLiteral("بهای تمام‌شده کالاها (خرید):"), s.totalCost, true,
           false},
          {QStringLiteral("مجموع تخفیفات لحاظ‌شده:"), s.totalDiscounts, true,
           false},
          {QStringLiteral("سود ناخالص عملیاتی نهایی:"), s.grossProfit, false, true}}) {
        auto* row = new QHBoxLayout;
        row->addWidget(label(name, highlight ? 15 : 13, highlight, breakdown), 1);
        // A deduction's minus stays at the digits' left in the right-to-left line.
        const QString figure =
            minus ? moneytext::deduction(money::whole(value, money::Rounding::TowardZero))
                  : amount(value);
        row->addWidget(
            label(figure + QStringLiteral(" تومان"), highlight ? 16 : 13, true, breakdown));
        bl->addLayout(row);
    }
    auto* more = new QPushButton(
        QStringLiteral(
            "مشاهده صورت سود و زیان لحظه‌ای با احتساب هزینه‌ها"),
        breakdown);
    more->setProperty("variant", QStringLiteral("text"));
    connect(more, &QPushButton::clicked, this, [this] { openProfitLossDashboard(_db, this); });
    bl->addWidget(more);
    column->addWidget(breakdown);
    column->addStretch(1);
    return dashboard::scrolling(content, _tabs, 1200);
}

QWidget* AnalyticsDashboardScreen::_productsTab() {
    if (_topProducts.isEmpty()) {
        auto* none = label(QStringLiteral("هیچ محصولی در این بازه زمانی به فروش نرسیده است"), 14,
                           true, _tabs);
        none->setAlignment(Qt::AlignCenter);
        return none;
    }
    const ThemeColors& c = AppTheme::current().colors;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    QFrame* heading = dashboard::card(content);
    auto* hl = new QVBoxLayout(heading);
    hl->addWidget(
        label(QStringLiteral(
                  "۱۰ محصول ستاره و پرفروش‌ترین‌های فروشگاه"),
              15, true, heading));
    auto* sentence = label(QStringLiteral("این اقلام سهم اصلی فروش و سودآوری فروشگاه را در بازه ") +
                               AnalyticsService::periodLabel(_period) +
                               QStringLiteral(" تشکیل می‌دهند."),
                           12, false, heading);
    sentence->setWordWrap(true);
    hl->addWidget(sentence);
    column->addWidget(heading);
    double total = 0;
    for (const auto& p : _topProducts) {
        total += p.revenue;
    }
    for (int i = 0; i < _topProducts.size(); ++i) {
        const TopProductInsight& p = _topProducts.at(i);
        QFrame* frame = dashboard::card(content);
        auto* l = new QVBoxLayout(frame);
        auto* row = new QHBoxLayout;
        auto* rank = label(QString::number(i + 1), 13, true, frame);
        rank->setFixedSize(30, 30);
        rank->setAlignment(Qt::AlignCenter);
        const QColor medal = i == 0   ? c.warning
                             : i == 1 ? c.mutedIcon
                             : i == 2 ? c.bronze
                                      : c.primary;
        rank->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 15px;")
                                .arg(medal.name(), c.onPrimary.name()));
        row->addWidget(rank);
        auto* texts = new QVBoxLayout;
        texts->addWidget(label(p.name, 14, true, frame));
        texts->addWidget(label(QStringLiteral("تعداد فروش: ") + jsonnum::realText(p.quantity) +
                                   QStringLiteral(" واحد | حاشیه سود: ") + percent(p.profitMargin) +
                                   QStringLiteral("٪"),
                               11, false, frame));
        row->addLayout(texts, 1);
        auto* figures = new QVBoxLayout;
        auto* revenue = label(amount(p.revenue) + QStringLiteral(" ت"), 13, true, frame);
        revenue->setStyleSheet(QStringLiteral("color: %1;").arg(c.success.name()));
        auto* profit = label(QStringLiteral("سود: ") + amount(p.profit) + QStringLiteral(" ت"), 11,
                             false, frame);
        profit->setStyleSheet(
            QStringLiteral("color: %1;").arg(signedAmountColour(p.profit, c.primary, c).name()));
        figures->addWidget(revenue);
        figures->addWidget(profit);
        row->addLayout(figures);
        l->addLayout(row);
        const double share = total > 0 ? std::clamp(p.revenue / total, 0.0, 1.0) : 0;
        l->addWidget(dashboard::bar(share > 0 ? share : 0.01, c.primary, frame));
        column->addWidget(frame);
    }
    if (_loadingMoreProducts) {
        column->addWidget(
            label(QStringLiteral("در حال بارگذاری موارد بیشتر از دیتابیس..."), 12, false, content));
    }
    column->addStretch(1);
    QScrollArea* area = dashboard::scrolling(content, _tabs, 1200);
    dashboard::onNearEnd(area, 250, this, [this] { loadMoreTopProducts(); });
    return area;
}

QWidget* AnalyticsDashboardScreen::_stockTab() {
    const ThemeColors& c = AppTheme::current().colors;
    const InventoryAlertsSummary& s = _alertSummary;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    QFrame* value = dashboard::card(content);
    auto* vl = new QVBoxLayout(value);
    vl->addWidget(label(QStringLiteral("ارزش ریالی سرمایه در گردش انبار"), 15, true, value));
    auto* columns = new QHBoxLayout;
    for (const auto& [name, figure] :
         {std::pair{QStringLiteral("ارزش خرید موجودی (سرمایه):"), s.stockCostValue},
          {QStringLiteral("ارزش فروش به نرخ روز:"), s.stockSaleValue},
          {QStringLiteral("سود بالقوه نهفته در انبار:"), s.potentialProfit}}) {
        auto* box = new QVBoxLayout;
        box->addWidget(label(name, 11, false, value));
        box->addWidget(label(amount(figure) + QStringLiteral(" تومان"), 15, true, value));
        columns->addLayout(box);
    }
    vl->addLayout(columns);
    column->addWidget(value);
    auto* counts = new QHBoxLayout;
    for (const auto& [count, name, tone] :
         {std::tuple{s.criticalCount, QStringLiteral("کالاهای ناموجود (۰ عدد)"), c.danger},
          {s.warningCount, QStringLiteral("در آستانه اتمام (کمتر از ۵)"), c.warning},
          {s.expiringCount, QStringLiteral("نزدیک به تاریخ انقضا"), c.primary}}) {
        QFrame* frame = dashboard::card(content, tone);
        auto* l = new QVBoxLayout(frame);
        auto* number = label(QString::number(count), 20, true, frame);
        number->setStyleSheet(QStringLiteral("color: %1;").arg(tone.name()));
        l->addWidget(number, 0, Qt::AlignCenter);
        l->addWidget(label(name, 11, false, frame), 0, Qt::AlignCenter);
        counts->addWidget(frame, 1);
    }
    column->addLayout(counts);
    auto* heading = new QHBoxLayout;
    heading->addWidget(
        label(QStringLiteral("لیست کالاهای نیازمند توجه و سفارش خرید"), 14, true, content), 1);
    heading->addWidget(
        label(QString::number(_alerts.size()) + QStringLiteral(" کالا"), 12, false, content));
    column->addLayout(heading);
    if (_alerts.isEmpty()) {
        column->addWidget(
            label(QStringLiteral("وضعیت موجودی تمام کالاها عالی است!"), 14, true, content), 0,
            Qt::AlignCenter);
    } else {
        for (const InventoryAlertItem& item : _alerts) {
            column->addWidget(alertview::tile(item, content));
        }
        if (_loadingMoreAlerts) {
            column->addWidget(label(QStringLiteral("در حال بارگذاری موارد بیشتر از دیتابیس..."), 12,
                                    false, content));
        }
    }
    column->addStretch(1);
    QScrollArea* area = dashboard::scrolling(content, _tabs, 1200);
    dashboard::onNearEnd(area, 250, this, [this] { loadMoreInventoryAlerts(); });
    return area;
}
