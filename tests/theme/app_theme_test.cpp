#include "platform/documents_folder.h"
#include "providers/theme_provider.h"
#include "support/test_env.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "theme/theme_mode_selector.h"
#include "theme/theme_switch_button.h"

#include <QApplication>
#include <QPushButton>
#include <QtTest>

class AppThemeTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        DocumentsFolder::setOverride(testenv::freshDir(QStringLiteral("app_theme")));
        AppTheme::setSystemPrefersDarkForTesting(-1);
    }

    void looksHoldTheirColours() {
        const ThemeColors& light = AppTheme::lightTheme().colors;
        const ThemeColors& dark = AppTheme::darkTheme().colors;
        QVERIFY(!light.dark);
        QVERIFY(dark.dark);
        QCOMPARE(light.primary.rgba(), 0xFF7B61FFu);
        QCOMPARE(dark.primary.rgba(), 0xFF8F79FFu);
        QCOMPARE(light.pageBackground.rgba(), 0xFFF6F7FBu);
        QCOMPARE(dark.pageBackground.rgba(), 0xFF12131Au);
        QCOMPARE(dark.surface.rgba(), 0xFF1E1F2Bu);
        QCOMPARE(dark.sheetBackground.rgba(), 0xFF1A1C26u);
        QCOMPARE(dark.sheetBarrier.rgba(), 0xB3000000u);
        QCOMPARE(light.sheetBarrier.alpha(), 138);  // black at 54%
        QCOMPARE(AppTheme::lightTheme().palette.color(QPalette::Window).rgba(), 0xFFF6F7FBu);
        QCOMPARE(AppTheme::darkTheme().palette.color(QPalette::Base).rgba(), 0xFF1E1F2Bu);
        QCOMPARE(violetShade(500).rgba(), 0xFF7B61FFu);
        QCOMPARE(violetShade(900).rgba(), 0xFF6C56DDu);
    }

    void applyFollowsTheMode_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("systemDark");
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << int(ThemeMode::light) << 1 << false;
        QTest::newRow("dark") << int(ThemeMode::dark) << 0 << true;
        QTest::newRow("system dark") << int(ThemeMode::system) << 1 << true;
        QTest::newRow("system light") << int(ThemeMode::system) << 0 << false;
    }
    void applyFollowsTheMode() {
        QFETCH(int, mode);
        QFETCH(int, systemDark);
        QFETCH(bool, dark);
        AppTheme::setSystemPrefersDarkForTesting(systemDark);
        AppTheme::apply(ThemeMode(mode));
        QCOMPARE(AppTheme::isDark(), dark);
        QCOMPARE(QApplication::palette().color(QPalette::Window),
                 (dark ? AppTheme::darkTheme() : AppTheme::lightTheme()).colors.pageBackground);
    }

    // A flat button reads as a text link, not as the filled button around it, in both looks.
    void flatButtonsAreTextButtons() {
        for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
            AppTheme::apply(mode);
            QWidget window;
            auto* filled = new QPushButton(QStringLiteral("ارسال"), &window);
            auto* flat = new QPushButton(QStringLiteral("ثبت‌نام کنید"), &window);
            flat->setFlat(true);
            flat->move(0, 100);
            window.resize(300, 200);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QVERIFY(flat->sizeHint().height() < filled->sizeHint().height());
            // Beside the text, at the button's edge, the page shows through.
            const QImage image = window.grab().toImage();
            const QPoint edge = flat->geometry().topLeft() + QPoint(3, flat->height() / 2);
            const QColor background = window.palette().color(QPalette::Window);
            QCOMPARE(image.pixelColor(edge).rgb(), background.rgb());
        }
    }

    void followTracksTheProvider() {
        ThemeProvider provider;
        QCoreApplication::processEvents();
        AppTheme::follow(&provider);
        QVERIFY(!AppTheme::isDark());
        provider.setThemeMode(ThemeMode::dark);
        QVERIFY(AppTheme::isDark());
        provider.setThemeMode(ThemeMode::light);
        QVERIFY(!AppTheme::isDark());
    }

    void switchButtonTogglesAndLabels() {
        ThemeProvider provider;
        QCoreApplication::processEvents();
        provider.setThemeMode(ThemeMode::system);
        ThemeSwitchButton button(&provider);
        button.show();
        // With system in force the toggle shows the day state, and a click gives dark.
        QCOMPARE(button.text(), QStringLiteral("حالت روز"));
        QCOMPARE(button.toolTip(), QStringLiteral("تغییر به حالت شب"));
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(provider.themeMode(), ThemeMode::dark);
        QCOMPARE(button.text(), QStringLiteral("حالت شب"));
        QCOMPARE(button.toolTip(), QStringLiteral("تغییر به حالت روز"));
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(provider.themeMode(), ThemeMode::light);
    }

    void selectorStoresTheTappedOption() {
        ThemeProvider provider;
        QCoreApplication::processEvents();
        ThemeModeSelector selector(&provider);
        selector.resize(480, 180);
        selector.show();
        QList<QWidget*> tiles;
        for (QWidget* child : selector.findChildren<QWidget*>()) {
            if (child->property("themeMode").isValid()) {
                tiles << child;
            }
        }
        QCOMPARE(tiles.size(), 3);
        QSignalSpy changed(&provider, &ThemeProvider::changed);
        for (QWidget* tile : tiles) {
            QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
            QCOMPARE(int(provider.themeMode()), tile->property("themeMode").toInt());
        }
        // A tap on the option in force stores the same mode again.
        QTest::mouseClick(tiles.last(), Qt::LeftButton, {}, tiles.last()->rect().center());
        QCOMPARE(changed.count(), 4);
        QCOMPARE(int(provider.themeMode()), tiles.last()->property("themeMode").toInt());
    }

    void iconsDrawTheirLigatures() {
        const QImage dashboard =
            materialPixmap(QStringLiteral("dashboard"), IconStyle::outlined, 24, Qt::black)
                .toImage();
        const QImage round =
            materialPixmap(QStringLiteral("dashboard"), IconStyle::round, 24, Qt::black).toImage();
        // A ligature draws one glyph within the box, not a row of letters cut at its edges.
        int inked = 0;
        for (int y = 0; y < dashboard.height(); ++y) {
            for (int x = 0; x < dashboard.width(); ++x) {
                inked += qAlpha(dashboard.pixel(x, y)) > 0 ? 1 : 0;
            }
        }
        QVERIFY(inked > 40);
        QVERIFY(dashboard != round);
        QVERIFY(!materialIcon(QStringLiteral("settings")).isNull());
    }
};

QTEST_MAIN(AppThemeTest)
#include "app_theme_test.moc"
