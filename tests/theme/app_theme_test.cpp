/*
 * Tests the theme from its colour tables up to the pixels that widgets draw. The first tests read
 * the light and dark looks directly; later ones apply a mode and look at the application palette,
 * or at the image of a shown window. The provider tests change the mode through a ThemeProvider,
 * by call or by mouse click, and check that the theme, the button labels and the stored mode
 * follow. The applied look belongs to the whole application and outlives a test, so a test that
 * depends on it applies its own mode first.
 */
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

#include <cmath>

// Qt Test runs the slots in the order they are declared, and a slot with a _data partner once for
// each row of its table.
class AppThemeTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test and each data row. The fresh folder keeps stored settings of one test
    // from the next, and -1 replaces the 0 or 1 that applyFollowsTheMode leaves behind.
    void init() {
        DocumentsFolder::setOverride(testenv::freshDir(QStringLiteral("app_theme")));
        AppTheme::setSystemPrefersDarkForTesting(-1);
    }

    // Every named colour is set in both looks (a colour left out draws black or nothing).
    void everyNamedColourIsDefinedInBothLooks() {
        // The theme's own table of its named colours: a colour added to one look only would
        // leave the other drawing with an invalid colour.
        const auto& named = namedThemeColours();
        // Guards the loop below, which would pass without checking anything if the table were
        // empty.
        QVERIFY(named.size() > 50);
        QVERIFY(!AppTheme::lightTheme().colors.dark);
        QVERIFY(AppTheme::darkTheme().colors.dark);
        for (const AppTheme* look : {&AppTheme::lightTheme(), &AppTheme::darkTheme()}) {
            for (const auto& [name, colour] : named) {
                // The table holds pointers to members, so the same entry reads its colour from
                // either look.
                QVERIFY2((look->colors.*colour).isValid(),
                         qPrintable(QString::fromLatin1(name) +
                                    (look->colors.dark ? " (dark)" : " (light)")));
            }
        }
    }

    // Text stays readable on what it is drawn on, in both looks: WCAG's contrast ratio, 4.5 for
    // body text, 3 for large or secondary text (titles, buttons, hints, icons).
    void textContrastsWithItsBackground_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("pair");
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<double>("least");
        // Builds 18 pairs for each look, 36 rows in all. The look's name goes in front of the
        // pair, so a failure tells which look it came from.
        for (const AppTheme* look : {&AppTheme::lightTheme(), &AppTheme::darkTheme()}) {
            const ThemeColors& c = look->colors;
            const QPalette& p = look->palette;
            const QString mode = c.dark ? "dark: " : "light: ";
            auto row = [&](const char* pair, const QColor& text, const QColor& background,
                           double least) {
                QTest::newRow(qPrintable(mode + pair))
                    << c.dark << QString(pair) << text << background << least;
            };
            row("main text on page", c.bodyLarge, c.pageBackground, 4.5);
            row("main text on card", c.bodyLarge, c.surface, 4.5);
            row("card text on card", c.onSurface, c.surface, 4.5);
            row("table cell text on card", c.tableCellText, c.surface, 4.5);
            row("title on page", c.title, c.pageBackground, 3.0);
            row("secondary text on page", c.bodyMedium, c.pageBackground, 3.0);
            row("text on accent", c.onPrimary, c.primary, 3.0);
            row("app bar title on app bar", c.appBarTitle, c.appBar, 3.0);
            row("text button on page", c.textButton, c.pageBackground, 3.0);
            row("icon on page", c.icon, c.pageBackground, 3.0);
            row("hint in field", c.inputHint, c.inputFill, 3.0);
            row("connection chip, online", c.onlineChipText, c.onlineChip, 4.5);
            row("connection chip, connecting", c.pendingChipText, c.pendingChip, 4.5);
            row("tooltip", c.tooltipText, c.tooltipBackground, 4.5);
            // The palette pairs cover widgets that take their colours from QPalette and not from
            // the theme's named colours.
            row("palette window text", p.color(QPalette::WindowText), p.color(QPalette::Window),
                4.5);
            row("palette field text", p.color(QPalette::Text), p.color(QPalette::Base), 4.5);
            row("palette button text", p.color(QPalette::ButtonText), p.color(QPalette::Button),
                3.0);
            row("palette selected text", p.color(QPalette::HighlightedText),
                p.color(QPalette::Highlight), 3.0);
        }
    }
    void textContrastsWithItsBackground() {
        QFETCH(QColor, text);
        QFETCH(QColor, background);
        QFETCH(double, least);
        // A translucent text colour is seen over its background.
        const auto over = [](const QColor& top, const QColor& bottom) {
            // Blends by the text's alpha and takes the background as opaque. Black at 60% over
            // white gives 0 × 0.6 + 1 × 0.4 = 0.4 in each channel.
            const double a = top.alphaF();
            return QColor::fromRgbF(top.redF() * a + bottom.redF() * (1 - a),
                                    top.greenF() * a + bottom.greenF() * (1 - a),
                                    top.blueF() * a + bottom.blueF() * (1 - a));
        };
        // Relative luminance: each sRGB channel is made linear, then weighted by how bright the
        // eye sees it. The weights add up to 1, so black gives 0 and white gives 1.
        const auto luminance = [](const QColor& colour) {
            const auto channel = [](double v) {
                return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
                   0.0722 * channel(colour.blueF());
        };
        const double a = luminance(over(text, background));
        const double b = luminance(background);
        // The lighter of the two goes on top, so the same sum serves dark text on light and light
        // text on dark. The ratio runs from 1 for equal colours to 1.05 / 0.05 = 21 for black and
        // white. The blended grey of 0.4 has a luminance of about 0.133, so on white it gets 1.05
        // / 0.183, about 5.7, and passes 4.5.
        const double ratio = (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
        QVERIFY2(ratio >= least,
                 qPrintable(QStringLiteral("%1 on %2: %3")
                                .arg(text.name(QColor::HexArgb), background.name(QColor::HexArgb))
                                .arg(ratio, 0, 'f', 2)));
    }

    void applyFollowsTheMode_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("systemDark");
        QTest::addColumn<bool>("dark");
        // The system's answer is set against the explicit mode in this row and the next, so they
        // fail if Light or Dark listens to the system.
        QTest::newRow("light") << int(ThemeMode::Light) << 1 << false;
        QTest::newRow("dark") << int(ThemeMode::Dark) << 0 << true;
        QTest::newRow("system dark") << int(ThemeMode::System) << 1 << true;
        QTest::newRow("system light") << int(ThemeMode::System) << 0 << false;
    }
    void applyFollowsTheMode() {
        QFETCH(int, mode);
        QFETCH(int, systemDark);
        QFETCH(bool, dark);
        AppTheme::setSystemPrefersDarkForTesting(systemDark);
        AppTheme::apply(ThemeMode(mode));
        QCOMPARE(AppTheme::isDark(), dark);
        // Checks that the look reached the application's palette, and not just the flag that
        // isDark reads.
        QCOMPARE(QApplication::palette().color(QPalette::Window),
                 (dark ? AppTheme::darkTheme() : AppTheme::lightTheme()).colors.pageBackground);
    }

    // A flat button reads as a text link, not as the filled button around it, in both looks.
    void flatButtonsAreTextButtons() {
        for (const ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
            AppTheme::apply(mode);
            QWidget window;
            auto* filled = new QPushButton(QStringLiteral("ارسال"), &window);
            auto* flat = new QPushButton(QStringLiteral("ثبت‌نام کنید"), &window);
            flat->setFlat(true);
            // Moved clear of the filled button, which stays at the top left; overlapping, one
            // would cover the other in the image.
            flat->move(0, 100);
            window.resize(300, 200);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QVERIFY(flat->sizeHint().height() < filled->sizeHint().height());
            // Beside the text, at the button's edge, the page shows through.
            const QImage image = window.grab().toImage();
            // Three pixels in from the left edge at half height: past the corner, but before the
            // text. A filled button would show its fill here.
            const QPoint edge = flat->geometry().topLeft() + QPoint(3, flat->height() / 2);
            const QColor background = window.palette().color(QPalette::Window);
            QCOMPARE(image.pixelColor(edge).rgb(), background.rgb());
        }
    }

    void followTracksTheProvider() {
        ThemeProvider provider;
        // Runs the events already queued, so that none of them comes in between the steps below.
        QCoreApplication::processEvents();
        AppTheme::follow(&provider);
        // In the full run flatButtonsAreTextButtons has just left the dark look applied, so follow
        // must take over the provider's present mode at once, without waiting for a change.
        QVERIFY(!AppTheme::isDark());
        provider.setThemeMode(ThemeMode::Dark);
        // No events run between the change and this check, so the theme must follow within the
        // setThemeMode call.
        QVERIFY(AppTheme::isDark());
        provider.setThemeMode(ThemeMode::Light);
        QVERIFY(!AppTheme::isDark());
    }

    void switchButtonTogglesAndLabels() {
        ThemeProvider provider;
        QCoreApplication::processEvents();
        provider.setThemeMode(ThemeMode::System);
        ThemeSwitchButton button(&provider);
        button.show();
        // With system in force the toggle shows the day state, and a click gives dark.
        QCOMPARE(button.text(), QStringLiteral("حالت روز"));
        // The text names the state in force and the tooltip the one a click brings, so the two
        // swap with each click. From System the clicks lead to dark and then light, not back to
        // System.
        QCOMPARE(button.toolTip(), QStringLiteral("تغییر به حالت شب"));
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(provider.themeMode(), ThemeMode::Dark);
        QCOMPARE(button.text(), QStringLiteral("حالت شب"));
        QCOMPARE(button.toolTip(), QStringLiteral("تغییر به حالت روز"));
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(provider.themeMode(), ThemeMode::Light);
    }

    void selectorStoresTheTappedOption() {
        ThemeProvider provider;
        QCoreApplication::processEvents();
        ThemeModeSelector selector(&provider);
        selector.resize(480, 180);
        selector.show();
        QList<QWidget*> tiles;
        for (QWidget* child : selector.findChildren<QWidget*>()) {
            // The tiles are known by their dynamic property; the other widgets inside the selector
            // return an invalid QVariant for it and are left out.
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
        // Three first taps and one repeat make 4. The provider must therefore signal a repeated
        // mode as well; dropping unchanged values there would break this count.
        QCOMPARE(changed.count(), 4);
        QCOMPARE(int(provider.themeMode()), tiles.last()->property("themeMode").toInt());
    }

    void iconsDrawTheirLigatures() {
        const QImage dashboard =
            materialPixmap(QStringLiteral("dashboard"), IconStyle::Outlined, 24, Qt::black)
                .toImage();
        const QImage round =
            materialPixmap(QStringLiteral("dashboard"), IconStyle::Round, 24, Qt::black).toImage();
        // A ligature draws one glyph within the box, not a row of letters cut at its edges.
        int inked = 0;
        // Counts the pixels with some ink, soft glyph edges included, over the image's real size.
        // At one image pixel per unit that is 24 × 24 = 576 pixels, and more than 40 of them must
        // be inked, which rules out a blank or nearly blank icon.
        for (int y = 0; y < dashboard.height(); ++y) {
            for (int x = 0; x < dashboard.width(); ++x) {
                inked += qAlpha(dashboard.pixel(x, y)) > 0 ? 1 : 0;
            }
        }
        QVERIFY(inked > 40);
        // Equal images would mean that the icon style made no difference to what is drawn.
        QVERIFY(dashboard != round);
        QVERIFY(!materialIcon(QStringLiteral("settings")).isNull());
    }

    // A button's icon sits beside its text, on the text's right in right-to-left, in both looks:
    // the style aligned the text to the button's far left and left the icon in the middle
    // ("ثبت فاکتور      ✓").
    void buttonIconsSitBesideTheirText_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("variant");
        QTest::addColumn<int>("width");
        for (const bool dark : {false, true}) {
            const QString look = dark ? "dark" : "light";
            QTest::newRow(qPrintable(look + ", a wide filled button")) << dark << QString() << 500;
            QTest::newRow(qPrintable(look + ", a narrow filled button")) << dark << QString() << 0;
            QTest::newRow(qPrintable(look + ", an outlined button"))
                << dark << QStringLiteral("outlined") << 400;
            QTest::newRow(qPrintable(look + ", a text button"))
                << dark << QStringLiteral("text") << 400;
        }
    }
    void buttonIconsSitBesideTheirText() {
        QFETCH(bool, dark);
        QFETCH(QString, variant);
        QFETCH(int, width);
        // The direction belongs to the application and init does not reset it, so it stays in
        // force for whatever runs after this test.
        QApplication::setLayoutDirection(Qt::RightToLeft);
        AppTheme::apply(dark ? ThemeMode::Dark : ThemeMode::Light);
        QWidget window;
        QPixmap mark(18, 18);
        mark.fill(Qt::red);  // a colour neither look uses, to find the icon
        auto* button = new QPushButton(QIcon(mark), QStringLiteral("ثبت فاکتور"), &window);
        if (!variant.isEmpty()) {
            // Set before the size hint is read and the window shown, so the button is measured and
            // drawn as its variant.
            button->setProperty("variant", variant);
        }
        // A width of 0 gives the button its natural size. 500 or 400 leaves spare room, where an
        // icon and a text that are aligned separately would drift apart.
        button->resize(std::max(width, button->sizeHint().width()), button->sizeHint().height());
        window.resize(button->width() + 20, button->height() + 20);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The window's image, so a transparent button shows the page under it.
        const QImage image = window.grab(button->geometry()).toImage();
        // The image is in device pixels, so distances in logical pixels are multiplied by this: 4
        // becomes 8 on a screen with ratio 2.
        const qreal ratio = image.devicePixelRatio();
        // The ground is the colour at the middle of the left edge; the text is what differs from
        // it and from the icon.
        const QColor ground = image.pixelColor(int(4 * ratio), image.height() / 2);
        // Each range starts inside out, so the first matching pixel sets both its ends. A right
        // end still at -1 means that nothing was found.
        int iconLeft = image.width(), iconRight = -1, textLeft = image.width(), textRight = -1;
        // Leaves out 4 logical pixels at each side and the top and bottom quarters, so that the
        // button's border is not taken for text. In an image 40 high, rows 10 to 29 are read.
        for (int x = int(4 * ratio); x < image.width() - int(4 * ratio); ++x) {
            for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y) {
                const QColor pixel = image.pixelColor(x, y);
                // The icon is tested first, since its red may also differ enough from the ground
                // to count as text. The limits leave room for slight colour shifts in drawing.
                if (pixel.red() > 200 && pixel.green() < 60 && pixel.blue() < 60) {
                    iconLeft = std::min(iconLeft, x);
                    iconRight = std::max(iconRight, x);
                } else if (std::abs(pixel.lightness() - ground.lightness()) > 60) {
                    // Lightness runs from 0 to 255; a difference of 60 passes over the faint edges
                    // of letters and slight shading of the ground.
                    textLeft = std::min(textLeft, x);
                    textRight = std::max(textRight, x);
                }
            }
        }
        // Has to come before the comparisons below, which mean nothing while a range is still
        // empty.
        QVERIFY2(iconRight >= 0 && textRight >= 0, "icon or text not drawn");
        const QString where = QStringLiteral("text %1..%2, icon %3..%4")
                                  .arg(textLeft)
                                  .arg(textRight)
                                  .arg(iconLeft)
                                  .arg(iconRight);
        // Right to left: the icon leads, on the text's right, a few pixels from it.
        QVERIFY2(textRight < iconLeft, qPrintable(where));
        // With the text ending at 240 and the icon starting at 248 the gap is 8, which passes at
        // ratio 1, where the limit is 10; at ratio 2 the limit is 20.
        QVERIFY2(iconLeft - textRight <= int(10 * ratio), qPrintable(where));
    }
};

// Makes the QApplication that the widgets, palettes and pixmaps above need. The .moc file is
// included because the class with Q_OBJECT is declared in a .cpp.
QTEST_MAIN(AppThemeTest)
#include "app_theme_test.moc"
