#pragma once

#include <QList>
#include <QPointF>

// Points along the natural cubic spline through `knots` (x strictly rising): the knots
// themselves with `samplesPerSegment - 1` points between each pair. Fewer than three knots give
// the knots back (a line has no curve). Used to fill the area under a smoothed chart line so the
// fill follows the curve rather than straight segments.
QList<QPointF> naturalSplinePoints(const QList<QPointF>& knots, int samplesPerSegment);
