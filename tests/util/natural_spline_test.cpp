#include "util/natural_spline.h"

#include <QtTest>

#include <cmath>

class NaturalSplineTest : public QObject {
    Q_OBJECT

private slots:
    void passesThroughTheKnotsAndCurvesBetween() {
        const QList<QPointF> knots{{0, 0}, {1, 10}, {2, 0}, {3, 10}, {4, 5}};
        const QList<QPointF> curve = naturalSplinePoints(knots, 8);
        QCOMPARE(curve.size(), 4 * 8 + 1);
        for (int i = 0; i < knots.size(); ++i) {
            QCOMPARE(curve.at(i * 8), knots.at(i));
        }
        // A curve, not the chords: beside the sharp peak at x = 1 it swings above the knot.
        QVERIFY(curve.at(9).y() > 10.0 || curve.at(7).y() > 10.0);
        for (int i = 1; i < curve.size(); ++i) {
            QVERIFY(curve.at(i).x() > curve.at(i - 1).x());
        }
    }

    void straightAndShortInputsStayStraight() {
        const QList<QPointF> line{{0, 1}, {2, 5}, {3, 7}, {7, 15}};
        for (const QPointF& p : naturalSplinePoints(line, 5)) {
            QVERIFY2(std::abs(p.y() - (1 + 2 * p.x())) < 1e-9, qPrintable(QString::number(p.x())));
        }
        const QList<QPointF> two{{0, 1}, {1, 3}};
        QCOMPARE(naturalSplinePoints(two, 10), two);
        QCOMPARE(naturalSplinePoints({}, 10), QList<QPointF>{});
        // x not rising: the knots are returned unchanged rather than a wild curve.
        const QList<QPointF> unsorted{{0, 1}, {2, 3}, {1, 0}};
        QCOMPARE(naturalSplinePoints(unsorted, 4), unsorted);
    }

    void endsHaveNoCurvature() {
        // A natural spline is straight at its ends: the second difference there vanishes.
        const QList<QPointF> curve = naturalSplinePoints({{0, 0}, {1, 4}, {2, 1}, {3, 3}}, 1000);
        const double h = 1.0 / 1000;
        const double atStart = (curve.at(2).y() - 2 * curve.at(1).y() + curve.at(0).y()) / (h * h);
        const qsizetype n = curve.size();
        const double atEnd =
            (curve.at(n - 1).y() - 2 * curve.at(n - 2).y() + curve.at(n - 3).y()) / (h * h);
        QVERIFY2(std::abs(atStart) < 0.1, qPrintable(QString::number(atStart)));
        QVERIFY2(std::abs(atEnd) < 0.1, qPrintable(QString::number(atEnd)));
    }
};

QTEST_APPLESS_MAIN(NaturalSplineTest)
#include "natural_spline_test.moc"
