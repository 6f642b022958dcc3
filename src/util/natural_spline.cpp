/*
 * Solves for the curve's second derivative at each knot, then samples each segment's cubic at even
 * steps of x. Input it cannot curve comes back as the knots unchanged.
 */
#include "util/natural_spline.h"

#include <vector>

QList<QPointF> naturalSplinePoints(const QList<QPointF>& knots, int samplesPerSegment) {
    const qsizetype n = knots.size();
    if (n < 3 || samplesPerSegment < 2) {
        return knots;
    }
    // Second derivatives at the knots (zero at both ends), by the tridiagonal system's sweep.
    std::vector<double> h(n - 1);
    for (qsizetype i = 0; i + 1 < n; ++i) {
        h[i] = knots[i + 1].x() - knots[i].x();
        // A zero step would divide by zero in the slopes below, and a falling x would break the
        // sweep.
        if (h[i] <= 0) {
            return knots;
        }
    }
    std::vector<double> second(n, 0.0), upper(n, 0.0), rhs(n, 0.0);
    for (qsizetype i = 1; i + 1 < n; ++i) {
        const double slopeRight = (knots[i + 1].y() - knots[i].y()) / h[i];
        const double slopeLeft = (knots[i].y() - knots[i - 1].y()) / h[i - 1];
        const double diagonal = 2.0 * (h[i - 1] + h[i]) - h[i - 1] * upper[i - 1];
        upper[i] = h[i] / diagonal;
        rhs[i] = (6.0 * (slopeRight - slopeLeft) - h[i - 1] * rhs[i - 1]) / diagonal;
    }
    // Back substitution runs from the right because each value needs its right neighbour; both end
    // entries stay 0.
    for (qsizetype i = n - 2; i >= 1; --i) {
        second[i] = rhs[i] - upper[i] * second[i + 1];
    }

    QList<QPointF> points;
    points.reserve((n - 1) * samplesPerSegment + 1);
    for (qsizetype i = 0; i + 1 < n; ++i) {
        const double x0 = knots[i].x();
        const double y0 = knots[i].y();
        const double y1 = knots[i + 1].y();
        for (int s = 0; s < samplesPerSegment; ++s) {
            const double t = double(s) / samplesPerSegment;
            const double a = 1.0 - t;
            const double y =
                a * y0 + t * y1 +
                ((a * a * a - a) * second[i] + (t * t * t - t) * second[i + 1]) * h[i] * h[i] / 6.0;
            points.append(QPointF(x0 + t * h[i], y));
        }
    }
    // Each segment stops short of its right knot, so the last is added here: 4 knots at 10 samples
    // give 31 points.
    points.append(knots.last());
    return points;
}
