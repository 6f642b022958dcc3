/*
 * Keeps the home charts' settings in a JSON file and supplies the choices and colour helpers used
 * to edit them. load fills the fields key by key, while save writes the text made by toJson, so
 * both must use the same ten keys. The option lists pair a stored text with a shown one;
 * colorFromHex turns a stored colour into a QColor, and colourDotIcon draws it as a small picture.
 * File failures are logged and returned as false.
 */
#include "screens/home/home_chart_settings.h"

#include "platform/documents_folder.h"
#include "util/json_settings_file.h"
#include "util/ordered_json.h"

#include <QDebug>
#include <QPainter>
#include <QPixmap>

// load and save do not call this themselves; they work on whatever path the caller passes.
QString HomeChartSettings::filePath() {
    return DocumentsFolder::path() + QStringLiteral("/dashboard_chart_settings.json");
}

// Reads the keys in a fixed order and stops at the first one that fails, so the fields after it
// keep the values they had before the call. After a false result the object may therefore be
// partly updated.
bool HomeChartSettings::load(const QString& path) {
    QString error;
    const std::optional<QJsonObject> object = jsonsettings::readObject(path, &error);
    // A fresh object supplies the fallback for each key, so it does not depend on what this object
    // held before loading.
    const HomeChartSettings defaults;
    const bool ok =
        object &&
        jsonsettings::take(*object, QStringLiteral("showTodayRing"), defaults.showTodayRing,
                           &showTodayRing, &error) &&
        jsonsettings::take(*object, QStringLiteral("showYesterdayRing"), defaults.showYesterdayRing,
                           &showYesterdayRing, &error) &&
        jsonsettings::take(*object, QStringLiteral("showCurrentMonthRing"),
                           defaults.showCurrentMonthRing, &showCurrentMonthRing, &error) &&
        jsonsettings::take(*object, QStringLiteral("showPreviousMonthRing"),
                           defaults.showPreviousMonthRing, &showPreviousMonthRing, &error) &&
        jsonsettings::take(*object, QStringLiteral("applyDiscountToChart"),
                           defaults.applyDiscountToChart, &applyDiscountToChart, &error) &&
        jsonsettings::take(*object, QStringLiteral("chartStyle"), defaults.chartStyle, &chartStyle,
                           &error) &&
        jsonsettings::take(*object, QStringLiteral("todayColorHex"), defaults.todayColorHex,
                           &todayColorHex, &error) &&
        jsonsettings::take(*object, QStringLiteral("yesterdayColorHex"), defaults.yesterdayColorHex,
                           &yesterdayColorHex, &error) &&
        jsonsettings::take(*object, QStringLiteral("currentMonthColorHex"),
                           defaults.currentMonthColorHex, &currentMonthColorHex, &error) &&
        jsonsettings::take(*object, QStringLiteral("previousMonthColorHex"),
                           defaults.previousMonthColorHex, &previousMonthColorHex, &error);
    if (!ok && !error.isEmpty()) {
        qDebug().noquote() << QStringLiteral("Error loading chart settings: ") + error;
    }
    // No object and no error text also counts as success: nothing is logged and the fields stay as
    // they were.
    return ok || (!object && error.isEmpty());
}

// A field added here needs a matching take in load, under the same key, or it is written but never
// read back.
QString HomeChartSettings::toJson() const {
    return orderedJsonObject({
        {QStringLiteral("showTodayRing"), showTodayRing},
        {QStringLiteral("showYesterdayRing"), showYesterdayRing},
        {QStringLiteral("showCurrentMonthRing"), showCurrentMonthRing},
        {QStringLiteral("showPreviousMonthRing"), showPreviousMonthRing},
        {QStringLiteral("applyDiscountToChart"), applyDiscountToChart},
        {QStringLiteral("chartStyle"), chartStyle},
        {QStringLiteral("todayColorHex"), todayColorHex},
        {QStringLiteral("yesterdayColorHex"), yesterdayColorHex},
        {QStringLiteral("currentMonthColorHex"), currentMonthColorHex},
        {QStringLiteral("previousMonthColorHex"), previousMonthColorHex},
    });
}

bool HomeChartSettings::save(const QString& path) const {
    QString error;
    if (!jsonsettings::writeWhole(path, toJson(), &error)) {
        qDebug().noquote() << QStringLiteral("Error saving chart settings: ") + error;
        return false;
    }
    return true;
}

// Reads hex digits as alpha, red, green, blue. "#4CAF50" becomes "FF4CAF50", which gives alpha
// 255, red 76, green 175, blue 80. Text that is not hex gives an invalid QColor.
QColor colorFromHex(const QString& text) {
    QString hex = text;
    const qsizetype hash = hex.indexOf(u'#');
    if (hash >= 0) {
        // The hash is swapped for an opaque alpha. Without a hash the digits are taken as they
        // are, so "4CAF50" has alpha 0 and is fully transparent.
        hex.replace(hash, 1, QStringLiteral("FF"));
    }
    bool ok = false;
    const quint64 value = hex.toULongLong(&ok, 16);
    // Eight digits are the most that fit. "#804CAF50" grows to ten with the added FF, exceeds the
    // limit and comes back invalid.
    if (!ok || value > 0xFFFFFFFFull) {
        return {};
    }
    // fromRgba keeps the alpha byte; the QColor constructor taking a QRgb would ignore it.
    return QColor::fromRgba(QRgb(value));
}

// Shown name first, stored hex second. The colour boxes look a setting up by exact text, so
// "#4caf50" would not match the first entry, and changing a hex here leaves settings saved with
// the old one without a shown choice.
const QList<QPair<QString, QString>>& homeChartColorOptions() {
    static const QList<QPair<QString, QString>> options{
        {QStringLiteral("سبز"), QStringLiteral("#4CAF50")},
        {QStringLiteral("آبی"), QStringLiteral("#2196F3")},
        {QStringLiteral("قرمز"), QStringLiteral("#F44336")},
        {QStringLiteral("نارنجی"), QStringLiteral("#FF9800")},
        {QStringLiteral("بنفش"), QStringLiteral("#9C27B0")},
        {QStringLiteral("صورتی"), QStringLiteral("#E91E63")},
        {QStringLiteral("سورمه‌ای"), QStringLiteral("#3F51B5")},
    };
    return options;
}

// The pair is the other way round from the colours: stored value first, label second. Labels can
// be reworded freely, but the values end up in saved settings.
const QList<QPair<QString, QString>>& homeChartStyleOptions() {
    static const QList<QPair<QString, QString>> options{
        {QStringLiteral("Radial"), QStringLiteral("حلقه‌ای چندگانه (Radial Bar)")},
        {QStringLiteral("Doughnut"), QStringLiteral("دونات (Doughnut)")},
        {QStringLiteral("Pie"), QStringLiteral("دایره‌ای (Pie)")},
        {QStringLiteral("Line"), QStringLiteral("خطی (Line)")},
        {QStringLiteral("Column"), QStringLiteral("ستونی (Column)")},
        {QStringLiteral("Area"), QStringLiteral("مساحتی (Area)")},
    };
    return options;
}

QIcon colourDotIcon(const QColor& colour) {
    QPixmap pixmap(14, 14);
    // A new pixmap's contents are undefined, so it is cleared first to keep the corners around the
    // dot see-through.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    // A 12 pixel circle at offset 1 leaves a one pixel margin on each side of the 14 pixel square,
    // so the smoothed edge is not cut off.
    painter.drawEllipse(1, 1, 12, 12);
    return QIcon(pixmap);
}
