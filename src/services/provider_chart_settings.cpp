/*
 * Converts the chart options to JSON and back and keeps them in one file. load() passes the file's
 * bytes through fromJson(), and save() writes the result of toJson() to the same path. Reading
 * trouble goes to the debug log while the caller still gets a complete settings object; save()
 * reports failure through its result.
 */
#include "services/provider_chart_settings.h"

#include "platform/documents_folder.h"
#include "util/ordered_json.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSaveFile>

#include <cmath>

QByteArray ProviderChartSettings::toJson() const {
    // QJsonObject sorts its keys, so the text is built from an ordered list instead. The colour is
    // widened to qint64 to stay positive: 0xFF2563EB is written as 4280640491.
    return orderedJsonObject({{"chartType", chartType},
                              {"chartColor", qint64(chartColor)},
                              {"showGridLines", showGridLines},
                              {"showMarkers", showMarkers},
                              {"showTooltips", showTooltips},
                              {"enableAnimation", enableAnimation},
                              {"showDebtLine", showDebtLine},
                              {"showPurchaseCostLine", showPurchaseCostLine}})
        .toUtf8();
}

// On success *error is left untouched, so the caller must pass an empty string to tell the
// outcomes apart, as load() does.
ProviderChartSettings ProviderChartSettings::fromJson(const QByteArray& bytes, QString* error) {
    ProviderChartSettings s;
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parse);
    if (!doc.isObject()) {
        // Broken text reports the parser's message; valid JSON of another kind, such as "[1]", has
        // no parse error and gets the fixed one.
        if (error)
            *error = parse.error != QJsonParseError::NoError ? parse.errorString()
                                                             : QStringLiteral("not a JSON object");
        return s;
    }
    const QJsonObject o = doc.object();
    // Returns the settings as filled so far, so keys read before the wrong one keep their file
    // values.
    auto wrong = [&](const char* key) {
        if (error)
            *error = QStringLiteral("%1 has the wrong type").arg(QLatin1String(key));
        return s;
    };
    // A missing key and a null both count as absent: the default stays and no error is raised.
    auto present = [&](const char* key) {
        const QJsonValue v = o.value(QLatin1String(key));
        return !v.isUndefined() && !v.isNull();
    };
    if (present("chartType")) {
        if (!o.value(QStringLiteral("chartType")).isString())
            return wrong("chartType");
        s.chartType = o.value(QStringLiteral("chartType")).toString();
    }
    if (present("chartColor")) {
        const QJsonValue v = o.value(QStringLiteral("chartColor"));
        const double d = v.toDouble();
        if (!v.isDouble() || d != std::floor(d))
            return wrong("chartColor");
        // Keeping the low 32 bits also accepts the colour written as a signed number: -14326805
        // gives 0xFF2563EB.
        s.chartColor = quint32(qint64(d) & 0xFFFFFFFF);
    }
    struct Flag {
        const char* key;
        bool ProviderChartSettings::*member;
    };
    // The row order is the reading order, which decides what a wrong type cuts off. A new flag
    // needs a row here and an entry in toJson().
    static const Flag flags[] = {
        {"showGridLines", &ProviderChartSettings::showGridLines},
        {"showMarkers", &ProviderChartSettings::showMarkers},
        {"showTooltips", &ProviderChartSettings::showTooltips},
        {"enableAnimation", &ProviderChartSettings::enableAnimation},
        {"showDebtLine", &ProviderChartSettings::showDebtLine},
        {"showPurchaseCostLine", &ProviderChartSettings::showPurchaseCostLine},
    };
    for (const Flag& f : flags) {
        if (!present(f.key))
            continue;
        const QJsonValue v = o.value(QLatin1String(f.key));
        if (!v.isBool())
            return wrong(f.key);  // this key and the ones after it keep their defaults
        s.*(f.member) = v.toBool();
    }
    return s;
}

QString ProviderChartSettings::filePath() {
    return DocumentsFolder::path() + QStringLiteral("/provider_chart_settings.json");
}

ProviderChartSettings ProviderChartSettings::load() {
    QFile file(filePath());
    // No file yet is an ordinary state, so the defaults are returned without a log line.
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug().noquote() << "Error loading settings: " + file.errorString();
        return {};
    }
    QString error;
    const ProviderChartSettings s = fromJson(file.readAll(), &error);
    if (!error.isEmpty())
        qDebug().noquote() << "Error loading settings: " + error;
    return s;
}

bool ProviderChartSettings::save() const {
    const QString path = filePath();
    // QSaveFile does not create folders. A failure here is not tested, since opening the file then
    // fails and is reported.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    // The old file is replaced only by commit(); if an earlier step fails, commit() is not reached
    // and the old file stays.
    if (!file.open(QIODevice::WriteOnly) || file.write(toJson()) < 0 || !file.commit()) {
        qDebug().noquote() << "Error saving settings: " + file.errorString();
        return false;
    }
    return true;
}
