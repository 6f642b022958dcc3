#pragma once

#include <QColor>
#include <QString>

// The display settings of the sales report chart, kept in "chart_settings.json" in the
// documents folder: twelve keys, written in a fixed order, read over the defaults.
struct SaleReportChartSettings {
    static constexpr quint32 kDefaultColor = 4278236379u;  // ARGB FF00B4DB

    QString chartType = QStringLiteral("area");
    QColor chartColor = QColor::fromRgba(kDefaultColor);
    bool showGridLines = false;
    bool showMarkers = true;
    bool showTooltips = true;
    bool enableAnimation = true;
    QString chartDataType = QStringLiteral("sales");
    QString chartInvoiceFilter = QStringLiteral("all");
    bool showSalesLine = true;
    bool showProfitLine = false;
    bool showExpensesLine = false;
    bool showDiscountsLine = false;

    // "<documents folder>/chart_settings.json".
    static QString filePath();
    // The file's values over these (a missing file changes nothing); a failure is logged and the
    // keys before it stay applied. False when the file was there but not fully read.
    bool load(const QString& path);
    // The twelve keys as one JSON object text, in order.
    QString toJsonText() const;
    // Replaces the file's content; false (and logged) when it cannot be written.
    bool save(const QString& path) const;
};
