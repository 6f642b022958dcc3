/*
 * Checks AppFonts::scaled on a table of pixel and point sizes, reading both size getters of the
 * result.
 */
#include "theme/app_fonts.h"

#include <QtTest>

// Enlarging a font keeps the unit it was given in, so a pixel-sized font never gets a negative
// point size.
class AppFontsTest : public QObject {
    Q_OBJECT
private slots:
    void scaledKeepsTheUnit_data() {
        QTest::addColumn<bool>("inPixels");
        QTest::addColumn<double>("size");
        QTest::addColumn<double>("factor");
        QTest::addColumn<double>("expected");
        // 14 × 2.6 is 36.4 and the next row's 13 × 1.25 is 16.25; both come out whole, as pixel
        // sizes are integers. The third row's 0.1 is raised to 1.
        QTest::newRow("pixels, splash title") << true << 14.0 << 2.6 << 36.0;
        QTest::newRow("pixels, rounded") << true << 13.0 << 1.25 << 16.0;
        QTest::newRow("pixels, never below 1") << true << 1.0 << 0.1 << 1.0;
        QTest::newRow("points") << false << 10.0 << 1.3 << 13.0;
    }
    void scaledKeepsTheUnit() {
        QFETCH(bool, inPixels);
        QFETCH(double, size);
        QFETCH(double, factor);
        QFETCH(double, expected);
        QFont font;
        if (inPixels) {
            font.setPixelSize(int(size));
        } else {
            font.setPointSizeF(size);
        }
        const QFont result = AppFonts::scaled(font, factor);
        if (inPixels) {
            QCOMPARE(result.pixelSize(), int(expected));
            // QFont reports -1 for the unit it was not given, which shows that scaling did not
            // switch units.
            QCOMPARE(result.pointSizeF(), -1.0);
        } else {
            QCOMPARE(result.pointSizeF(), expected);
            QCOMPARE(result.pixelSize(), -1);
        }
    }
};

QTEST_MAIN(AppFontsTest)
#include "app_fonts_test.moc"
