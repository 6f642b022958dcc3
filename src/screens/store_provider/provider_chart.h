#pragma once

#include "services/provider_chart_settings.h"
#include "services/supplier_records.h"

#include <QColor>
#include <QList>
#include <QString>

class QChartView;
class QWidget;

// How one supplier chart is drawn: its series and the look the settings choose.
struct ProviderChartSpec {
    struct Series {
        QString name;
        QColor colour;
        bool debt = true;  // values from `sale`, else from `cost`
    };
    QList<Series> series;
    QString chartType = QStringLiteral("area");
    bool gridLines = false;
    bool markers = true;
    qreal markerSize = 6;
    qreal lineWidth = 3;
    bool tooltips = true;
    bool animation = true;
    int height = 238;
    int pointsPerLabel = 8;  // a label every ⌈n / pointsPerLabel⌉ categories

    // The list's chart from its settings: the debt series when shown (or when both are off),
    // the cost series when shown.
    static ProviderChartSpec forList(const ProviderChartSettings& settings);
    // The detail's line chart: "هزینه بدهی" and "هزینه خرید".
    static ProviderChartSpec forDetail();
};

// The chart of the points with the series, colours and axes `spec` names; the labels read left
// to right.
QChartView* buildProviderChart(const QList<suppliers::NewChartData>& points,
                               const ProviderChartSpec& spec, QWidget* parent = nullptr);
