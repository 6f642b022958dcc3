/*
 * Builds a real desktop shell once per data row and checks how the side panel's entry list copes
 * with the window's height. A row pairs a window size and a wide or narrow panel with whether the
 * list should overflow. The test settles the panel's width first, then reads the scroll bar's
 * range, the last tile's place and the two edge bands, at the top of the list and again at its
 * end.
 */
#include "components/desktop_nav.h"
#include "components/desktop_shell.h"
#include "components/desktop_side_panel.h"
#include "support/shell_ports.h"
#include "theme/app_theme.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

// The side panel in a window too low for its entries: the list scrolls to every entry, and its
// edge never looks like the panel's end while entries lie beyond it (a band fades the edge
// there); in a window tall enough, nothing scrolls and no edge fades.
namespace {

// Maps the tile's corner into the viewport's coordinates and asks for the whole box, so a tile cut
// by the edge counts as outside: 40 pixels tall at y 380 in a viewport 400 high, it fails.
bool inside(QWidget* viewport, QWidget* tile) {
    const QRect box(tile->mapTo(viewport, QPoint(0, 0)), tile->size());
    return viewport->rect().contains(box);
}

}  // namespace

class SidePanelLowWindowTest : public QObject {
    Q_OBJECT
private slots:
    void everyEntryIsReachedAndTheEdgeSaysSo_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("expanded");
        QTest::addColumn<bool>("overflows");
        // Two widths at the same low height, each wide and narrow, give four overflowing rows; the
        // tall row below is the contrast.
        for (const QSize size : {QSize(1000, 700), QSize(1280, 700)}) {
            for (const bool expanded : {true, false}) {
                QTest::addRow("%dx%d, %s", size.width(), size.height(),
                              expanded ? "wide" : "narrow")
                    << size << expanded << true;
            }
        }
        QTest::newRow("1280x1400, wide") << QSize(1280, 1400) << true << false;
    }
    void everyEntryIsReachedAndTheEdgeSaysSo() {
        QFETCH(QSize, window);
        QFETCH(bool, expanded);
        QFETCH(bool, overflows);
        AppTheme::apply(AppTheme::lightTheme());
        ShellConnection connection;
        // The ports keep to a pointer to `connection`, which is declared before the shell and so
        // is destroyed after it.
        DesktopShellPorts ports = shellPorts(
            &connection, [] { return true; }, ShellAccount{QStringLiteral("کافه نمونه"), {}},
            QDate(2026, 12, 18));
        DesktopShell shell(
            new QLabel(QStringLiteral("content")), desktop_nav::kHomePage, [](int) {}, ports);
        shell.resize(window);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        DesktopSidePanel* panel = shell.sidePanel();
        // Wide rows use the panel as the shell builds it. For narrow ones the width is awaited, so
        // nothing is measured at a width in between.
        if (!expanded) {
            panel->setExpanded(false);
            QTRY_COMPARE(panel->width(), DesktopSidePanel::kNarrowWidth);
        }
        QCoreApplication::processEvents();
        QScrollArea* list = panel->navList();
        QScrollBar* bar = list->verticalScrollBar();
        auto* above = panel->findChild<QWidget*>(QStringLiteral("navMoreAbove"));
        auto* below = panel->findChild<QWidget*>(QStringLiteral("navMoreBelow"));
        QVERIFY(above && below);
        DesktopNavTile* last = panel->tile(desktop_nav::kPageCount - 1);
        QVERIFY(last);

        // A maximum of 0 means the content fits; the checks further down need a list that can
        // scroll.
        if (!overflows) {
            QCOMPARE(bar->maximum(), 0);
            QVERIFY(inside(list->viewport(), last));
            QVERIFY(!above->isVisible() && !below->isVisible());
            return;
        }
        QTRY_VERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), 0);
        QVERIFY(!inside(list->viewport(), last));
        QVERIFY(!above->isVisible());
        QVERIFY(below->isVisible());
        // Both bottoms are the last pixel row inside their rectangles, so equality puts the band
        // flush with the viewport's lower edge.
        QCOMPARE(below->geometry().bottom(), list->viewport()->rect().bottom());

        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
        QVERIFY(inside(list->viewport(), last));
        QVERIFY(above->isVisible());
        QVERIFY(!below->isVisible());
        QCOMPARE(above->geometry().top(), 0);
        // The bands let clicks through to the entries beneath them.
        QVERIFY(above->testAttribute(Qt::WA_TransparentForMouseEvents));
    }
};

// The generated main runs the private slots, feeding the test its `_data` rows; the moc include
// must follow because the Q_OBJECT class lives in this .cpp.
QTEST_MAIN(SidePanelLowWindowTest)
#include "side_panel_low_window_test.moc"
