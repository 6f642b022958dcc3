#include "theme/app_fonts.h"

#include "theme/print_font.h"

#include <algorithm>
#include <initializer_list>

#include <QDebug>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QResource>
#include <QtConcurrent/QtConcurrentRun>

namespace {

struct LoadedFonts {
    bool textLoaded = false;
    QString textFamily;
};

// One bundled file registered. The resource is stored as it is (not compressed), so the font
// database reads the library's own bytes: copies of the first frame's five faces were 1.1 MB of
// memory new to the process before the first paint.
int addFont(const QString& file) {
    const QResource resource(file);
    if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression) {
        return QFontDatabase::addApplicationFontFromData(QByteArray::fromRawData(
            reinterpret_cast<const char*>(resource.data()), qsizetype(resource.size())));
    }
    return QFontDatabase::addApplicationFont(file);
}

// Registers the files; the family of the first that gives one, or an empty text.
QString addFonts(std::initializer_list<const char*> files) {
    QString first;
    for (const char* file : files) {
        const int id = addFont(QString::fromLatin1(file));
        if (id < 0) {
            qWarning().noquote() << "font not loaded:" << file;
            continue;
        }
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (first.isEmpty() && !families.isEmpty()) {
            first = families.first();
        }
    }
    return first;
}

// What the first window draws with: the text face and the two icon forms its pages use. The
// print faces and the filled icons wait for their first use: each file registered costs the
// start, and the first paint waits for every one. The icon forms are plain TrueType (unpacked
// at set-up): as WOFF2 each was decompressed to be registered and again at its first drawing,
// 10-20 ms apiece.
LoadedFonts loadOnce() {
    LoadedFonts fonts;
    fonts.textFamily = addFonts({":/fonts/Vazirmatn-Regular.ttf", ":/fonts/Vazirmatn-Medium.ttf",
                                 ":/fonts/Vazirmatn-Bold.ttf"});
    fonts.textLoaded = !fonts.textFamily.isEmpty();
    addFonts({":/fonts/material-icons-outlined.ttf", ":/fonts/material-icons-round.ttf"});
    if (!fonts.textLoaded) {
        fonts.textFamily = QGuiApplication::font().family();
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

void AppFonts::loadInBackground() {
    // The font database is guarded for use from any thread, and a caller that needs the fonts
    // meanwhile waits for this registration to end (it is one static's making).
    static_cast<void>(QtConcurrent::run([] { loaded(); }));
}

QString AppFonts::textFamily() {
    return loaded().textFamily;
}

QString AppFonts::printFamily() {
    // Registered by the first document printed, from whichever thread paints it (the font
    // database is guarded for that).
    static const QString family = [] {
        const QString print =
            addFonts({":/fonts/SolvantaPrint-Regular.ttf", ":/fonts/SolvantaPrint-Bold.ttf"});
        return print.isEmpty() ? textFamily() : print;
    }();
    return family;
}

void AppFonts::loadFilledIcons() {
    static const bool loadedOnce = [] {
        addFonts({":/fonts/material-icons.ttf"});
        return true;
    }();
    Q_UNUSED(loadedOnce);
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
