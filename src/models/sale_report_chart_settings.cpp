/*
 * Loads and saves the chart settings as JSON. The load assigns field by field straight into the
 * object and throws at the first bad value, but catches that itself, so callers see only the
 * returned bool. Saving writes the text of toJsonText. The key names are spelled out in both
 * directions and have to match.
 */
#include "models/sale_report_chart_settings.h"

#include "platform/documents_folder.h"
#include "util/ordered_json.h"

#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <stdexcept>

QString SaleReportChartSettings::filePath() {
    return DocumentsFolder::path() + QStringLiteral("/chart_settings.json");
}

bool SaleReportChartSettings::load(const QString& path) {
    QFile file(path);
    if (!file.exists()) {
        return true;
    }
    try {
        if (!file.open(QIODevice::ReadOnly)) {
            throw std::runtime_error(file.errorString().toStdString());
        }
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
        // False both for a text that failed to parse and for valid JSON of another kind, such as a
        // list, so one test covers the two.
        if (!document.isObject()) {
            throw std::runtime_error(parseError.errorString().toStdString());
        }
        const QJsonObject json = document.object();
        // A missing key and a JSON null both count as absent and keep the field's current value;
        // without this the type checks below would throw on them.
        const auto present = [&json](const char* key) {
            const QJsonValue value = json.value(QLatin1String(key));
            return !value.isUndefined() && !value.isNull();
        };
        const auto text = [&](const char* key, QString& field) {
            if (present(key)) {
                const QJsonValue value = json.value(QLatin1String(key));
                if (!value.isString()) {
                    throw std::runtime_error(std::string(key) + " is not a text");
                }
                field = value.toString();
            }
        };
        // No conversion is made: 1 or "true" throws, and the keys after it are not read.
        const auto flag = [&](const char* key, bool& field) {
            if (present(key)) {
                const QJsonValue value = json.value(QLatin1String(key));
                if (!value.isBool()) {
                    throw std::runtime_error(std::string(key) + " is not a bool");
                }
                field = value.toBool();
            }
        };
        text("chartType", chartType);
        if (present("chartColor")) {
            const QJsonValue value = json.value(QLatin1String("chartColor"));
            // JSON numbers arrive as doubles, which hold every 32-bit value exactly. The range
            // tests must come before the cast, since casting a double too large for qint64 is
            // undefined. The last test refuses fractions: 12.5 casts to 12 and differs.
            const double argb = value.toDouble(-1);
            if (!value.isDouble() || argb < 0 || argb > 4294967295.0 || argb != qint64(argb)) {
                throw std::runtime_error("chartColor is not an ARGB integer");
            }
            // fromRgba keeps the alpha byte; the QColor constructor that takes a QRgb would make
            // the colour opaque.
            chartColor = QColor::fromRgba(quint32(qint64(argb)));
        }
        flag("showGridLines", showGridLines);
        flag("showMarkers", showMarkers);
        flag("showTooltips", showTooltips);
        flag("enableAnimation", enableAnimation);
        text("chartDataType", chartDataType);
        text("chartInvoiceFilter", chartInvoiceFilter);
        flag("showSalesLine", showSalesLine);
        flag("showProfitLine", showProfitLine);
        flag("showExpensesLine", showExpensesLine);
        flag("showDiscountsLine", showDiscountsLine);
    } catch (const std::exception& error) {
        qDebug().noquote() << "Error loading settings: " + QString::fromStdString(error.what());
        return false;
    }
    return true;
}

// The colour is widened from its unsigned 32-bit form to qint64, so an opaque colour such as
// 4278236379 is written as a positive number, which load() requires.
QString SaleReportChartSettings::toJsonText() const {
    return orderedJsonObject({
        {QStringLiteral("chartType"), chartType},
        {QStringLiteral("chartColor"), qint64(chartColor.rgba())},
        {QStringLiteral("showGridLines"), showGridLines},
        {QStringLiteral("showMarkers"), showMarkers},
        {QStringLiteral("showTooltips"), showTooltips},
        {QStringLiteral("enableAnimation"), enableAnimation},
        {QStringLiteral("chartDataType"), chartDataType},
        {QStringLiteral("chartInvoiceFilter"), chartInvoiceFilter},
        {QStringLiteral("showSalesLine"), showSalesLine},
        {QStringLiteral("showProfitLine"), showProfitLine},
        {QStringLiteral("showExpensesLine"), showExpensesLine},
        {QStringLiteral("showDiscountsLine"), showDiscountsLine},
    });
}

bool SaleReportChartSettings::save(const QString& path) const {
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and commit() puts it in place of the old one. The chain
    // stops at the first failure, so commit() is not reached after a failed open or write and the
    // previous settings remain.
    if (!file.open(QIODevice::WriteOnly) || file.write(toJsonText().toUtf8()) < 0 ||
        !file.commit()) {
        qDebug().noquote() << "Error saving settings: " + file.errorString();
        return false;
    }
    return true;
}
