#pragma once

#include <QColor>
#include <QIcon>
#include <QList>
#include <QPair>
#include <QString>

// The display settings of the home page's sales charts card, kept per device in
// "dashboard_chart_settings.json" of the documents folder.
struct HomeChartSettings {
    bool showTodayRing = true;
    bool showYesterdayRing = true;
    bool showCurrentMonthRing = true;
    bool showPreviousMonthRing = true;
    bool applyDiscountToChart = true;
    QString chartStyle = QStringLiteral("Radial");
    QString todayColorHex = QStringLiteral("#4CAF50");
    QString yesterdayColorHex = QStringLiteral("#FF9800");
    QString currentMonthColorHex = QStringLiteral("#E91E63");
    QString previousMonthColorHex = QStringLiteral("#9C27B0");

    static QString filePath();
    // Reads `path` key by key over these values; a bad key stops there and logs one line. A
    // missing file changes nothing. False when something could not be read.
    bool load(const QString& path);
    // The ten keys in their fixed order, without blanks.
    QString toJson() const;
    // Writes the whole file; a failure is logged only.
    bool save(const QString& path) const;

    bool operator==(const HomeChartSettings&) const = default;
};

// "#4CAF50" as an opaque colour: "#" stands for "0xFF" and the rest is read as hexadecimal ARGB.
// An unreadable text gives an invalid colour.
QColor colorFromHex(const QString& text);

// A small filled circle of `colour`, the mark of a colour choice in the settings sheets.
QIcon colourDotIcon(const QColor& colour);

// The colours the settings sheet offers: Persian name, colour text.
const QList<QPair<QString, QString>>& homeChartColorOptions();
// The chart forms the sheet offers: value, label.
const QList<QPair<QString, QString>>& homeChartStyleOptions();
