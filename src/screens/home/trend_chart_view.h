#pragma once

#include <QChartView>
#include <QList>

#include "screens/home/sales_trend.h"
#include "screens/home/sales_trend_settings.h"

// The sales trend chart: one series over the days, the K/M value axis, tool tips
// "day : amount تومان", and a trackball (a vertical line at the tapped day with its value)
// that Qt Charts lacks.
class TrendChartView : public QChartView {
    Q_OBJECT
public:
    explicit TrendChartView(QWidget* parent = nullptr);

    void setTrend(const QList<SalesTimelinePoint>& points, const SalesTrendSettings& settings);
    // The day the trackball stands on, -1 when none.
    int trackedIndex() const { return _tracked; }
    void trackAt(int index);
    // The values of the value axis' labels, low to high.
    static QList<double> axisTicks(double largest);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;

private:
    QList<SalesTimelinePoint> _points;
    QColor _colour;
    int _tracked = -1;
};
