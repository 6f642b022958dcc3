#pragma once

#include <QList>
#include <QPair>
#include <QString>

// The display settings and chosen range of the sales trend card, kept per device in
// "sales_trend_chart_settings.json" of the documents folder. The dates of a custom range are
// not kept.
struct SalesTrendSettings {
    QString chartType = QStringLiteral("SplineArea");
    QString chartColorHex = QStringLiteral("#6366F1");
    bool showMarkers = true;
    bool showDataLabels = false;
    bool showGridLines = true;
    bool showGradient = true;
    QString selectedRange = QStringLiteral("1_month");

    static QString filePath();
    // Reads `path` key by key over these values; a bad key stops there and logs one line. A
    // missing file changes nothing. False when something could not be read.
    bool load(const QString& path);
    QString toJson() const;
    bool save(const QString& path) const;

    bool operator==(const SalesTrendSettings&) const = default;
};

// The chart colours the sheet offers (name, colour text) and the chart types (label, value).
const QList<QPair<QString, QString>>& salesTrendPalette();
const QList<QPair<QString, QString>>& salesTrendChartTypes();
