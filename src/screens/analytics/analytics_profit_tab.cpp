/*
 * Shows the profit page: four figure cards, a bar row for each hour from 8 on, and a four-line
 * breakdown. The constructor builds the fixed parts with empty value texts, and showFigures()
 * writes into them at each load. Hour rows are made on demand by _hourRow() and then reused or
 * hidden by _showHours(), which takes the peak from AnalyticsDashboardScreen::peakHour(). Titles
 * and values are matched by index alone, so the parallel lists must keep the same order.
 */
#include "screens/analytics/analytics_profit_tab.h"

#include "screens/components/dashboard_parts.h"
#include "theme/amount_colour.h"
#include "theme/app_theme.h"
#include "util/digits.h"
#include "util/money.h"
#include "util/money_text.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

#include "screens/analytics/analytics_dashboard_screen.h"

namespace {

using dashboard::amount;
using dashboard::label;
using dashboard::percent;

// Same order as the figures and tones arrays in showFigures(): revenue, gross profit, cost,
// invoice count.
const std::array<const char16_t*, 4> kFigureTitles{u"درآمد کل فروش", u"سود ناخالص واقعی",
                                                   u"بهای تمام‌شده (خرید)",
                                                   u"تعداد فاکتورها"};

// One fixed line of the breakdown; its amount comes from the entry at the same index of the values
// array in showFigures().
struct BreakdownLine {
    const char16_t* name;
    // Has the amount written as a deduction; it changes the text shown, not the value passed in.
    bool minus;
    // Gives the line its larger fonts and a bold name, used for the closing result.
    bool highlight;
};
const std::array<BreakdownLine, 4> kBreakdown{{
    {u"فروش ناخالص (درآمد):", false, false},
    {u"بهای تمام‌شده کالاها (خرید):", true, false},
    {u"مجموع تخفیفات لحاظ‌شده:", true, false},
    {u"سود ناخالص عملیاتی نهایی:", false, true},
}};

// Sets the font only on a real change, since the reused hour rows pass through here at each load
// and mostly keep their weight.
void setBold(QLabel* label, bool bold) {
    QFont font = label->font();
    if (font.bold() != bold) {
        font.setBold(bold);
        label->setFont(font);
    }
}

}  // namespace

AnalyticsProfitTab::AnalyticsProfitTab(QWidget* parent) : QScrollArea(parent) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    content->setMaximumWidth(1200);
    setAlignment(Qt::AlignHCenter);
    auto* column = new QVBoxLayout(content);
    auto* grid = new QGridLayout;
    for (int i = 0; i < int(kFigureTitles.size()); ++i) {
        QFrame* frame = dashboard::card(content);
        auto* l = new QVBoxLayout(frame);
        l->addWidget(label(QString::fromUtf16(kFigureTitles[i]), 13, true, frame));
        // Both labels start empty and are kept in _figures, in the order of the titles, for
        // showFigures() to fill.
        Figure figure{label(QString(), 18, true, frame), label(QString(), 11, true, frame)};
        l->addWidget(figure.value);
        l->addWidget(figure.note);
        _figures << figure;
        // Four cards to a row: indexes 0 to 3 land in row 0, and a fifth title would start row 1
        // at column 0.
        grid->addWidget(frame, i / 4, i % 4);
    }
    column->addLayout(grid);

    QFrame* peakCard = dashboard::card(content);
    _peakCard = peakCard;
    auto* pl = new QVBoxLayout(peakCard);
    auto* ph = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->addWidget(label(QStringLiteral("ساعات اوج ترافیک و فروش"), 15, true, peakCard));
    titles->addWidget(label(
        QStringLiteral(
            "توزیع فروش بر حسب ساعات شبانه‌روز جهت شیفت‌بندی صندوق"),
        11, false, peakCard));
    ph->addLayout(titles, 1);
    _peakBadge = label(QString(), 12, true, peakCard);
    _peakBadge->setObjectName(QStringLiteral("peakBadge"));
    ph->addWidget(_peakBadge);
    pl->addLayout(ph);
    _noHours = label(
        QStringLiteral(
            "داده‌ای برای ساعات فروش در این دوره ثبت نشده است"),
        12, false, peakCard);
    pl->addWidget(_noHours);
    _hourColumn = new QVBoxLayout;
    pl->addLayout(_hourColumn);
    column->addWidget(peakCard);

    QFrame* breakdown = dashboard::card(content);
    auto* bl = new QVBoxLayout(breakdown);
    bl->addWidget(
        label(QStringLiteral("تفکیک حسابداری و سودآوری دوره‌ای"), 15,
              true, breakdown));
    for (const BreakdownLine& line : kBreakdown) {
        auto* row = new QHBoxLayout;
        row->addWidget(label(QString::fromUtf16(line.name), line.highlight ? 15 : 13,
                             line.highlight, breakdown),
                       1);
        // Appended in the order of kBreakdown, so _breakdown[i] is the amount label of line i.
        _breakdown << label(QString(), line.highlight ? 16 : 13, true, breakdown);
        row->addWidget(_breakdown.last());
        bl->addLayout(row);
    }
    auto* more = new QPushButton(
        QStringLiteral(
            "مشاهده صورت سود و زیان لحظه‌ای با احتساب هزینه‌ها"),
        breakdown);
    more->setProperty("variant", QStringLiteral("text"));
    // The tab opens nothing itself; it passes the click on as a signal, which the dashboard screen
    // connects to its profit and loss opener.
    connect(more, &QPushButton::clicked, this, &AnalyticsProfitTab::profitLossRequested);
    bl->addWidget(more);
    column->addWidget(breakdown);
    column->addStretch(1);
    dashboard::keepPreferredHeight(content);
    // The scroll area takes ownership of the content here. Its layout is in place beforehand, as
    // QScrollArea requires for the widget to become visible.
    setWidget(content);
}

// Builds one empty row; the caller adds it to _hourColumn. Each row has a layout of its own, so
// the fixed widths of the hour and value labels are what make the bars line up from row to row.
AnalyticsProfitTab::HourRow AnalyticsProfitTab::_hourRow() {
    HourRow r;
    r.row = new QWidget(_peakCard);
    auto* row = new QHBoxLayout(r.row);
    row->setContentsMargins(0, 0, 0, 0);
    r.hour = label(QString(), 12, false, r.row);
    r.hour->setFixedWidth(56);
    row->addWidget(r.hour);
    r.bar = dashboard::bar(0, AppTheme::current().colors.primary, r.row);
    row->addWidget(r.bar, 1);
    r.value = label(QString(), 12, false, r.row);
    r.value->setFixedWidth(140);
    row->addWidget(r.value);
    return r;
}

void AnalyticsProfitTab::showFigures(const StoreAnalyticsSummary& s,
                                     const QList<HourlySalesInsight>& hours) {
    const ThemeColors& c = AppTheme::current().colors;
    const std::array<std::array<QString, 2>, 4> figures{{
        {amount(s.totalRevenue) + QStringLiteral(" تومان"),
         amount(s.totalDiscounts) + QStringLiteral(" تومان تخفیف")},
        {amount(s.grossProfit) + QStringLiteral(" تومان"), QStringLiteral("حاشیه سود: ") +
                                                               percent(s.profitMargin) +
                                                               QStringLiteral("٪ از فروش خالص")},
        {amount(s.totalCost) + QStringLiteral(" تومان"),
         QStringLiteral("سرمایه مصرف‌شده کالاها")},
        {QString::number(s.invoiceCount) + QStringLiteral(" فاکتور"),
         QStringLiteral("میانگین سبد (فروش خالص): ") + amount(s.averageInvoice) +
             QStringLiteral(" ت")},
    }};
    const std::array<QColor, 4> tones{c.primary, signedAmountColour(s.grossProfit, c.success, c),
                                      c.warning, c.danger};
    // The tone colours just the note under the figure; the figure itself keeps its colour. The
    // loop runs over the cards built by the constructor, four of them, which matches the arrays.
    for (int i = 0; i < _figures.size(); ++i) {
        _figures[i].value->setText(figures[i][0]);
        _figures[i].note->setText(figures[i][1]);
        dashboard::setTextColour(_figures[i].note, tones[i]);
    }

    _showHours(hours);

    // This order follows kBreakdown, not kFigureTitles: cost is second and discounts third, the
    // two lines marked as deductions, and gross profit comes last.
    const std::array<money::Toman, 4> values{s.totalRevenue, s.totalCost, s.totalDiscounts,
                                             s.grossProfit};
    for (int i = 0; i < _breakdown.size(); ++i) {
        // A deduction's minus stays at the digits' left in the right-to-left line.
        const QString figure =
            kBreakdown[i].minus
                ? moneytext::deduction(money::whole(values[i], money::Rounding::TowardZero))
                : amount(values[i]);
        _breakdown[i]->setText(figure + QStringLiteral(" تومان"));
    }
}

void AnalyticsProfitTab::_showHours(const QList<HourlySalesInsight>& hours) {
    const ThemeColors& c = AppTheme::current().colors;
    const int peak = AnalyticsDashboardScreen::peakHour(hours);
    // The scale is the best sales figure from hour 8 on, the same cut that peakHour() makes, so
    // the peak hour's bar is the full one. Sales before 8 neither get a row nor shrink the others.
    double scale = 0;
    for (const HourlySalesInsight& h : hours) {
        if (h.hour >= 8) {
            scale = std::max(scale, h.sales);
        }
    }
    // An hour's label carries Persian minutes after Latin hours ("09:۰۰"); shown in the digits of
    // the amounts beside it, "09:00".
    const auto hourText = [](const HourlySalesInsight& h) { return asciiDigits(h.label); };
    _peakBadge->setVisible(peak >= 0);
    if (peak >= 0) {
        // The hour is used as an index, so the list must hold one entry for each hour, starting at
        // 0 and in order: for peak 14, hours.at(14) must be the entry of hour 14.
        _peakBadge->setText(QStringLiteral("اوج شلوغی: ساعت ") + hourText(hours.at(peak)));
        dashboard::setTextColour(_peakBadge, c.warning);
    }
    _noHours->setVisible(scale <= 0);
    int shown = 0;
    // Besides leaving out the rows when nothing was sold from 8 on, this test keeps the division
    // by scale below from dividing by zero.
    if (scale > 0) {
        for (const HourlySalesInsight& h : hours) {
            if (h.hour < 8) {
                continue;
            }
            // A row is created only when the existing ones are used up. A list of hours 0 to 23
            // makes 16 rows at the first load with sales, and later loads rewrite those.
            if (shown == _hourRows.size()) {
                _hourRows << _hourRow();
                _hourColumn->addWidget(_hourRows.last().row);
            }
            const HourRow& row = _hourRows.at(shown++);
            const bool isPeak = h.hour == peak;
            row.hour->setText(hourText(h));
            setBold(row.hour, isPeak);
            // With a scale of 1000, sales of 250 give a bar of 0.25, while sales of 0 are raised
            // to 0.005 so that the hour still shows a sliver.
            dashboard::setBar(row.bar, std::max(h.sales / scale, 0.005),
                              isPeak ? c.warning : c.primary);
            row.value->setText(h.sales > 0 ? amount(h.sales) + QStringLiteral(" ت")
                                           : QStringLiteral("-"));
            setBold(row.value, isPeak);
            // A reused row may have been hidden by the loop below at an earlier load.
            row.row->show();
        }
    }
    // Rows left over from a longer list are hidden, not deleted. Without sales shown is still 0,
    // so this hides every row and leaves the notice alone.
    for (int i = shown; i < _hourRows.size(); ++i) {
        _hourRows[i].row->hide();
    }
}
