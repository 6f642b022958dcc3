#pragma once

#include <QList>
#include <QWidget>

#include <functional>

#include "models/sale_report_chart_settings.h"
#include "models/sale_report_pass.h"

// The sales report's chart (area, line, column or horizontal bars, up to four series, legend
// above, tool tips, a dialog for a tapped point) and the sheet of its settings.
namespace salereportchart {

// A drawn series: its name, colour and the value it takes from a point.
struct Series {
    QString name;
    QColor colour;
    double (*value)(const salereport::ChartPoint&);
};
// The series the settings switch on, in order; net sales alone when all are off.
QList<Series> seriesOf(const SaleReportChartSettings& settings);
// The value a tool tip shows for a series name.
double tooltipValue(const QString& seriesName, const salereport::ChartPoint& point);

QWidget* buildChart(const QList<salereport::ChartPoint>& points,
                    const SaleReportChartSettings& settings, std::function<void(int)> onPointTap,
                    QWidget* parent);

void showPointDialog(QWidget* context, const salereport::ChartPoint& point,
                     const SaleReportChartSettings& settings);

// The settings sheet; `changed` gets every change at once (`rebuildPoints` for the invoice
// filter, which changes which invoices the points count).
QWidget* settingsSheet(
    const SaleReportChartSettings& current,
    std::function<void(const SaleReportChartSettings&, bool rebuildPoints)> changed);

}  // namespace salereportchart
