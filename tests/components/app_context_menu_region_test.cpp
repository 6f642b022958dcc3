/*
 * Drives a context menu with simulated mouse and key input and checks which values reach the
 * callback. Two tests open it by a right press on a region inside a window, the other two directly
 * through showCustomMenu(). Clicks inside the popup use fixed pixel offsets, so they depend on the
 * menu's row heights.
 */
#include "components/app_context_menu_region.h"

#include <QApplication>
#include <QtTest>

namespace {

QWidget* openPopup() {
    // Null when no popup is open, which the tests use to tell that the menu has closed.
    QWidget* popup = QApplication::activePopupWidget();
    return popup;
}

}  // namespace

class AppContextMenuRegionTest : public QObject {
    Q_OBJECT
private slots:
    void rightClickChoosesAnEntry() {
        QWidget window;
        window.resize(600, 400);
        // Counts runs of the entry builder: a left click must leave it at 0, and the right press
        // must raise it to 1, so entries are made only when the menu opens.
        int built = 0;
        QVariantList chosen;
        int taps = 0;
        auto* region = new AppContextMenuRegion(
            new QWidget,
            [&] {
                ++built;
                return QList<ContextMenuItemOption>{
                    {QStringLiteral("edit"), QStringLiteral("ویرایش"), {}, QStringLiteral("F2")},
                    ContextMenuItemOption::divider(),
                    {QStringLiteral("delete"), QStringLiteral("حذف"), {}, {}, true},
                };
            },
            [&](const QVariant& value) { chosen << value; }, [&] { ++taps; }, &window);
        region->setGeometry(50, 50, 200, 100);
        window.show();

        QTest::mouseClick(region, Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(taps, 1);
        QCOMPARE(built, 0);

        // A press without a release is enough to open the menu.
        QTest::mousePress(region, Qt::RightButton, {}, QPoint(20, 20));
        QCOMPARE(built, 1);
        QWidget* popup = openPopup();
        QVERIFY(popup);
        QCOMPARE(popup->pos(), region->mapToGlobal(QPoint(20, 20)));
        // The divider row cannot be chosen; the danger row can.
        QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(100, 6 + 40 + 4));
        QVERIFY(chosen.isEmpty());
        QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(100, 6 + 40 + 9 + 20));
        QCOMPARE(chosen, QVariantList{QStringLiteral("delete")});
        // The popup may need a pass of the event loop to go away, so this waits for it.
        QTRY_VERIFY(!openPopup());
        QCOMPARE(taps, 1);  // the right click was no tap
    }

    void onlyDividersChooseNothing() {
        QWidget window;
        window.resize(600, 400);
        int selections = 0;
        auto* region = new AppContextMenuRegion(
            new QWidget,
            [] {
                return QList<ContextMenuItemOption>{ContextMenuItemOption::divider(),
                                                    ContextMenuItemOption::divider()};
            },
            [&](const QVariant&) { ++selections; }, {}, &window);
        region->setGeometry(0, 0, 600, 400);
        window.show();
        QTest::mousePress(region, Qt::RightButton, {}, QPoint(10, 10));
        QWidget* popup = openPopup();
        QVERIFY(popup);
        QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(50, 10));
        // The click on a divider chooses nothing, so the menu is closed by key, and that must not
        // count as a selection either.
        QTest::keyClick(popup, Qt::Key_Escape);
        QTRY_VERIFY(!openPopup());
        QCOMPARE(selections, 0);
    }

    void showCustomMenuAnswersNothingWhenClosed() {
        QWidget window;
        window.resize(600, 400);
        window.show();
        int calls = 0;
        // Starts as a valid value, so an invalid one at the end proves that the callback really
        // wrote it.
        QVariant answer = QStringLiteral("unset");
        QWidget* popup = AppContextMenuRegion::showCustomMenu(
            &window, window.mapToGlobal(QPoint(590, 390)),
            {{1, QStringLiteral("یک"), {}, {}}, {2, QStringLiteral("دو"), {}, {}}},
            [&](const QVariant& value) {
                ++calls;
                answer = value;
            });
        // Near the bottom-right corner the menu opens up and to the left of the point.
        QVERIFY(popup->geometry().right() <= window.mapToGlobal(QPoint(600, 400)).x());
        QVERIFY(popup->geometry().bottom() <= window.mapToGlobal(QPoint(600, 400)).y());
        QVERIFY(popup->isVisible());
        popup->close();
        // Checked straight after close(), so the single answer has to come within that call.
        QCOMPARE(calls, 1);
        QVERIFY(!answer.isValid());
    }

    void keyboardChoosesTheNextEntry() {
        QWidget window;
        window.resize(600, 400);
        window.show();
        QVariant answer;
        QWidget* popup =
            AppContextMenuRegion::showCustomMenu(&window, window.mapToGlobal(QPoint(10, 10)),
                                                 {ContextMenuItemOption::divider(),
                                                  {1, QStringLiteral("یک"), {}, {}},
                                                  {2, QStringLiteral("دو"), {}, {}}},
                                                 [&](const QVariant& value) { answer = value; });
        // The leading divider takes up no key press: the first Down reaches entry 1 and the second
        // reaches entry 2.
        QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Return);
        QCOMPARE(answer, QVariant(2));
    }
};

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(AppContextMenuRegionTest)
#include "app_context_menu_region_test.moc"
