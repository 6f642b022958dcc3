#include "theme/app_fonts.h"

#include "theme/print_font.h"

#include <algorithm>

#include <QDebug>
#include <QFontDatabase>
#include <QGuiApplication>

namespace {

struct LoadedFonts {
    bool textLoaded = false;
    QString textFamily;
    QString printFamily;
};

LoadedFonts loadOnce() {
    LoadedFonts fonts;
    const char* const files[] = {
        ":/fonts/Vazirmatn-Regular.ttf",      ":/fonts/Vazirmatn-Medium.ttf",
        ":/fonts/Vazirmatn-Bold.ttf",         ":/fonts/SolvantaPrint-Regular.ttf",
        ":/fonts/SolvantaPrint-Bold.ttf",     ":/fonts/material-icons-outlined.woff2",
        ":/fonts/material-icons-round.woff2", ":/fonts/material-icons.woff2",
    };
    for (const char* file : files) {
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
        if (id < 0) {
            qWarning().noquote() << "font not loaded:" << file;
            continue;
        }
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (QByteArray(file).contains("Vazirmatn") && !families.isEmpty()) {
            fonts.textLoaded = true;
            fonts.textFamily = families.first();
        } else if (QByteArray(file).contains("SolvantaPrint") && !families.isEmpty()) {
            fonts.printFamily = families.first();
        }
    }
    if (!fonts.textLoaded) {
        fonts.textFamily = QGuiApplication::font().family();
    }
    if (fonts.printFamily.isEmpty()) {
        fonts.printFamily = fonts.textFamily;
    }
    return fonts;
}

const LoadedFonts& loaded() {
    static const LoadedFonts fonts = loadOnce();
    return fonts;
}

}  // namespace

bool AppFonts::load() {
    return loaded().textLoaded;
}

QString AppFonts::textFamily() {
    return loaded().textFamily;
}

QString AppFonts::printFamily() {
    return loaded().printFamily;
}

QFont AppFonts::textFont(int pixelSize, int weight) {
    QFont font(textFamily());
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    return font;
}

QString AppFonts::keyFamily(const QString& keys) {
    // A monospace face gives each Persian letter the width of a Latin one: "بارکد" stood apart,
    // one letter at a time, instead of joined.
    const bool persian = std::any_of(keys.begin(), keys.end(),
                                     [](QChar c) { return c.script() == QChar::Script_Arabic; });
    return persian ? textFamily() : QStringLiteral("monospace");
}

QFont AppFonts::scaled(QFont font, double factor) {
    if (font.pixelSize() > 0) {
        font.setPixelSize(std::max(1, qRound(font.pixelSize() * factor)));
    } else if (font.pointSizeF() > 0) {
        font.setPointSizeF(font.pointSizeF() * factor);
    }
    return font;
}
