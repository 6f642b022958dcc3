#pragma once

#include <QScrollArea>

#include "services/analytics_service.h"

class QLabel;
class QProgressBar;
class QVBoxLayout;

// The analytics page's first tab: the four key figures, the sales by hour with the peak hour, and
// the breakdown of gross profit. Built once; each load's figures are written into the same labels
// and bars, so a reload repaints figures instead of building and styling the tab again.
class AnalyticsProfitTab : public QScrollArea {
    Q_OBJECT
public:
    explicit AnalyticsProfitTab(QWidget* parent = nullptr);

    void showFigures(const StoreAnalyticsSummary& s, const QList<HourlySalesInsight>& hours);

signals:
    void profitLossRequested();

private:
    struct Figure {
        QLabel* value = nullptr;
        QLabel* note = nullptr;
    };
    struct HourRow {
        QWidget* row = nullptr;
        QLabel* hour = nullptr;
        QProgressBar* bar = nullptr;
        QLabel* value = nullptr;
    };

    HourRow _hourRow();
    void _showHours(const QList<HourlySalesInsight>& hours);

    QList<Figure> _figures;
    QWidget* _peakCard = nullptr;
    QLabel* _peakBadge = nullptr;
    QLabel* _noHours = nullptr;
    QVBoxLayout* _hourColumn = nullptr;
    QList<HourRow> _hourRows;
    QList<QLabel*> _breakdown;
};
