#pragma once

#include <QWidget>

#include "screens/home/home_chart_settings.h"

class QComboBox;
class QCheckBox;

// The sheet that edits the home charts card's settings. Each change is announced at once (the
// page applies and saves it); closing the sheet changes nothing further.
class ChartSettingsSheet : public QWidget {
    Q_OBJECT
public:
    explicit ChartSettingsSheet(const HomeChartSettings& settings, QWidget* parent = nullptr);

    const HomeChartSettings& settings() const { return _settings; }
    QComboBox* styleBox() const { return _style; }
    QComboBox* todayColorBox() const { return _todayColor; }
    QComboBox* yesterdayColorBox() const { return _yesterdayColor; }
    // The switches: today, yesterday, current month, previous month, discounts.
    const QList<QCheckBox*>& switches() const { return _switches; }

signals:
    void changed(const HomeChartSettings& settings);

private:
    QComboBox* _colorBox(const QString& current, QString HomeChartSettings::*field);

    HomeChartSettings _settings;
    QComboBox* _style = nullptr;
    QComboBox* _todayColor = nullptr;
    QComboBox* _yesterdayColor = nullptr;
    QList<QCheckBox*> _switches;
};
