/*
 * Draws the home page's sales comparison: today against yesterday and this month against the last,
 * as rings, pies, lines, columns or areas. _rebuild() throws away the whole body and builds it
 * anew when the holder, its data or the settings change, so no chart is updated in place. It
 * scales the holder's amounts, drops the points the settings hide and hands the rest to
 * _buildRings() or _buildCartesian(). The summary below the chart uses the scaled totals and is
 * not affected by hidden points. The header's buttons just emit signals for the owner to act on.
 */
#include "screens/home/statistics_charts_card.h"

#include "screens/home/radial_bars_view.h"
#include "theme/app_theme.h"
#include "util/money_text.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QPieSeries>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>

#include <cmath>

namespace {

// Points are recognised by these words at the start of their labels, so they must match the
// wording used where the labels are made.
const QString kToday = QStringLiteral("امروز");
const QString kYesterday = QStringLiteral("دیروز");
const QString kCurrentMonth = QStringLiteral("ماه جاری");
const QString kPreviousMonth = QStringLiteral("ماه گذشته");

// A label may carry more lines below its name; charts show the part before the first line break,
// and a label without one comes back whole.
QString firstLine(const QString& label) {
    return label.section(u'\n', 0, 0);
}

QColor settingColor(const QString& hex) {
    const QColor colour = colorFromHex(hex);
    // Only an edited file holds an unreadable colour: it is drawn grey.
    return colour.isValid() ? colour : QColor(Qt::gray);
}

// Shared by the daily and monthly filters. A point whose label starts with `todayName` is the
// current one, and the switch of its period decides whether it stays. A label that matches neither
// name is kept and gets the other period's colour. The order of the points is unchanged, which the
// charts rely on when they take the first and last colour.
QList<SalesData> keptPoints(const QList<SalesData>& points, const HomeChartSettings& settings,
                            const QString& todayName, bool showToday, const QString& otherName,
                            bool showOther) {
    QList<SalesData> kept;
    for (const SalesData& point : points) {
        const bool isToday = point.label.startsWith(todayName);
        if ((isToday && !showToday) || (point.label.startsWith(otherName) && !showOther)) {
            continue;
        }
        // The current month shares today's colour setting and the previous month shares
        // yesterday's; the colour that came with the point is replaced.
        kept.append({point.label, StatisticsChartsCard::scaled(point.amount, settings),
                     settingColor(isToday ? settings.todayColorHex : settings.yesterdayColorHex)});
    }
    return kept;
}

QString tomanText(qint64 amount) {
    return moneytext::groupDigits(amount) + QStringLiteral(" تومان");
}

// The monthly counts arrive as doubles, so a fraction is cut off, not rounded: 12.7 shows as 12.
QString countText(double count) {
    return QStringLiteral("(%1 فاکتور)").arg(qint64(std::trunc(count)));
}

}  // namespace

StatisticsChartsCard::StatisticsChartsCard(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("statisticsChartsCard"));
    setLayoutDirection(Qt::RightToLeft);
    setFrameShape(QFrame::StyledPanel);
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(10, 10, 10, 10);
    _rebuild();
}

// Accepts null, which brings back the spinner. The old holder is disconnected first; otherwise its
// later changes would still rebuild this card.
void StatisticsChartsCard::setHolder(StatisticsProvider* holder) {
    if (_holder) {
        disconnect(_holder, nullptr, this, nullptr);
    }
    _holder = holder;
    if (holder) {
        connect(holder, &StatisticsProvider::changed, this, &StatisticsChartsCard::_rebuild);
    }
    _rebuild();
}

void StatisticsChartsCard::setSettings(const HomeChartSettings& settings) {
    _settings = settings;
    _rebuild();
}

qint64 StatisticsChartsCard::scaled(qint64 amount, const HomeChartSettings& settings) {
    if (settings.applyDiscountToChart) {
        return amount;
    }
    const double value = std::trunc(double(amount) * 1.08);
    // Converting a double outside the range of qint64 is undefined, so results of 9.0e18 or more
    // in size become 0. The limit lies a little under the type's maximum of about 9.22e18.
    return std::isfinite(value) && std::fabs(value) < 9.0e18 ? qint64(value) : 0;
}

// Keeps the text short enough for a ring's middle: 2,540,000 becomes "2.5 M", while 999,999 is
// still written out with grouped digits.
QString StatisticsChartsCard::ringCentreText(qint64 amount) {
    if (amount >= 1000000) {
        // A left-to-right mark keeps "2.5 M" in that order inside right-to-left text.
        return QChar(0x200E) + QString::number(double(amount) / 1000000.0, 'f', 1) +
               QStringLiteral(" M");
    }
    return moneytext::groupDigits(amount);
}

QList<SalesData> StatisticsChartsCard::dailyPoints(const QList<SalesData>& points,
                                                   const HomeChartSettings& settings) {
    return keptPoints(points, settings, kToday, settings.showTodayRing, kYesterday,
                      settings.showYesterdayRing);
}

QList<SalesData> StatisticsChartsCard::monthlyPoints(const QList<SalesData>& points,
                                                     const HomeChartSettings& settings) {
    return keptPoints(points, settings, kCurrentMonth, settings.showCurrentMonthRing,
                      kPreviousMonth, settings.showPreviousMonthRing);
}

// Falls back to "Radial" for a style it does not know, such as one from an edited settings file.
// The builders compare against this result rather than the raw setting, so they agree on what is
// drawn.
QString StatisticsChartsCard::drawnStyle(const QString& chartStyle) {
    static const QStringList known{QStringLiteral("Radial"), QStringLiteral("Doughnut"),
                                   QStringLiteral("Pie"),    QStringLiteral("Line"),
                                   QStringLiteral("Column"), QStringLiteral("Area")};
    return known.contains(chartStyle) ? chartStyle : QStringLiteral("Radial");
}

void StatisticsChartsCard::_rebuild() {
    if (_body) {
        _column->removeWidget(_body);
        // A rebuild can start from a click on a button inside this very body, when a listener
        // changes the settings at once. Deferred deletion lets that button's signal finish before
        // the button is destroyed.
        _body->deleteLater();
    }
    _body = new QWidget;
    _column->addWidget(_body);
    auto* column = new QVBoxLayout(_body);
    column->setContentsMargins(0, 0, 0, 0);
    const ThemeColors& c = AppTheme::current().colors;

    // Without a holder or while it loads, the body is just the spinner. The return also keeps the
    // code below, and _buildRings(), from using a null holder.
    if (!_holder || _holder->isLoading()) {
        _body->setObjectName(QStringLiteral("chartsLoading"));
        _body->setFixedHeight(240);
        auto* spinner = new QProgressBar;
        spinner->setRange(0, 0);  // busy
        spinner->setTextVisible(false);
        spinner->setFixedWidth(120);
        column->addStretch(1);
        column->addWidget(spinner, 0, Qt::AlignCenter);
        column->addStretch(1);
        return;
    }
    const StatisticsProvider& h = *_holder;
    const qint64 today = scaled(h.todaySales(), _settings);
    const qint64 yesterday = scaled(h.yesterdaySales(), _settings);
    const QList<SalesData>& monthly = h.monthlyData();
    // The monthly list runs from the older month to the newer: index 0 is the previous month and
    // index 1 the current one. With a single entry the current month therefore counts as 0, and
    // with none both do.
    const qint64 currentMonth = monthly.size() >= 2 ? scaled(monthly.at(1).amount, _settings) : 0;
    const qint64 previousMonth = monthly.isEmpty() ? 0 : scaled(monthly.at(0).amount, _settings);

    auto* header = new QHBoxLayout;
    auto* bar = new QFrame;
    bar->setFixedSize(4, 20);
    bar->setStyleSheet(QStringLiteral("background:%1;border-radius:2px;").arg(c.primary.name()));
    header->addWidget(bar);
    auto* title = new QLabel(QStringLiteral("تحلیل عملکرد فروشگاه"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    header->addWidget(title, 1);
    auto* settingsButton = new QToolButton;
    settingsButton->setObjectName(QStringLiteral("chartSettingsButton"));
    settingsButton->setText(QStringLiteral("⚙"));
    settingsButton->setToolTip(
        QStringLiteral("تنظیمات و شخصی‌سازی نمودار (F8)"));
    connect(settingsButton, &QToolButton::clicked, this, &StatisticsChartsCard::settingsRequested);
    header->addWidget(settingsButton);
    auto* refreshButton = new QToolButton;
    refreshButton->setObjectName(QStringLiteral("chartRefreshButton"));
    refreshButton->setText(QStringLiteral("⟳"));
    refreshButton->setToolTip(QStringLiteral("بروزرسانی نمودار روند و آمار فروش (F7)"));
    connect(refreshButton, &QToolButton::clicked, this, &StatisticsChartsCard::refreshRequested);
    header->addWidget(refreshButton);
    column->addLayout(header);
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);

    // Filtered copies for the charts. The figures taken above come from the unfiltered data, so
    // hiding a ring does not turn its total into 0 in the summary.
    const QList<SalesData> daily = dailyPoints(h.dailyData(), _settings);
    const QList<SalesData> monthlyKept = monthlyPoints(monthly, _settings);
    const QString style = drawnStyle(_settings.chartStyle);
    // The name carries the style actually drawn, for example "chartsBody_Radial", so the body can
    // be looked up by it.
    _body->setObjectName(QStringLiteral("chartsBody_") + style);
    if (style == QStringLiteral("Line") || style == QStringLiteral("Column") ||
        style == QStringLiteral("Area")) {
        column->addWidget(_buildCartesian(daily, monthlyKept));
    } else {
        column->addWidget(_buildRings(daily, monthlyKept, today, currentMonth));
    }

    // Days fill the first row and months the second. These dot colours are fixed and do not follow
    // the colour settings.
    auto* summary = new QGridLayout;
    summary->addWidget(_legendItem(QStringLiteral("فروش امروز:"), tomanText(today),
                                   QColor(76, 175, 80), countText(double(h.todayInvoiceCount()))),
                       0, 0);
    summary->addWidget(
        _legendItem(QStringLiteral("فروش دیروز:"), tomanText(yesterday), QColor(255, 152, 0),
                    countText(double(h.yesterdayInvoiceCount()))),
        0, 1);
    summary->addWidget(_legendItem(QStringLiteral("ماه جاری:"), tomanText(currentMonth),
                                   QColor(255, 64, 129), countText(h.currentMonthInvoiceCount())),
                       1, 0);
    summary->addWidget(_legendItem(QStringLiteral("ماه گذشته:"), tomanText(previousMonth),
                                   QColor(156, 39, 176), countText(h.previousMonthInvoiceCount())),
                       1, 1);
    column->addLayout(summary);
}

// Builds a daily and a monthly cell side by side. Radial uses the bar view; Doughnut and Pie share
// the pie series and differ in the hole and in the ground behind the centre text. `today` and
// `currentMonth` are already scaled and appear in the middle even when their own points are
// hidden.
QWidget* StatisticsChartsCard::_buildRings(const QList<SalesData>& daily,
                                           const QList<SalesData>& monthly, qint64 today,
                                           qint64 currentMonth) {
    const ThemeColors& c = AppTheme::current().colors;
    const QString style = drawnStyle(_settings.chartStyle);
    const QColor figureColor = settingColor(_settings.todayColorHex);
    auto* area = new QWidget;
    area->setObjectName(QStringLiteral("ringCharts"));
    auto* row = new QHBoxLayout(area);
    row->setContentsMargins(0, 0, 0, 0);
    struct Ring {
        QString caption;
        QList<SalesData> points;
        QString centreCaption;
        qint64 centreFigure;
        double maximum;
    };
    const qint64 maxDaily = _holder->maxDailySales();
    const qint64 maxMonthly = _holder->maxMonthlySales();
    // The maximum leaves headroom above the period's largest sale: 5,000,000 gives 6,000,000. A
    // point equal to that sale takes about 83% of it, and 90% after the factor 1.08 of scaled(),
    // so it still stays below the maximum. Without sales a fixed positive value avoids a maximum
    // of 0. Pies do not use it, as their slices are shares of their own sum.
    const QList<Ring> rings{{QStringLiteral("فروش روزانه"), daily, QStringLiteral("امروز"), today,
                             maxDaily > 0 ? 1.2 * double(maxDaily) : 1000000.0},
                            {QStringLiteral("فروش ماهانه"), monthly, QStringLiteral("جاری"),
                             currentMonth, maxMonthly > 0 ? 1.2 * double(maxMonthly) : 10000000.0}};
    // Puts a dividing line before each cell but the first.
    bool first = true;
    for (const Ring& ring : rings) {
        if (!first) {
            auto* line = new QFrame;
            line->setFrameShape(QFrame::VLine);
            row->addWidget(line);
        }
        first = false;
        auto* cell = new QWidget;
        auto* cellColumn = new QVBoxLayout(cell);
        cellColumn->setContentsMargins(0, 0, 0, 0);
        auto* caption = new QLabel(ring.caption);
        caption->setAlignment(Qt::AlignCenter);
        cellColumn->addWidget(caption);
        QWidget* chartWidget = nullptr;
        if (style == QStringLiteral("Radial")) {
            auto* bars = new RadialBarsView;
            QList<RadialBarsView::Ring> values;
            for (const SalesData& point : ring.points) {
                values.append({double(point.amount), point.color});
            }
            bars->setRings(values, ring.maximum);
            bars->setCentre(ring.centreCaption, ringCentreText(ring.centreFigure), figureColor);
            chartWidget = bars;
        } else {
            auto* pie = new QPieSeries;
            pie->setPieSize(0.8);
            if (style == QStringLiteral("Doughnut")) {
                pie->setHoleSize(0.6);
            }
            for (const SalesData& point : ring.points) {
                QPieSlice* slice = pie->append(firstLine(point.label), double(point.amount));
                slice->setColor(point.color);
                // The border takes the slice's colour so that no contrasting outline is drawn
                // between slices.
                slice->setBorderColor(point.color);
            }
            auto* chart = new QChart;
            // The chart takes ownership of the series and the view takes ownership of the chart,
            // so deleting the body frees all of them.
            chart->addSeries(pie);
            chart->legend()->hide();
            chart->setBackgroundVisible(false);
            chart->setMargins(QMargins(0, 0, 0, 0));
            auto* view = new QChartView(chart);
            view->setRenderHint(QPainter::Antialiasing);
            view->setStyleSheet(QStringLiteral("background: transparent;"));
            // The centre texts stand over the chart, in the same cell.
            auto* stack = new QWidget;
            auto* grid = new QGridLayout(stack);
            grid->setContentsMargins(0, 0, 0, 0);
            // Both widgets go into cell 0,0. The centre label is added after the view and so lies
            // on top of it; the other order would hide the text behind the chart.
            grid->addWidget(view, 0, 0);
            QColor backdrop = c.surface;
            backdrop.setAlphaF(0.85);
            auto* centre =
                new QLabel(QStringLiteral("<span style='font-size:small;color:%1'>%2"
                                          "</span><br><b style='color:%3'>%4</b>")
                               .arg(c.bodyMedium.name(), ring.centreCaption, figureColor.name(),
                                    ringCentreText(ring.centreFigure)));
            // Over a full pie the texts need a ground of their own to be read.
            centre->setStyleSheet(
                style == QStringLiteral("Pie")
                    ? QStringLiteral("background:%1;border-radius:6px;padding:2px 6px;")
                          .arg(backdrop.name(QColor::HexArgb))
                    : QString());
            centre->setObjectName(QStringLiteral("ringCentre"));
            centre->setAlignment(Qt::AlignCenter);
            // The label covers part of the chart, so mouse events pass through it to the view
            // beneath.
            centre->setAttribute(Qt::WA_TransparentForMouseEvents);
            grid->addWidget(centre, 0, 0, Qt::AlignCenter);
            chartWidget = stack;
        }
        chartWidget->setFixedHeight(130);
        cellColumn->addWidget(chartWidget);
        row->addWidget(cell, 1);
    }
    return area;
}

// Puts days and months into one chart with a shared category axis: the daily points come first,
// then the monthly ones. Each group is a series of its own with its own value axis, and finds its
// place through an offset into the categories.
QWidget* StatisticsChartsCard::_buildCartesian(const QList<SalesData>& daily,
                                               const QList<SalesData>& monthly) {
    const ThemeColors& c = AppTheme::current().colors;
    const QString style = drawnStyle(_settings.chartStyle);
    auto* chart = new QChart;
    chart->setBackgroundVisible(false);
    chart->setMargins(QMargins(2, 2, 2, 2));
    QStringList categories;
    for (const QList<SalesData>* points : {&daily, &monthly}) {
        for (const SalesData& point : *points) {
            categories.append(firstLine(point.label));
        }
    }
    auto* x = new QBarCategoryAxis;
    // With every point hidden the axis still gets one blank category, so it is not left empty.
    x->append(categories.isEmpty() ? QStringList{QString()} : categories);
    x->setGridLineVisible(false);
    x->setTruncateLabels(false);
    QFont yekan(QStringLiteral("Yekan"));
    yekan.setPointSize(10);
    x->setLabelsFont(yekan);
    x->setLabelsColor(c.bodyMedium);
    chart->addAxis(x, Qt::AlignBottom);
    auto* dailyAxis = new QValueAxis;
    dailyAxis->setObjectName(QStringLiteral("dailyAxis"));
    auto* monthlyAxis = new QValueAxis;
    monthlyAxis->setObjectName(QStringLiteral("monthlyAxis"));
    // Monthly sums can be many times the daily ones, and on a common scale the days would shrink
    // to almost nothing. Each group therefore has its own axis; both are hidden, since two
    // different scales side by side would be misread.
    for (QValueAxis* axis : {dailyAxis, monthlyAxis}) {
        axis->setVisible(false);
        chart->addAxis(axis, axis == dailyAxis ? Qt::AlignLeft : Qt::AlignRight);
    }

    struct Series {
        QString name;
        const QList<SalesData>* points;
        int offset;  // the first category of the series
        QValueAxis* axis;
        bool present;
    };
    // With two daily points the days hold categories 0 and 1 and the months start at 2; with one
    // day hidden the months start at 1. `present` follows the switches and not the data, so a
    // group that is switched on but has no points still appears in the legend.
    const QList<Series> all{
        {QStringLiteral("فروش روزانه"), &daily, 0, dailyAxis,
         _settings.showTodayRing || _settings.showYesterdayRing},
        {QStringLiteral("فروش ماهانه"), &monthly, int(daily.size()), monthlyAxis,
         _settings.showCurrentMonthRing || _settings.showPreviousMonthRing}};
    for (const Series& s : all) {
        if (!s.present) {
            continue;
        }
        double largest = 0;
        for (const SalesData& point : *s.points) {
            largest = std::max(largest, double(point.amount));
        }
        // Leaves 15% of room above the highest point: 10,000,000 gives a range up to 11,500,000.
        // Without any positive amount the range is 0 to 1, since a range of no height cannot be
        // drawn.
        s.axis->setRange(0, largest > 0 ? largest * 1.15 : 1);
        // The last point is normally the newer period, so its colour stands for the whole series;
        // an empty series takes the theme's primary colour.
        const QColor main = s.points->isEmpty() ? c.primary : s.points->last().color;
        QAbstractSeries* series = nullptr;
        if (style == QStringLiteral("Column")) {
            auto* set = new QBarSet(s.name);
            // A bar set's values belong to the categories by position, so each set needs one for
            // every category, with zeros outside its own group. With two days and two months the
            // monthly set reads 0, 0, previous, current.
            for (int i = 0; i < categories.size(); ++i) {
                const int at = i - s.offset;
                set->append(at >= 0 && at < s.points->size() ? double(s.points->at(at).amount)
                                                             : 0.0);
            }
            // Each column in its own colour: the first point's colour, the others selected.
            set->setColor(s.points->isEmpty() ? main : s.points->first().color);
            set->setBorderColor(Qt::transparent);
            set->setSelectedColor(main);
            for (int at = 1; at < s.points->size(); ++at) {
                // Bars are selected by their place in the whole set, so the offset is added here
                // too; without it the zero bars would be selected instead.
                set->selectBar(s.offset + at);
            }
            auto* bars = new QBarSeries;
            bars->setName(s.name);
            bars->append(set);
            bars->setBarWidth(0.6);
            series = bars;
        } else {
            auto* line = new QLineSeries;
            line->setName(s.name);
            for (int at = 0; at < s.points->size(); ++at) {
                // A category axis places its categories at 0, 1, 2 and so on, so offset plus index
                // puts the point over its own label.
                line->append(s.offset + at, double(s.points->at(at).amount));
            }
            if (style == QStringLiteral("Area")) {
                auto* area = new QAreaSeries(line);
                area->setName(s.name);
                // In bounding mode the coordinates run from 0 to 1 across the filled shape, so the
                // fill goes from the first point's colour at the left to the last one's at the
                // right, whatever the chart's size.
                QLinearGradient fill(0, 0, 1, 0);
                fill.setCoordinateMode(QGradient::ObjectBoundingMode);
                fill.setColorAt(0, s.points->isEmpty() ? main : s.points->first().color);
                fill.setColorAt(1, main);
                area->setBrush(fill);
                area->setPen(QPen(main, 2));
                area->setOpacity(0.3);
                series = area;
            } else {
                line->setPen(QPen(main, 2.5));
                line->setColor(main);
                line->setPointsVisible(true);
                line->setMarkerSize(8);
                for (int at = 0; at < s.points->size(); ++at) {
                    // Gives each marker its own point's colour, while the line between them keeps
                    // the series colour.
                    line->setPointConfiguration(
                        at, {{QXYSeries::PointConfiguration::Color, s.points->at(at).color},
                             {QXYSeries::PointConfiguration::Size, 8.0}});
                }
                series = line;
            }
        }
        // The series has to be in the chart before an axis can be attached, and the axes were
        // added above for the same reason. Attaching both ties the points to the shared categories
        // and to the scale of their own group.
        chart->addSeries(series);
        series->attachAxis(x);
        series->attachAxis(s.axis);
    }
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->legend()->setFont(yekan);
    chart->legend()->setLabelColor(c.bodyLarge);
    // With both groups switched off there is no series, and the legend would be an empty strip.
    chart->legend()->setVisible(!chart->series().isEmpty());
    auto* view = new QChartView(chart);
    view->setObjectName(QStringLiteral("cartesianChart"));
    view->setRenderHint(QPainter::Antialiasing);
    view->setFixedHeight(180);
    view->setStyleSheet(QStringLiteral("background: transparent;"));
    return view;
}

// Builds one entry of the summary: a coloured dot beside the title, the amount and the invoice
// count. The dot is aligned to the top so that it stands next to the title and not in the middle
// of the three lines.
QWidget* StatisticsChartsCard::_legendItem(const QString& title, const QString& value,
                                           const QColor& dot, const QString& subtitle) {
    const ThemeColors& c = AppTheme::current().colors;
    auto* item = new QWidget;
    auto* row = new QHBoxLayout(item);
    row->setContentsMargins(2, 4, 2, 4);
    auto* mark = new QFrame;
    mark->setFixedSize(8, 8);
    mark->setStyleSheet(QStringLiteral("background:%1;border-radius:4px;").arg(dot.name()));
    row->addWidget(mark, 0, Qt::AlignTop);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(1);
    auto* titleLabel = new QLabel(title);
    titleLabel->setStyleSheet(
        QStringLiteral("font-size:11pt;font-weight:600;color:%1;").arg(c.bodyMedium.name()));
    auto* valueLabel = new QLabel(value);
    valueLabel->setObjectName(QStringLiteral("legendValue"));
    valueLabel->setStyleSheet(QStringLiteral("font-size:11.5pt;font-weight:bold;"));
    auto* subtitleLabel = new QLabel(subtitle);
    subtitleLabel->setStyleSheet(QStringLiteral("font-size:9.5pt;color:grey;"));
    lines->addWidget(titleLabel);
    lines->addWidget(valueLabel);
    lines->addWidget(subtitleLabel);
    row->addLayout(lines, 1);
    return item;
}
