#pragma once

#include <QColor>
#include <QList>
#include <QPointF>

class QAreaSeries;
class QChart;

// Adds to `chart` the area between a line through `points` and the zero of the value axis,
// filled with a vertical gradient of `colour`: strong under the line, nearly transparent at the
// axis. The fill follows the natural spline through the points (as a smoothed line draws) and
// has no legend entry. Add it before the line so the line and its marks are drawn over it; the
// caller attaches the axes.
QAreaSeries* addGradientArea(QChart* chart, const QList<QPointF>& points, const QColor& colour);
