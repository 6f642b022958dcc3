/*
 * Loads and saves the sales trend card's display settings as one JSON object, and supplies the
 * fixed lists of colours and chart types. load() and toJson() name the same seven keys, so a new
 * setting has to go into both or it is lost between runs. Failures are logged and reported as
 * false. In each list the second string of a pair has the form kept in the settings; the default
 * colour and chart type are the first entries.
 */
#include "screens/home/sales_trend_settings.h"

#include "platform/documents_folder.h"
#include "util/json_settings_file.h"
#include "util/ordered_json.h"

#include <QDebug>

QString SalesTrendSettings::filePath() {
    return DocumentsFolder::path() + QStringLiteral("/sales_trend_chart_settings.json");
}

// Overwrites the fields one at a time in the order below. The && chain stops at the first key that
// fails, so fields before it hold the file's values while those after it keep what they had.
bool SalesTrendSettings::load(const QString& path) {
    QString error;
    const std::optional<QJsonObject> object = jsonsettings::readObject(path, &error);
    // The fallbacks come from a freshly built object, not from this one, whose fields may already
    // differ from the defaults.
    const SalesTrendSettings defaults;
    const bool ok = object &&
                    jsonsettings::take(*object, QStringLiteral("chartType"), defaults.chartType,
                                       &chartType, &error) &&
                    jsonsettings::take(*object, QStringLiteral("chartColorHex"),
                                       defaults.chartColorHex, &chartColorHex, &error) &&
                    jsonsettings::take(*object, QStringLiteral("showMarkers"), defaults.showMarkers,
                                       &showMarkers, &error) &&
                    jsonsettings::take(*object, QStringLiteral("showDataLabels"),
                                       defaults.showDataLabels, &showDataLabels, &error) &&
                    jsonsettings::take(*object, QStringLiteral("showGridLines"),
                                       defaults.showGridLines, &showGridLines, &error) &&
                    jsonsettings::take(*object, QStringLiteral("showGradient"),
                                       defaults.showGradient, &showGradient, &error) &&
                    jsonsettings::take(*object, QStringLiteral("selectedRange"),
                                       defaults.selectedRange, &selectedRange, &error);
    if (!ok && !error.isEmpty()) {
        qDebug().noquote() << QStringLiteral("Error loading sales trend chart settings: ") + error;
    }
    // No object together with no error text is the missing file, which counts as success: a first
    // run starts with the values already held. An unreadable file leaves an error text and gives
    // false.
    return ok || (!object && error.isEmpty());
}

QString SalesTrendSettings::toJson() const {
    return orderedJsonObject({
        {QStringLiteral("chartType"), chartType},
        {QStringLiteral("chartColorHex"), chartColorHex},
        {QStringLiteral("showMarkers"), showMarkers},
        {QStringLiteral("showDataLabels"), showDataLabels},
        {QStringLiteral("showGridLines"), showGridLines},
        {QStringLiteral("showGradient"), showGradient},
        {QStringLiteral("selectedRange"), selectedRange},
    });
}

bool SalesTrendSettings::save(const QString& path) const {
    QString error;
    if (!jsonsettings::writeWhole(path, toJson(), &error)) {
        qDebug().noquote() << QStringLiteral("Error saving sales trend chart settings: ") + error;
        return false;
    }
    return true;
}

// Built on the first call and kept until the program ends, so callers may hold the returned
// reference.
const QList<QPair<QString, QString>>& salesTrendPalette() {
    static const QList<QPair<QString, QString>> palette{
        {QStringLiteral("بنفش نئونی"), QStringLiteral("#6366F1")},
        {QStringLiteral("زمردی / سبز"), QStringLiteral("#10B981")},
        {QStringLiteral("آبی فیروزه‌ای"), QStringLiteral("#06B6D4")},
        {QStringLiteral("کهربایی / طلایی"), QStringLiteral("#F59E0B")},
        {QStringLiteral("سرخابی نئونی"), QStringLiteral("#EC4899")},
        {QStringLiteral("ارغوانی سلطنتی"), QStringLiteral("#8B5CF6")},
    };
    return palette;
}

// The second strings are what chartType stores; renaming one would leave already saved files with
// a value that is no longer in this list.
const QList<QPair<QString, QString>>& salesTrendChartTypes() {
    static const QList<QPair<QString, QString>> types{
        {QStringLiteral("خطی منحنی با گرادینت مساحت (Spline Area)"), QStringLiteral("SplineArea")},
        {QStringLiteral("خطی مستقیم (Line Series)"), QStringLiteral("Line")},
        {QStringLiteral("خطی منحنی نرم (Spline Line)"), QStringLiteral("Spline")},
        {QStringLiteral("ستونی مدرن (Column Series)"), QStringLiteral("Column")},
    };
    return types;
}
