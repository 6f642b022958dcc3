#pragma once

#include <QFrame>
#include <QList>
#include <QPointer>

#include "providers/statistics_provider.h"
#include "screens/home/home_chart_settings.h"

class QVBoxLayout;

// The home page's "تحلیل عملکرد فروشگاه" card: the four sales figures of the statistics holder
// charted in the form the chart settings choose, and listed with their invoice counts. It keeps
// nothing of its own: each change of the holder or the settings draws its body anew.
class StatisticsChartsCard : public QFrame {
    Q_OBJECT
public:
    explicit StatisticsChartsCard(QWidget* parent = nullptr);

    void setHolder(StatisticsProvider* holder);
    void setSettings(const HomeChartSettings& settings);
    const HomeChartSettings& settings() const { return _settings; }

    // 1.0 with the discounts applied, else 1.08; an amount scaled and cut to a whole toman.
    static qint64 scaled(qint64 amount, const HomeChartSettings& settings);
    // "999,999" below a million, "2.5 M" from a million.
    static QString ringCentreText(qint64 amount);
    // The holder's points the settings keep, scaled and coloured by the settings.
    static QList<SalesData> dailyPoints(const QList<SalesData>& points,
                                        const HomeChartSettings& settings);
    static QList<SalesData> monthlyPoints(const QList<SalesData>& points,
                                          const HomeChartSettings& settings);
    // The form drawn for a style text ("Radial" for an unknown one).
    static QString drawnStyle(const QString& chartStyle);

signals:
    void settingsRequested();
    void refreshRequested();

private:
    void _rebuild();
    QWidget* _buildRings(const QList<SalesData>& daily, const QList<SalesData>& monthly,
                         qint64 today, qint64 currentMonth);
    QWidget* _buildCartesian(const QList<SalesData>& daily, const QList<SalesData>& monthly);
    QWidget* _legendItem(const QString& title, const QString& value, const QColor& dot,
                         const QString& subtitle);

    QPointer<StatisticsProvider> _holder;
    HomeChartSettings _settings;
    QVBoxLayout* _column = nullptr;
    QWidget* _body = nullptr;
};
