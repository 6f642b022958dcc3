/*
 * Turns a list of supplier figures into a finished chart view in two stages. The ProviderChartSpec
 * factories choose the series and the look; buildProviderChart() then scales one value axis over
 * the chosen series and draws them as bars or as spline lines, with or without filled areas. Each
 * drawing branch makes its own category axis but shares the value axis and the label step. In
 * both, series and axes are added to the chart before they are attached to each other, an order Qt
 * Charts requires.
 */
#include "screens/store_provider/provider_chart.h"

#include "components/chart_area_fill.h"
#include "theme/app_theme.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QHorizontalBarSeries>
#include <QLegend>
#include <QSplineSeries>
#include <QToolTip>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {

// Scaling, plotting and tooltips all read their figure through this choice, so they cannot
// disagree about which field a series shows.
double valueOf(const suppliers::NewChartData& p, bool debt) {
    return debt ? p.sale : p.cost;
}

void showTip(const QString& name, double value) {
    QToolTip::showText(QCursor::pos(), suppliers::tooltipText(name, value));
}

// Category names must be distinct: a hidden label is a run of zero-width spaces of its own length.
QStringList categoryLabels(const QList<suppliers::NewChartData>& points, int step) {
    QStringList labels;
    // With a step of 3, points 0, 3 and 6 keep their text, while point 4 gets five zero-width
    // spaces. The step must not be 0, as it is a divisor here.
    for (int i = 0; i < points.size(); ++i)
        labels << (i % step == 0 ? points.at(i).label : QString(i + 1, QChar(0x200B)));
    return labels;
}

}  // namespace

ProviderChartSpec ProviderChartSpec::forList(const ProviderChartSettings& s) {
    ProviderChartSpec spec;
    const Series debt{QStringLiteral("مجموع بدهی"), QColor::fromRgba(s.chartColor), true};
    // With both flags off the second test still adds the debt series, so the chart is never left
    // without one.
    if (s.showDebtLine || !s.showPurchaseCostLine)
        spec.series << debt;
    if (s.showPurchaseCostLine)
        spec.series << Series{QStringLiteral("هزینه خرید"),
                              QColor::fromRgba(ProviderChartSettings::kCostColour), false};
    spec.chartType = s.chartType;
    spec.gridLines = s.showGridLines;
    spec.markers = s.showMarkers;
    spec.tooltips = s.showTooltips;
    spec.animation = s.enableAnimation;
    return spec;
}

// Fields not set here keep the defaults of the struct: no grid lines, markers shown and tooltips
// on.
ProviderChartSpec ProviderChartSpec::forDetail() {
    ProviderChartSpec spec;
    spec.series << Series{QStringLiteral("هزینه بدهی"), QColor::fromRgba(0xFF7B61FF), true}
                << Series{QStringLiteral("هزینه خرید"), QColor::fromRgba(0xFFE11D48), false};
    spec.chartType = QStringLiteral("line");
    spec.markerSize = 8;
    spec.lineWidth = 2;
    spec.animation = false;
    spec.height = 250;
    spec.pointsPerLabel = 10;
    return spec;
}

QChartView* buildProviderChart(const QList<suppliers::NewChartData>& points,
                               const ProviderChartSpec& spec, QWidget* parent) {
    // Colours are read once, while building; a chart already shown needs rebuilding to take on
    // another theme.
    const ThemeColors& c = AppTheme::current().colors;
    auto* chart = new QChart();
    // Axis figures grouped by thousands with ASCII digits, as every amount is written.
    chart->setLocalizeNumbers(true);
    chart->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    chart->setBackgroundVisible(false);
    chart->setPlotAreaBackgroundVisible(false);
    chart->setMargins(QMargins(10, 10, 10, 10));
    chart->legend()->setVisible(true);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->legend()->setLabelColor(c.bodyMedium);
    QFont legendFont = chart->legend()->font();
    legendFont.setPixelSize(11);
    chart->legend()->setFont(legendFont);
    if (spec.animation) {
        chart->setAnimationOptions(QChart::SeriesAnimations);
        chart->setAnimationDuration(1000);
    } else {
        chart->setAnimationOptions(QChart::NoAnimation);
    }
    QFont axisFont;
    axisFont.setPixelSize(9);
    // For 30 points at 10 per label the step is 3. Both branches use it, as a divisor or as a loop
    // increment, so it must be at least 1 whenever there are points.
    const int step = suppliers::labelStep(int(points.size()), spec.pointsPerLabel);
    // Only the series being drawn count, so hiding one rescales the axis. Starting from 0 fits the
    // axis, whose lower end is fixed at 0.
    double largest = 0;
    for (const auto& p : points)
        for (const auto& s : spec.series) largest = std::max(largest, valueOf(p, s.debt));

    auto* values = new QValueAxis();
    values->setLabelFormat(QStringLiteral("%.0f"));
    values->setLabelsFont(axisFont);
    values->setLabelsColor(c.bodyMedium);
    values->setLineVisible(false);
    // Keeps long amounts whole where the axis would otherwise shorten them for lack of room.
    values->setTruncateLabels(false);
    // Four ticks on whole labels: the top is a multiple of the three steps between them (an
    // empty chart reads 0 to 3, not 0, 0, 1, 1).
    constexpr int kTicks = 4;
    values->setTickCount(kTicks);
    // Leaves about a tenth of headroom, then rounds the step up. A largest value of 1000 gives
    // 1100 / 3, rounded up to 367, so the ticks read 0, 367, 734 and 1101.
    values->setRange(0, std::max(1.0, std::ceil(largest * 1.1 / (kTicks - 1))) * (kTicks - 1));
    values->setGridLineVisible(spec.gridLines);
    QPen dashed(c.divider);
    dashed.setStyle(Qt::DashLine);
    values->setGridLinePen(dashed);

    const bool bars =
        spec.chartType == QLatin1String("column") || spec.chartType == QLatin1String("bar");
    if (bars) {
        const bool horizontal = spec.chartType == QLatin1String("bar");
        // The two series classes are siblings, so one arm is cast to their shared base to give the
        // conditional a common type.
        QAbstractBarSeries* series =
            horizontal ? static_cast<QAbstractBarSeries*>(new QHorizontalBarSeries())
                       : new QBarSeries();
        series->setBarWidth(0.7);
        for (const auto& s : spec.series) {
            auto* set = new QBarSet(s.name);
            set->setColor(s.colour);
            set->setBorderColor(s.colour);
            for (const auto& p : points) set->append(valueOf(p, s.debt));
            if (spec.tooltips) {
                // The points and the series are captured by value, because the click comes long
                // after the caller's list and `spec` may be gone.
                QObject::connect(set, &QBarSet::clicked, set, [points, s](int index) {
                    if (index >= 0 && index < points.size())
                        showTip(s.name, valueOf(points.at(index), s.debt));
                });
            }
            series->append(set);
        }
        chart->addSeries(series);
        auto* categories = new QBarCategoryAxis();
        categories->append(categoryLabels(points, step));
        categories->setLabelsFont(axisFont);
        categories->setLabelsColor(c.bodyMedium);
        categories->setLabelsAngle(horizontal ? 0 : -45);
        categories->setGridLineVisible(spec.gridLines);
        // Horizontal bars swap the axes: categories go on the left and amounts along the bottom.
        chart->addAxis(categories, horizontal ? Qt::AlignLeft : Qt::AlignBottom);
        chart->addAxis(values, horizontal ? Qt::AlignBottom : Qt::AlignLeft);
        series->attachAxis(categories);
        series->attachAxis(values);
    } else {
        // A chart type other than "column", "bar" or "line" is drawn as an area chart, unknown
        // names included.
        const bool area = spec.chartType != QLatin1String("line");
        auto* categories = new QCategoryAxis();
        // Puts each label at its point's own index rather than in the middle of an interval.
        categories->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        // The category axis needs distinct labels, so each gets as many invisible characters as
        // its index. Two points with the same text, say at 0 and 3, both keep their tick.
        for (int i = 0; i < points.size(); i += step)
            categories->append(points.at(i).label + QString(i, QChar(0x200B)), i);
        // Leaves half a category free at either end: 5 points give -0.5 to 4.5. An empty list
        // counts as one, giving -0.5 to 0.5 instead of a range of no width.
        categories->setRange(-0.5, std::max<qsizetype>(points.size(), 1) - 0.5);
        categories->setLabelsAngle(-45);
        categories->setLabelsFont(axisFont);
        categories->setLabelsColor(c.bodyMedium);
        categories->setGridLineVisible(spec.gridLines);
        QPen thin(c.divider, 0.5);
        categories->setGridLinePen(thin);
        // Lines are collected first and added after the loop, so that they lie above the area
        // fills of every series.
        QList<QSplineSeries*> lines;
        for (const auto& s : spec.series) {
            auto* line = new QSplineSeries();
            line->setName(s.name);
            for (int i = 0; i < points.size(); ++i) line->append(i, valueOf(points.at(i), s.debt));
            if (area)
                addGradientArea(chart, line->points(), s.colour);
            line->setPen(QPen(s.colour, spec.lineWidth));
            line->setColor(s.colour);
            line->setPointsVisible(spec.markers);
            line->setMarkerSize(spec.markerSize);
            if (spec.tooltips) {
                QObject::connect(line, &QXYSeries::clicked, line, [points, s](const QPointF& at) {
                    // The click arrives in axis coordinates, where x is the point index; 2.6
                    // therefore picks point 3. The check below drops clicks that round to a place
                    // outside the list.
                    const int i = qRound(at.x());
                    if (i >= 0 && i < points.size())
                        showTip(s.name, valueOf(points.at(i), s.debt));
                });
            }
            lines << line;
        }
        for (QSplineSeries* line : lines) chart->addSeries(line);
        chart->addAxis(categories, Qt::AlignBottom);
        chart->addAxis(values, Qt::AlignLeft);
        // Walks all series of the chart, not just `lines`, so that the area fills are scaled by
        // the same axes as their lines.
        for (QAbstractSeries* series : chart->series()) {
            series->attachAxis(categories);
            series->attachAxis(values);
        }
    }
    // The view takes over the chart, which in turn owns the series and axes added to it. Without a
    // parent, the caller must delete the view.
    auto* view = new QChartView(chart, parent);
    view->setObjectName(QStringLiteral("providerChart"));
    view->setRenderHint(QPainter::Antialiasing);
    view->setFixedHeight(spec.height);
    // Set explicitly because a child widget would otherwise inherit a right-to-left direction from
    // its parent.
    view->setLayoutDirection(Qt::LeftToRight);
    view->setStyleSheet(QStringLiteral("background: transparent;"));
    return view;
}
