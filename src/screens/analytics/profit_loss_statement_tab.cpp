/*
 * Builds the profit-and-loss cards once in the constructor and afterwards only rewrites their
 * labels, colours and bar from a ProfitLossStatement. The constructor walks the constant tables at
 * the top and appends the labels it makes to _heroFigures, _corners and _lines, so position in
 * those lists is table order. showStatement() sets up arrays in that same order and pairs them
 * with the labels by index, which means a table and its array must change together. The labels
 * that hold figures stay blank until the first showStatement() call.
 */
#include "screens/analytics/profit_loss_statement_tab.h"

#include "screens/components/dashboard_parts.h"
#include "theme/app_theme.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <array>
#include <cmath>

namespace {

using dashboard::amount;
using dashboard::label;
using dashboard::percentWithSign;

// A statement line's value: the magnitude, a space, and "-" below zero.
QString lineValue(double value) {
    // fabs() keeps amount() from seeing a negative number, so the trailing minus is the only sign:
    // -1500 gives the text for 1500 followed by " -". A deduction of zero stays unsigned, since a
    // negated zero is not below zero.
    return amount(std::fabs(value)) + (value < 0 ? QStringLiteral(" -") : QStringLiteral(" "));
}

// A share of the period's sales: with no sales there is no share to show, and "0.0%" beside a
// real cost would read as none.
QString shareOfSales(double ratio, const ProfitLossStatement& s) {
    // The test is on net revenue and not on the ratio, so zero or negative sales give the dash
    // whatever ratio the statement carries.
    return s.netRevenue > 0 ? percentWithSign(ratio) : QStringLiteral("—");
}

// The kind settles a line's look in two places. The constructor takes the font from it: 16 bold
// for Total, 13 bold for Subtotal, 13 regular for the others. showStatement() takes the colour
// from it: primary for Positive, danger for Negative, and the highlight listed beside the value
// for the other two.
enum class LineKind { Positive, Negative, Subtotal, Total };

// Row order here is the order of `values` in showStatement(), matched by index alone. A row added,
// dropped or moved here needs the same change there, or captions end up beside other lines'
// figures.
const std::array<std::pair<const char16_t*, LineKind>, 8> kLines{{
    {u"(+) فروش ناخالص کالاها", LineKind::Positive},
    {u"(-) مجموع تخفیفات فروشگاه", LineKind::Negative},
    {u"(=) درآمد خالص فروش", LineKind::Subtotal},
    {u"(-) بهای تمام‌شده کالای فروش‌رفته", LineKind::Negative},
    {u"(=) سود ناخالص عملیاتی فروش", LineKind::Subtotal},
    {u"(-) هزینه‌های جاری و اداری فروشگاه", LineKind::Negative},
    {u"(-) حقوق و دستمزد پرسنل", LineKind::Negative},
    {u"(=) سود و زیان خالص نهایی", LineKind::Total},
}};

// One title per card, in the order of the `corners` rows in showStatement().
const std::array<const char16_t*, 4> kCornerTitles{
    u"فروش خالص (درآمد)", u"بهای تمام‌شده کالاها (خرید)", u"سود ناخالص فروش",
    u"هزینه‌های جاری فروشگاه"};

// In the order of `heroValues` in showStatement().
const std::array<const char16_t*, 3> kHeroCaptions{u"سود ناخالص:", u"کل هزینه‌ها:",
                                                   u"میانگین فاکتور:"};

}  // namespace

ProfitLossStatementTab::ProfitLossStatementTab(QWidget* parent) : QScrollArea(parent) {
    // The content follows the viewport's width; without this it would keep its own size and the
    // cards would not stretch with the window.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setSpacing(12);

    // The net-profit card.
    _hero = dashboard::card(content);
    auto* heroLayout = new QVBoxLayout(_hero);
    auto* heroHead = new QHBoxLayout;
    _heroTitle = label(QString(), 16, true, _hero);
    heroHead->addWidget(_heroTitle, 1);
    _heroMargin = label(QString(), 12, true, _hero);
    heroHead->addWidget(_heroMargin);
    heroLayout->addLayout(heroHead);
    _heroPeriod = label(QString(), 12, false, _hero);
    heroLayout->addWidget(_heroPeriod);
    _netProfit = label(QString(), 26, true, _hero);
    _netProfit->setObjectName(QStringLiteral("netProfitFigure"));
    heroLayout->addWidget(_netProfit);
    auto* subs = new QHBoxLayout;
    for (const char16_t* caption : kHeroCaptions) {
        auto* box = new QVBoxLayout;
        box->addWidget(label(QString::fromUtf16(caption), 11, false, _hero));
        // Appended in caption order, because showStatement() finds each figure by its index.
        _heroFigures << label(QString(), 13, true, _hero);
        box->addWidget(_heroFigures.last());
        subs->addLayout(box);
    }
    heroLayout->addLayout(subs);
    column->addWidget(_hero);

    // The four cornerstones.
    auto* grid = new QGridLayout;
    for (int i = 0; i < int(kCornerTitles.size()); ++i) {
        QFrame* frame = dashboard::card(content);
        auto* l = new QVBoxLayout(frame);
        l->addWidget(label(QString::fromUtf16(kCornerTitles[i]), 13, true, frame));
        Corner corner{label(QString(), 18, true, frame), label(QString(), 11, false, frame),
                      label(QString(), 11, false, frame)};
        l->addWidget(corner.value);
        l->addWidget(corner.first);
        l->addWidget(corner.second);
        _corners << corner;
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
    for (const auto& [text, kind] : kLines) {
        auto* row = new QHBoxLayout;
        const int size = kind == LineKind::Total ? 16 : 13;
        const bool bold = kind == LineKind::Subtotal || kind == LineKind::Total;
        Line line{label(QString::fromUtf16(text), size, bold, statement),
                  label(QString(), size, bold, statement)};
        // Forces left-to-right drawing so that the figure comes first and its minus after it, even
        // where the page itself runs right to left.
        line.value->setLayoutDirection(Qt::LeftToRight);
        if (kind == LineKind::Total) {
            line.value->setObjectName(QStringLiteral("netProfitLine"));
        }
        row->addWidget(line.name, 1);
        row->addWidget(line.value);
        sl->addLayout(row);
        _lines << line;
    }
    column->addWidget(statement);

    // Break-even.
    QFrame* breakEven = dashboard::card(content);
    auto* bl = new QVBoxLayout(breakEven);
    auto* bh = new QHBoxLayout;
    bh->addWidget(
        label(QStringLiteral("تحلیل نقطه سربه‌سر فروش"), 15, true, breakEven),
        1);
    _breakEvenBadge = label(QString(), 12, true, breakEven);
    _breakEvenBadge->setObjectName(QStringLiteral("breakEvenBadge"));
    bh->addWidget(_breakEvenBadge);
    bl->addLayout(bh);
    _breakEvenNeed = label(QString(), 12, false, breakEven);
    _breakEvenNeed->setWordWrap(true);
    bl->addWidget(_breakEvenNeed);
    // Zero and the invalid colour only fill the arguments; showStatement() gives the bar its
    // fraction and tone.
    _breakEvenBar = dashboard::bar(0, QColor(), breakEven);
    bl->addWidget(_breakEvenBar);
    auto* bf = new QHBoxLayout;
    _currentSales = label(QString(), 12, false, breakEven);
    bf->addWidget(_currentSales, 1);
    _realised = label(QString(), 12, true, breakEven);
    bf->addWidget(_realised);
    bl->addLayout(bf);
    column->addWidget(breakEven);
    column->addStretch(1);
    dashboard::keepPreferredHeight(content);
    // The content was created without a parent; from here the scroll area owns it. Its layout has
    // to be installed before this call for the area to size it properly.
    setWidget(content);
}

// Overwrites every figure from `s` alone and creates no widgets, so it can be called again with
// any statement and nothing of the previous one remains on the tab.
void ProfitLossStatementTab::showStatement(const ProfitLossStatement& s) {
    const ThemeColors& c = AppTheme::current().colors;

    // One tone for the card accent, the net figure and the Total line, so the three cannot
    // disagree about profit or loss.
    const QColor tone = s.isProfitable ? c.success : c.danger;
    dashboard::setCardAccent(_hero, tone);
    _heroTitle->setText(QStringLiteral("سود خالص لحظه‌ای") +
                        (s.isProfitable ? QStringLiteral("  ▲") : QStringLiteral("  ▼")));
    _heroMargin->setText(QStringLiteral("حاشیه سود: ") + shareOfSales(s.netMargin, s));
    _heroPeriod->setText(QStringLiteral("دوره: ") + s.dateRangeText);
    // Unlike the statement lines, the number goes in with its own sign and only the plus is added
    // here. ltr() wraps the sign and digits together and leaves the currency word outside.
    _netProfit->setText(dashboard::ltr((s.isProfitable ? QStringLiteral("+") : QString()) +
                                       ProfitLossService::_formatNumber(s.netProfit)) +
                        QStringLiteral(" تومان"));
    dashboard::setTextColour(_netProfit, tone);
    const std::array<money::Toman, 3> heroValues{s.grossProfit, s.totalExpenses,
                                                 s.averageProfitPerInvoice};
    for (int i = 0; i < _heroFigures.size(); ++i) {
        _heroFigures[i]->setText(amount(heroValues[i]) + QStringLiteral(" ت"));
    }

    // Each row is the main figure, then the two small texts beneath it. The loop below appends the
    // currency word to the main figure only, so the small texts carry their own units.
    const std::array<std::array<QString, 3>, 4> corners{{
        {amount(s.netRevenue),
         QStringLiteral("فروش ناخالص: ") + amount(s.grossSales) + QStringLiteral(" ت"),
         QStringLiteral("تخفیفات: ") + amount(s.totalDiscounts) + QStringLiteral(" ت (") +
             QString::number(s.invoiceCount) + QStringLiteral(" فاکتور)")},
        {amount(s.costOfGoodsSold),
         QStringLiteral("نسبت بهای تمام‌شده به فروش:"),
         shareOfSales(s.costOfGoodsRatio, s) + QStringLiteral(" از درآمد فروش")},
        {amount(s.grossProfit), QStringLiteral("حاشیه سود ناخالص:"),
         shareOfSales(s.grossMargin, s) + QStringLiteral(" حاشیه عملیاتی کالاها")},
        {amount(s.totalExpenses),
         QStringLiteral("عمومی: ") + amount(s.generalExpenses) + QStringLiteral(" ت"),
         QStringLiteral("حقوق: ") + amount(s.salaryExpenses) + QStringLiteral(" ت (") +
             shareOfSales(s.expenseRatio, s) + QStringLiteral(" فروش)")},
    }};
    for (int i = 0; i < _corners.size(); ++i) {
        _corners[i].value->setText(corners[i][0] + QStringLiteral(" تومان"));
        _corners[i].first->setText(corners[i][1]);
        _corners[i].second->setText(corners[i][2]);
    }

    // Deductions are negated so that lineValue() marks them: a discount total of 100 becomes -100
    // and shows as 100 with a trailing minus. An empty colour is ignored for Positive and Negative
    // lines; for net revenue, a Subtotal, that invalid QColor is what setTextColour() receives.
    const std::array<std::pair<money::Toman, QColor>, 8> values{{
        {s.grossSales, {}},
        {-s.totalDiscounts, {}},
        {s.netRevenue, {}},
        {-s.costOfGoodsSold, {}},
        {s.grossProfit, c.success},
        {-s.generalExpenses, {}},
        {-s.salaryExpenses, {}},
        {s.netProfit, tone},
    }};
    for (int i = 0; i < _lines.size(); ++i) {
        const LineKind kind = kLines[i].second;
        const auto& [value, highlight] = values[i];
        _lines[i].value->setText(lineValue(value));
        dashboard::setTextColour(_lines[i].value, kind == LineKind::Positive   ? c.primary
                                                  : kind == LineKind::Negative ? c.danger
                                                                               : highlight);
        // Only the Total line has its caption coloured as well; the other captions keep the colour
        // label() gave them.
        if (kind == LineKind::Total) {
            dashboard::setTextColour(_lines[i].name, highlight);
        }
    }

    // The second condition keeps an empty period from counting as a success: with sales 0 and
    // break-even 0, 0 >= 0 holds but the badge stays on the warning tone. Sales of 900 against a
    // break-even of 900 do count as reached.
    const bool reached = s.netRevenue >= s.breakEvenRevenue && s.breakEvenRevenue > 0;
    const QColor badgeTone = reached ? c.success : c.warning;
    _breakEvenBadge->setText(reached ? QStringLiteral("منطقه سودآوری")
                                     : QStringLiteral("در مسیر سربه سر"));
    dashboard::setTextColour(_breakEvenBadge, badgeTone);
    _breakEvenNeed->setText(
        QStringLiteral(
            "حداقل فروش مورد نیاز برای پوشش کامل بهای تمام‌شده و هزینه‌های جاری: ") +
        amount(s.breakEvenRevenue) + QStringLiteral(" تومان"));
    // The progress is held as a percentage while the bar takes a fraction, so 75.0 goes in as
    // 0.75; the label below prints the percentage undivided.
    dashboard::setBar(_breakEvenBar, s.breakEvenProgress / 100, badgeTone);
    _currentSales->setText(QStringLiteral("فروش جاری: ") + amount(s.netRevenue) +
                           QStringLiteral(" تومان"));
    _realised->setText(QStringLiteral("تحقق: ") + percentWithSign(s.breakEvenProgress));
}
