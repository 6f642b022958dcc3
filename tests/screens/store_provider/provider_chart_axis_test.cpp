/*
 * Builds a real chart for each row of amounts and reads the vertical axis back from the finished
 * QChart. The tick figures aren't taken from drawn labels: they are worked out from the axis's
 * min, max and tick count, as QValueAxis spaces fixed ticks evenly between its ends.
 */
#include "screens/store_provider/provider_chart.h"

#include <QChart>
#include <QChartView>
#include <QValueAxis>
#include <QtTest>

#include <cmath>
#include <memory>

// A supplier chart's value axis reads whole, rising figures at every tick, from an empty supplier
// to a large debt, and its top holds the largest value.
class ProviderChartAxisTest : public QObject {
    Q_OBJECT

private slots:
    void valueAxisTicksAreWholeAndRising_data() {
        QTest::addColumn<QList<double>>("values");
        QTest::newRow("no points") << QList<double>{};
        QTest::newRow("one point of 0") << QList<double>{0};
        QTest::newRow("largest 1") << QList<double>{1, 0};
        QTest::newRow("largest 7") << QList<double>{7, 2, 5};
        QTest::newRow("largest 1,000,000") << QList<double>{250000, 1000000};
        QTest::newRow("largest 12,345,678") << QList<double>{12345678};
    }
    void valueAxisTicksAreWholeAndRising() {
        QFETCH(QList<double>, values);
        QList<suppliers::NewChartData> points;
        for (const double value : values) {
            suppliers::NewChartData point;
            point.label = QStringLiteral("01/01");
            point.sale = value;
            points.append(point);
        }
        ProviderChartSpec spec = ProviderChartSpec::forDetail();
        spec.animation = false;
        // The view owns its chart, so the axis pointer below is good only while this unique_ptr
        // holds the view.
        std::unique_ptr<QChartView> view(buildProviderChart(points, spec));
        const QList<QAbstractAxis*> axes = view->chart()->axes(Qt::Vertical);
        QCOMPARE(axes.size(), 1);
        auto* axis = qobject_cast<QValueAxis*>(axes.first());
        QVERIFY(axis);
        const int ticks = axis->tickCount();
        // The tick formula divides by ticks - 1, so one tick alone would divide by zero.
        QVERIFY(ticks >= 2);
        double largest = 0;
        for (const double value : values) {
            largest = std::max(largest, value);
        }
        QVERIFY(axis->max() >= largest);
        double previous = -1;
        for (int i = 0; i < ticks; ++i) {
            // With 0 to 8 and 5 ticks the step is 2 and each figure is whole; 0 to 7 would give
            // 1.75 and fail.
            const double tick = axis->min() + i * (axis->max() - axis->min()) / (ticks - 1);
            QCOMPARE(tick, std::round(tick));  // "%.0f" shows it as it is
            // Starting from -1 lets a first tick of 0 pass, while an axis with equal ends fails at
            // its second tick.
            QVERIFY2(tick > previous, qPrintable(QString::number(tick)));
            previous = tick;
        }
    }
};

QTEST_MAIN(ProviderChartAxisTest)
#include "provider_chart_axis_test.moc"
