#pragma once

#include <QByteArray>
#include <QString>

// How the supplier list draws its two-month chart, kept per device in the documents folder as
// "provider_chart_settings.json". Never sent to the server.
struct ProviderChartSettings {
    static constexpr quint32 kDefaultColour = 0xFF2563EB;
    static constexpr quint32 kCostColour = 0xFFE11D48;

    QString chartType = QStringLiteral("area");  // "area", "line", "column", "bar"
    quint32 chartColor = kDefaultColour;         // 32-bit ARGB
    bool showGridLines = false;
    bool showMarkers = true;
    bool showTooltips = true;
    bool enableAnimation = true;
    bool showDebtLine = true;
    bool showPurchaseCostLine = true;

    bool operator==(const ProviderChartSettings&) const = default;

    // The file's bytes: the eight keys in order, UTF-8, no white space.
    QByteArray toJson() const;
    // Reads the keys in order over `defaults`; a key of the wrong type stops the reading there (it
    // and the keys after it keep `defaults`) and *error says why. Text that is not a JSON object
    // keeps every default.
    static ProviderChartSettings fromJson(const QByteArray& bytes, QString* error = nullptr);

    // The file's path: the documents folder and "/provider_chart_settings.json".
    static QString filePath();
    // Reads the file; absent or unreadable keeps the defaults (an unreadable one is logged).
    static ProviderChartSettings load();
    // Replaces the whole file at once (written aside, then renamed), so a reader never sees half
    // a file and the last save wins. False (and logged) when it cannot be written.
    bool save() const;
};
