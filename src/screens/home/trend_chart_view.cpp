/*
 * Draws a sales timeline as an area, spline, line or bar chart and lets a press mark one point.
 * setTrend() keeps the points and the colour, then builds a whole new chart in place of the old
 * one. A point's x value is its index in the kept list, and the hover tips, the press handling and
 * the marker all rely on that. A press goes through trackAt(), which stores the index and asks for
 * a repaint, and drawForeground() then paints the marker and its text over the chart.
 */
#include "screens/home/trend_chart_view.h"

#include "components/chart_area_fill.h"
#include "screens/home/home_chart_settings.h"
#include "theme/app_theme.h"
#include "util/money_text.h"

#include <QAreaSeries>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QSplineSeries>
#include <QToolTip>

#include <cmath>

namespace {

// Rounds to the nearest whole amount, halves away from zero, before grouping: 1234.5 is shown as
// 1235 with its digits grouped.
QString pointText(const SalesTimelinePoint& point) {
    return point.label + QStringLiteral(" : ") +
           moneytext::groupDigits(qint64(std::llround(point.amount))) + QStringLiteral(" تومان");
}

// The image starts with undefined pixels, hence the transparent fill. The circle is inset by 1
// because half of the 2-pixel pen falls outside it; the 9-pixel size matches setMarkerSize(9) in
// setTrend().
QImage markerImage(const QColor& colour, const QColor& background) {
    QImage image(9, 9, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 2));
    painter.setBrush(background);
    painter.drawEllipse(QRectF(1, 1, 7, 7));
    return image;
}

}  // namespace

TrendChartView::TrendChartView(QWidget* parent) : QChartView(parent) {
    setObjectName(QStringLiteral("trendChart"));
    setRenderHint(QPainter::Antialiasing);
    // Days and amounts read left to right, as the axes expect.
    setLayoutDirection(Qt::LeftToRight);
    setStyleSheet(QStringLiteral("background: transparent;"));
}

// Gives evenly spaced ticks from 0 up to at least the largest value. For 900 the rough step is 225
// and the power 100; factors 1 and 2 give too little, 2.5 gives 250, so the ticks are 0, 250, 500,
// 750 and 1000. Zero, negative and NaN input give 0 and 1, so the axis still has a height.
QList<double> TrendChartView::axisTicks(double largest) {
    if (!(largest > 0)) {
        return {0, 1};
    }
    // A round step that gives about four intervals.
    const double rough = largest / 4;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = power;
    for (const double factor : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        step = factor * power;
        if (step >= rough) {
            break;
        }
    }
    QList<double> ticks;
    // Running to one step past the largest value makes the last tick reach or pass it; setTrend()
    // uses that tick as the top of the axis.
    for (double value = 0; value < largest + step; value += step) {
        ticks.append(value);
    }
    return ticks;
}

void TrendChartView::setTrend(const QList<SalesTimelinePoint>& points,
                              const SalesTrendSettings& settings) {
    _points = points;
    // The old index could point at another day or past the end of the new list, so the marker is
    // dropped.
    _tracked = -1;
    const ThemeColors& c = AppTheme::current().colors;
    QColor colour = colorFromHex(settings.chartColorHex);
    // An unreadable colour text falls back to the one in default-constructed settings.
    if (!colour.isValid()) {
        colour = colorFromHex(SalesTrendSettings().chartColorHex);
    }
    _colour = colour;
    auto* chart = new QChart;
    chart->setBackgroundVisible(false);
    chart->setMargins(QMargins(2, 2, 2, 2));
    chart->legend()->hide();
    const int n = int(points.size());
    QList<QPointF> xy;
    // Starting at zero means an empty list reaches axisTicks() as 0 and gets its fallback ticks.
    double largest = 0;
    for (int i = 0; i < n; ++i) {
        xy.append(QPointF(i, points.at(i).amount));
        largest = std::max(largest, points.at(i).amount);
    }
    QFont yekan(QStringLiteral("Yekan"));
    yekan.setPointSizeF(9.5);
    QList<QAbstractSeries*> series;
    QXYSeries* line = nullptr;
    const QString type = settings.chartType;
    // The area form also creates a spline, so it gets the outline, markers and labels set up
    // below. Each series is collected in the list so the axes can be attached at the end.
    if (type == QStringLiteral("SplineArea")) {
        QAreaSeries* area = addGradientArea(chart, xy, colour);
        if (!settings.showGradient) {
            QColor flat = colour;
            flat.setAlphaF(0.2);
            area->setBrush(flat);
        }
        series.append(area);
        line = new QSplineSeries;
    } else if (type == QStringLiteral("Spline")) {
        line = new QSplineSeries;
    } else if (type == QStringLiteral("Line")) {
        line = new QLineSeries;
    } else {
        // Bars are the form for any type text not matched above; line stays null, which skips the
        // line setup.
        auto* set = new QBarSet(QStringLiteral("فروش روزانه"));
        for (const QPointF& p : xy) {
            set->append(p.y());
        }
        set->setColor(colour);
        set->setBorderColor(colour);
        set->setLabelFont(yekan);
        set->setLabelColor(c.bodyLarge);
        auto* bars = new QBarSeries;
        bars->setName(QStringLiteral("فروش روزانه"));
        bars->append(set);
        bars->setBarWidth(0.7);
        bars->setLabelsVisible(settings.showDataLabels);
        bars->setLabelsPosition(QAbstractBarSeries::LabelsInsideEnd);
        bars->setLabelsFormat(QStringLiteral("@value"));
        // The single set has one bar per point, so the bar index is also the index into _points.
        // The list is read at hover time, hence the bounds check.
        connect(bars, &QBarSeries::hovered, this, [this](bool on, int index) {
            if (on && index >= 0 && index < _points.size()) {
                QToolTip::showText(QCursor::pos(), pointText(_points.at(index)), this);
            }
        });
        chart->addSeries(bars);
        series.append(bars);
    }
    if (line) {
        line->setName(QStringLiteral("فروش روزانه"));
        line->append(xy);
        line->setPen(QPen(colour, 2.5));
        line->setColor(colour);
        if (settings.showMarkers) {
            line->setLightMarker(markerImage(colour, c.surface));
            line->setMarkerSize(9);
        }
        line->setPointLabelsVisible(settings.showDataLabels);
        line->setPointLabelsFormat(QStringLiteral("@yPoint"));
        line->setPointLabelsFont(yekan);
        line->setPointLabelsColor(c.bodyLarge);
        line->setPointLabelsClipping(false);
        connect(line, &QXYSeries::hovered, this, [this](const QPointF& point, bool on) {
            // The hovered position can lie between two points, so it is rounded to the nearest
            // index: 2.6 shows point 3.
            const int index = int(std::lround(point.x()));
            if (on && index >= 0 && index < _points.size()) {
                QToolTip::showText(QCursor::pos(), pointText(_points.at(index)), this);
            }
        });
        chart->addSeries(line);
        series.append(line);
    }

    auto* x = new QCategoryAxis;
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // Up to 20 points each get a label. Beyond that the step is n / 7 rounded up, which leaves at
    // most seven: 30 points give a step of 5 and labels at 0, 5, 10, 15, 20 and 25.
    const int every = n <= 20 ? 1 : (n + 6) / 7;
    for (int i = 0; i < n; i += every) {
        // Category labels must differ: invisible spaces keep equal texts apart.
        x->append(points.at(i).label + QString(i, QChar(0x200B)), i);
    }
    // Half a slot on both sides keeps the first and last bars whole: 7 points span -0.5 to 6.5.
    // With no points the range is -0.5 to 0.5, so it never collapses.
    x->setRange(-0.5, std::max(0.5, n - 0.5));
    x->setLabelsAngle(n >= 16 ? -45 : 0);
    x->setGridLineVisible(false);
    x->setLabelsFont(yekan);
    x->setLabelsColor(c.bodyMedium);
    auto* y = new QCategoryAxis;
    y->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    const QList<double> ticks = axisTicks(largest);
    for (const double tick : ticks) {
        // Two ticks may shorten to the same text, and the axis refuses a repeated label. Adding as
        // many zero-width spaces as there are labels so far makes each one different without
        // showing.
        y->append(salestrend::axisLabel(tick) + QString(y->count(), QChar(0x200B)), tick);
    }
    y->setRange(0, ticks.last());
    y->setLineVisible(false);
    y->setLabelsFont(yekan);
    y->setLabelsColor(c.bodyMedium);
    y->setTruncateLabels(false);
    y->setGridLineVisible(settings.showGridLines);
    QPen grid(c.divider, 0.6);
    grid.setDashPattern({4, 4});
    y->setGridLinePen(grid);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    // attachAxis() works only once both the series and the axis belong to the chart, so this loop
    // has to follow the addSeries() and addAxis() calls.
    for (QAbstractSeries* s : series) {
        s->attachAxis(x);
        s->attachAxis(y);
    }
    // setChart() releases the previous chart to the caller, so it is fetched first and deleted
    // after the swap; its series and axes go with it.
    QChart* old = this->chart();
    setChart(chart);
    delete old;
}

// An index outside the list becomes -1, which hides the marker.
void TrendChartView::trackAt(int index) {
    _tracked = index >= 0 && index < _points.size() ? index : -1;
    viewport()->update();
    if (scene()) {
        scene()->update();
    }
}

void TrendChartView::mousePressEvent(QMouseEvent* event) {
    if (!_points.isEmpty()) {
        // The press goes from view pixels to scene, to chart, to axis values; x is then rounded to
        // the nearest index. A press beyond half a slot from the first or last point lands outside
        // the list, so trackAt() clears the marker.
        const QPointF value = chart()->mapToValue(chart()->mapFromScene(mapToScene(event->pos())));
        trackAt(int(std::lround(value.x())));
    }
    QChartView::mousePressEvent(event);
}

// Runs after the chart items are painted, so the guide line, dot and text box lie on top.
// Positions are worked out afresh on each paint, so the marker follows a resize.
void TrendChartView::drawForeground(QPainter* painter, const QRectF& rect) {
    QChartView::drawForeground(painter, rect);
    if (_tracked < 0 || _tracked >= _points.size() || !chart()) {
        return;
    }
    const SalesTimelinePoint& point = _points.at(_tracked);
    const QPointF at = chart()->mapToPosition(QPointF(_tracked, point.amount));
    const QRectF plot = chart()->plotArea();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Translucent white stands out on the dark card; the light card takes its text colour.
    QColor lineColour =
        AppTheme::isDark() ? QColor(255, 255, 255, 150) : AppTheme::current().colors.bodyMedium;
    if (!AppTheme::isDark()) {
        lineColour.setAlpha(150);
    }
    painter->setPen(QPen(lineColour, 1.5));
    painter->drawLine(QPointF(at.x(), plot.top()), QPointF(at.x(), plot.bottom()));
    painter->setPen(QPen(_colour, 2));
    painter->setBrush(AppTheme::current().colors.surface);
    painter->drawEllipse(at, 4, 4);
    const QString text = pointText(point);
    const QFontMetricsF metrics(painter->font());
    // The text gets 8 pixels of room at each side and 4 above and below.
    QRectF box(0, 0, metrics.horizontalAdvance(text) + 16, metrics.height() + 8);
    box.moveCenter(QPointF(at.x(), plot.top() + box.height() / 2 + 2));
    // Near an edge the centred box is pushed back into the plot: 120 wide around x = 50 it would
    // start at -10, so with the plot starting at 40 it moves to 40. If the box is wider than the
    // plot, the right edge wins because it is checked last.
    if (box.left() < plot.left()) {
        box.moveLeft(plot.left());
    }
    if (box.right() > plot.right()) {
        box.moveRight(plot.right());
    }
    painter->setPen(Qt::NoPen);
    painter->setBrush(AppTheme::current().colors.tooltipBackground);
    painter->drawRoundedRect(box, 6, 6);
    painter->setPen(AppTheme::current().colors.tooltipText);
    painter->drawText(box, Qt::AlignCenter, text);
    painter->restore();
}
