/*
 * Tests the sheet that slides over the bottom of a window: its size, rounded corners, placement,
 * ways of closing and hold on the keyboard. The tests that open a sheet on a window build that
 * window themselves and learn the outcome through the completion callback. The callback receives
 * the map the inner screen closes with, or an invalid QVariant when the sheet goes away without an
 * answer. Counts are compared straight after closing, so the callback has to run synchronously,
 * while checks that a sheet or view is gone poll through the event loop.
 */
#include "components/custom_modal_bottom_sheet.h"
#include "db/db.h"
#include "screens/auth/otp_screen.h"
#include "screens/auth/signup_otp_screen.h"
#include "screens/auth/views/components/terms_and_conditions.h"
#include "screens/entry_point/placeholder_page.h"
#include "theme/app_theme.h"

#include <functional>

#include <QtTest>
#include <QLineEdit>
#include <QShortcut>

namespace {

// A screen that closes itself with a map, as the screens of the sheets do.
class ClosingScreen : public QWidget {
public:
    // The field is parented to the screen and dies with it. The keyboard tests need it as a target
    // for keys inside the sheet.
    ClosingScreen() {
        edit = new QLineEdit(this);
        edit->setGeometry(10, 10, 100, 30);
    }
    // Passes itself as the starting point, so the screen holds no pointer to the sheet around it.
    void finish(const QVariantMap& result) { CustomModalBottomSheet::closeEnclosing(this, result); }
    QLineEdit* edit;
};

using ViewFactory = std::function<QWidget*()>;

// Adds up the absolute differences of the three channels and ignores alpha, so it runs from 0 for
// equal colours to 765 for black against white. For example (10, 20, 30) against (15, 10, 30)
// gives 5 + 10 + 0 = 15.
int colourDistance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
           std::abs(a.blue() - b.blue());
}

// Filled in by the completion callback, which captures it by reference. Counting calls apart from
// the value exposes a second completion even when it brings the same result.
struct Outcome {
    int calls = 0;
    QVariant result;
};

}  // namespace

// Lets a std::function travel through the QVariant columns of a data-driven test. The macro has to
// stand at global scope, so it comes after the unnamed namespace.
Q_DECLARE_METATYPE(ViewFactory)

class CustomModalBottomSheetTest : public QObject {
    Q_OBJECT
private slots:
    // The rows bracket each threshold from both sides. Above 1300 the width is fixed at 1150,
    // above 900 it is 88 percent of the window (1300 gives 1144), and from 900 down it is the full
    // width. The height is 90 percent above a width of 600 and 85 percent from 600 down, so a
    // height of 1000 gives 900 or 850.
    void sizeRules_data() {
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<QSizeF>("expected");
        QTest::newRow("1400 wide") << QSizeF(1400, 1000) << QSizeF(1150, 900);
        QTest::newRow("1301 wide") << QSizeF(1301, 1000) << QSizeF(1150, 900);
        QTest::newRow("1300 wide") << QSizeF(1300, 1000) << QSizeF(1144, 900);
        QTest::newRow("1000 wide") << QSizeF(1000, 1000) << QSizeF(880, 900);
        QTest::newRow("901 wide") << QSizeF(901, 1000) << QSizeF(901 * 0.88, 900);
        QTest::newRow("900 wide") << QSizeF(900, 1000) << QSizeF(900, 900);
        QTest::newRow("800 wide") << QSizeF(800, 1000) << QSizeF(800, 900);
        QTest::newRow("601 wide") << QSizeF(601, 1000) << QSizeF(601, 900);
        QTest::newRow("600 narrow") << QSizeF(600, 1000) << QSizeF(600, 850);
        QTest::newRow("500 narrow") << QSizeF(500, 1000) << QSizeF(500, 850);
        // Narrower than 1150 with a height: never wider than the window.
        QTest::newRow("tiny") << QSizeF(0, 0) << QSizeF(0, 0);
    }
    void sizeRules() {
        QFETCH(QSizeF, window);
        QFETCH(QSizeF, expected);
        const QSizeF size = bottomSheetSize(window);
        // qFuzzyCompare is relative and does not work against zero. Adding 1 to both sides makes
        // the 0 by 0 row comparable.
        QVERIFY2(qFuzzyCompare(size.width() + 1, expected.width() + 1),
                 qPrintable(QString::number(size.width())));
        QVERIFY2(qFuzzyCompare(size.height() + 1, expected.height() + 1),
                 qPrintable(QString::number(size.height())));
    }

    void givenSizesWinButStayInsideTheWindow() {
        // Both given sizes fit inside 1400 by 1000, so they replace the computed 1150 and 900
        // unchanged.
        QCOMPARE(bottomSheetSize(QSizeF(1400, 1000), 700, 950), QSizeF(700, 950));
        // The shell's QR sheet: 0.95 of the height.
        QCOMPARE(bottomSheetSize(QSizeF(1400, 1000), std::nullopt, 950), QSizeF(1150, 950));
        // Each side is limited on its own: 900 by 900 asked of a 500 by 400 window gives 500 by
        // 400.
        QCOMPARE(bottomSheetSize(QSizeF(500, 400), 900, 900), QSizeF(500, 400));
    }

    // Whatever a sheet shows, its top corners stay rounded: the dimmed window shows in the
    // corner, as just above the sheet, while the middle of its top edge is the sheet's own.
    void topCornersStayRounded_data() {
        // The column holds a factory rather than a widget because the test body needs a fresh view
        // for each of the two looks.
        QTest::addColumn<ViewFactory>("make");
        QTest::newRow("plain view") << ViewFactory([] { return new QWidget; });
        QTest::newRow("store QR") << ViewFactory([] {
            return new PlaceholderPage(QStringLiteral("QRModalWidget"),
                                       QStringLiteral("بارکد اختصاصی"));
        });
        QTest::newRow("sign-in code") << ViewFactory(
            [] { return new OTPScreen(DB::instance(), QStringLiteral("09120000001")); });
        QTest::newRow("sign-up code") << ViewFactory([] {
            return new SignupOtpScreen(DB::instance(), QStringLiteral("09120000001"),
                                       QStringLiteral("کافه"), QStringLiteral("0"));
        });
        QTest::newRow("terms") << ViewFactory([] { return new TermsAndConditionsModal; });
    }
    void topCornersStayRounded() {
        QFETCH(ViewFactory, make);
        for (const AppTheme* look : {&AppTheme::lightTheme(), &AppTheme::darkTheme()}) {
            AppTheme::apply(*look);
            QWidget window;
            window.resize(1000, 800);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            auto* sheet = customModalBottomSheet(&window, make());
            // Lets pending layout and paint events run, so the picture shows the sheet in its
            // final place.
            QCoreApplication::processEvents();
            const QRect panel = sheet->panel()->geometry();
            const QImage image = window.grab().toImage();
            // Three pixels above the panel lies the dimmed window; two pixels below the middle of
            // its top edge lies the sheet's own surface. These two samples are the references for
            // the corners.
            const QColor barrier = image.pixelColor(panel.left() + 2, panel.top() - 3);
            const QColor sheetTop = image.pixelColor(panel.center().x(), panel.top() + 2);
            // Without a clear difference between the two references, a square corner could pass
            // for the barrier and the next check would prove nothing.
            QVERIFY(colourDistance(barrier, sheetTop) > 60);
            // Two pixels inwards on both axes is inside the panel's rectangle but outside a
            // rounded corner, so the barrier has to show there.
            for (const QPoint corner :
                 {panel.topLeft() + QPoint(2, 2), panel.topRight() + QPoint(-2, 2)}) {
                const QColor c = image.pixelColor(corner);
                QVERIFY2(colourDistance(c, barrier) < 20,
                         qPrintable(c.name() + " in the corner, barrier " + barrier.name()));
            }
            sheet->closeWith();
        }
        // The look applies to the whole program, so the light one is put back for the tests that
        // follow.
        AppTheme::apply(AppTheme::lightTheme());
    }

    void sheetSitsAtTheBottomCentred() {
        QWidget window;
        window.resize(1000, 800);
        window.show();
        auto* sheet = customModalBottomSheet(&window, new QWidget);
        QVERIFY(sheet);
        // The sheet widget itself covers the whole window and acts as the barrier; the panel is
        // the part the user sees as the sheet.
        QCOMPARE(sheet->geometry(), window.rect());
        // At 1000 by 800 the panel is 880 by 720, which leaves (1000 - 880) / 2 = 60 on the left
        // and 800 - 720 = 80 above.
        QCOMPARE(sheet->panel()->geometry(), QRect(60, 80, 880, 720));
        // A wider window re-lays the sheet out.
        window.resize(1400, 1000);
        // 1400 is past the 1300 threshold, so the width is 1150 and the left edge (1400 - 1150) /
        // 2 = 125. The geometry is read directly after the resize, so the new layout may not wait
        // for a later event.
        QCOMPARE(sheet->panel()->geometry(), QRect(125, 100, 1150, 900));
        sheet->closeWith();
    }

    void closeValueReachesTheCaller() {
        QWidget window;
        window.resize(800, 600);
        window.show();
        auto* screen = new ClosingScreen;
        Outcome outcome;
        customModalBottomSheet(&window, screen, [&](const QVariant& result) {
            ++outcome.calls;
            outcome.result = result;
        });
        // The screen is used again on the next line, so closing must leave it alive at least until
        // control returns to the event loop.
        screen->finish({{QStringLiteral("saved"), true}});
        screen->finish({{QStringLiteral("saved"), false}});  // closing twice: once only
        QCOMPARE(outcome.calls, 1);
        QCOMPARE(outcome.result.toMap().value(QStringLiteral("saved")).toBool(), true);
        QTRY_VERIFY(CustomModalBottomSheet::openSheets(&window).isEmpty());
    }

    void closingFromOutside_data() {
        QTest::addColumn<bool>("dismissible");
        QTest::addColumn<QString>("gesture");
        for (bool dismissible : {true, false}) {
            const char* suffix = dismissible ? " dismissible" : " fixed";
            QTest::newRow(QByteArray("barrier click").append(suffix))
                << dismissible << QStringLiteral("barrier");
            QTest::newRow(QByteArray("downward drag").append(suffix))
                << dismissible << QStringLiteral("drag");
            QTest::newRow(QByteArray("escape").append(suffix))
                << dismissible << QStringLiteral("escape");
        }
    }
    // Each gesture must complete a dismissible sheet once with an invalid value. A fixed sheet has
    // to ignore the same gesture, stay open, and still close when its own screen asks for it.
    void closingFromOutside() {
        QFETCH(bool, dismissible);
        QFETCH(QString, gesture);
        QWidget window;
        window.resize(800, 1000);
        window.show();
        auto* screen = new ClosingScreen;
        Outcome outcome;
        BottomSheetOptions options;
        options.isDismissible = dismissible;
        auto* sheet = customModalBottomSheet(
            &window, screen,
            [&](const QVariant& result) {
                ++outcome.calls;
                outcome.result = result;
            },
            options);
        if (gesture == QLatin1String("barrier")) {
            // In an 800 by 1000 window the panel is 900 high and starts at y = 100, so y = 20 hits
            // the barrier.
            QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(400, 20));
        } else if (gesture == QLatin1String("drag")) {
            QWidget* panel = sheet->panel();
            // The drag covers 300 pixels downwards in panel coordinates. No move events are sent,
            // so press and release alone must be enough to recognise it.
            QTest::mousePress(panel, Qt::LeftButton, {}, QPoint(400, 300));
            QTest::mouseRelease(panel, Qt::LeftButton, {}, QPoint(400, 600));
        } else {
            // Escape goes to the field inside the sheet, where the focus would be while typing,
            // and still has to reach the sheet.
            QTest::keyClick(screen->edit, Qt::Key_Escape);
        }
        QCOMPARE(outcome.calls, dismissible ? 1 : 0);
        if (dismissible) {
            QVERIFY(!outcome.result.isValid());
        } else {
            QCOMPARE(CustomModalBottomSheet::openSheets(&window).size(), 1);
            screen->finish({{QStringLiteral("ok"), 1}});
            QCOMPARE(outcome.calls, 1);
            QCOMPARE(outcome.result.toMap().value(QStringLiteral("ok")).toInt(), 1);
        }
    }

    void keysBeneathAreHeldBack() {
        QWidget window;
        window.resize(800, 600);
        auto* beneath = new QLineEdit(&window);
        int fired = 0;
        auto* shortcut = new QShortcut(QKeySequence(Qt::Key_F2), &window);
        connect(shortcut, &QShortcut::activated, [&] { ++fired; });
        window.show();
        // A window shortcut is matched only while its window is active, so the test waits for
        // activation before pressing F2.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        beneath->setFocus();
        // Proves that the shortcut works without a sheet; otherwise the unchanged count further
        // down would say nothing.
        QTest::keyClick(&window, Qt::Key_F2);
        QCOMPARE(fired, 1);

        auto* screen = new ClosingScreen;
        auto* sheet = customModalBottomSheet(&window, screen);
        // The key is delivered straight to the covered field, whatever has the focus. Moving the
        // focus into the sheet is therefore not enough: the event itself has to be stopped.
        QTest::keyClicks(beneath, QStringLiteral("x"));
        QCOMPARE(beneath->text(), QString());
        QTest::keyClick(&window, Qt::Key_F2);
        QCOMPARE(fired, 1);
        // The sheet's own fields still take keys.
        QTest::keyClicks(screen->edit, QStringLiteral("ab"));
        QCOMPARE(screen->edit->text(), QStringLiteral("ab"));

        // The covered field must accept keys again right after closing, without waiting for the
        // sheet widget to disappear.
        sheet->closeWith();
        QTest::keyClicks(beneath, QStringLiteral("y"));
        QCOMPARE(beneath->text(), QStringLiteral("y"));
    }

    void noWindowCompletesWithNothing() {
        Outcome outcome;
        // The QPointer turns null when the view is deleted, which shows that a view handed over
        // without a window is still disposed of.
        QPointer<QWidget> view = new QWidget;
        QVERIFY(!customModalBottomSheet(nullptr, view, [&](const QVariant& r) {
            ++outcome.calls;
            outcome.result = r;
        }));
        QCOMPARE(outcome.calls, 1);
        QVERIFY(!outcome.result.isValid());
        QTRY_VERIFY(view.isNull());
    }

    void windowClosingEndsTheWait() {
        // Declared outside the block because the callback writes to it while the window is being
        // destroyed at the block's end.
        Outcome outcome;
        {
            QWidget window;
            window.resize(800, 600);
            // The window is never shown. Its destruction alone has to complete the sheet, once and
            // with an invalid value, so that a caller is not left waiting.
            customModalBottomSheet(&window, new QWidget, [&](const QVariant& r) {
                ++outcome.calls;
                outcome.result = r;
            });
        }
        QCOMPARE(outcome.calls, 1);
        QVERIFY(!outcome.result.isValid());
    }
};

// The test class with its Q_OBJECT lives in this .cpp, so the generated moc code is included after
// it.
QTEST_MAIN(CustomModalBottomSheetTest)
#include "custom_modal_bottom_sheet_test.moc"
