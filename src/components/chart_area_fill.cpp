/*
 * Samples a smooth curve through the points, fills the area below it with a two-stop gradient and
 * adds it to the chart. A null chart or an empty list gives nullptr and adds nothing.
 */
#include "components/chart_area_fill.h"

#include "util/natural_spline.h"

#include <QAreaSeries>
#include <QChart>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLinearGradient>
#include <QPen>

QAreaSeries* addGradientArea(QChart* chart, const QList<QPointF>& points, const QColor& colour) {
    if (!chart || points.isEmpty()) {
        return nullptr;
    }
    auto* upper = new QLineSeries(chart);
    upper->append(naturalSplinePoints(points, 16));
    auto* area = new QAreaSeries(upper);
    QLinearGradient fill(QPointF(0, 0), QPointF(0, 1));
    // Coordinates from 0 to 1 span the filled shape, so the gradient fits it at any size.
    fill.setCoordinateMode(QGradient::ObjectBoundingMode);
    QColor top = colour;
    top.setAlphaF(0.35);
    QColor bottom = colour;
    bottom.setAlphaF(0.02);
    fill.setColorAt(0.0, top);
    fill.setColorAt(1.0, bottom);
    area->setBrush(fill);
    area->setPen(Qt::NoPen);
    chart->addSeries(area);
    // The legend has markers for the area only once the chart holds it.
    for (QLegendMarker* marker : chart->legend()->markers(area)) {
        marker->setVisible(false);
    }
    return area;
}
