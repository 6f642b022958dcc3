#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QLabel>
#include <QRawFont>
#include <QTextLayout>
#include <QtTest>

#include "screens/invoice/counter/invoice_shortcuts_dialog.h"
#include "theme/app_fonts.h"
#include "theme/app_theme.h"

// A shortcut's key is shown in a small monospace chip. A monospace face has no joined Persian
// letters: the chip "بارکد + Enter" read "ب ا ر ک د + Enter". A key named in Persian keeps its
// letters joined; a key named in Latin letters keeps the even monospace look.
class ShortcutKeyChipsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(AppFonts::load());
        AppTheme::apply(AppTheme::lightTheme());
    }
    void keyChipsDrawTheirLetters_data();
    void keyChipsDrawTheirLetters();
};

namespace {

// Whether `font` draws Persian letters close together, as they join: a monospace face gives each
// letter the width of a Latin one, so "بارکد" stood apart, one letter at a time.
bool drawsPersianJoined(const QFont& font) {
    QTextLayout layout(QStringLiteral("بارکد"), font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.isEmpty()) {
        return false;
    }
    for (const QGlyphRun& run : runs) {
        const QRawFont face = run.rawFont();
        if (QFontDatabase::isFixedPitch(face.familyName(), face.styleName())) {
            return false;
        }
    }
    return true;
}

// Whether `font` gives narrow and wide Latin letters one width, as a monospace face does. Asked
// of the drawn letters rather than of the face's fixed-pitch flag: some monospace faces (Noto Sans
// Mono) don't carry the flag, and which face "monospace" finds differs between machines.
bool drawsEvenWidths(const QFont& font) {
    const QFontMetricsF metrics(font);
    const qreal narrow = metrics.horizontalAdvance(QLatin1Char('i'));
    for (const QChar letter : QStringLiteral("WmF1/+")) {
        if (!qFuzzyCompare(metrics.horizontalAdvance(letter), narrow)) {
            return false;
        }
    }
    return true;
}

}  // namespace

void ShortcutKeyChipsTest::keyChipsDrawTheirLetters_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("persian");
    QTest::newRow("a function key") << QStringLiteral("F1") << false;
    QTest::newRow("two keys") << QStringLiteral("F6 / Ctrl+F") << false;
    QTest::newRow("a key named in Persian") << QStringLiteral("بارکد + Enter") << true;
}

void ShortcutKeyChipsTest::keyChipsDrawTheirLetters() {
    QFETCH(QString, key);
    QFETCH(bool, persian);
    InvoiceShortcutsDialog dialog;
    dialog.ensurePolished();
    QLabel* chip = nullptr;
    for (QLabel* label : dialog.findChildren<QLabel*>(QStringLiteral("shortcutKey"))) {
        if (label->text() == key) {
            chip = label;
        }
    }
    QVERIFY(chip);
    chip->ensurePolished();
    const QFont drawn = chip->font();
    if (persian) {
        QVERIFY2(drawsPersianJoined(drawn), qPrintable(QFontInfo(drawn).family()));
    } else {
        QVERIFY2(drawsEvenWidths(drawn), qPrintable(QFontInfo(drawn).family()));
    }
}

QTEST_MAIN(ShortcutKeyChipsTest)
#include "shortcut_key_chips_test.moc"
