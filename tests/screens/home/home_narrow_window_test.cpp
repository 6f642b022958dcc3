/*
 * Checks the home page's layout by building it inside a real shell window for a set of window
 * sizes, each with the side panel wide and narrow. The database and theme are set up once for the
 * whole run, while the shell, page and sample products are built anew for each row. Each row waits
 * until the window and its late cards have settled, then measures from the outside in: page within
 * window, middle column within page, cards within the column's viewport.
 */
#include "components/desktop_nav.h"
#include "components/desktop_shell.h"
#include "db/db.h"
#include "platform/documents_folder.h"
#include "providers/notifier_store_products.h"
#include "screens/home/home_screen.h"
#include "support/product_builder.h"
#include "support/shell_ports.h"
#include "support/test_env.h"
#include "theme/app_theme.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

namespace {

// The home page's scrolling middle column: the one holding the product search.
QScrollArea* middleColumn(HomeScreen* page) {
    // The search goes through all nested scroll areas, so the column is told apart by the search
    // field inside its content widget. An area with no content widget is skipped, and a page with
    // no match gives nullptr, which the caller checks.
    for (QScrollArea* area : page->findChildren<QScrollArea*>()) {
        if (area->widget() &&
            area->widget()->findChild<QLineEdit*>(QStringLiteral("homeSearchField"))) {
            return area;
        }
    }
    return nullptr;
}

}  // namespace

// The home page inside the window's shell at the widths of a small screen: its middle column
// fits the room left beside the side panel and the stock column, so no card is cut at its edge
// and no sideways scroll bar appears.
class HomeNarrowWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        AppTheme::apply(AppTheme::lightTheme());
        const QString dir = testenv::freshDir(QStringLiteral("home_narrow_window"));
        DocumentsFolder::setOverride(dir);
        QVERIFY(DB::instance().open(dir));
    }
    void cleanupTestCase() { DB::instance().close(); }

    // Four sizes times two panel states give eight rows, named like "1000x700, side panel wide".
    void middleColumnFits_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("expanded");
        for (const QSize size :
             {QSize(1000, 700), QSize(1000, 900), QSize(1024, 768), QSize(1280, 900)}) {
            for (const bool expanded : {true, false}) {
                QTest::addRow("%dx%d, side panel %s", size.width(), size.height(),
                              expanded ? "wide" : "narrow")
                    << size << expanded;
            }
        }
    }
    void middleColumnFits() {
        QFETCH(QSize, window);
        QFETCH(bool, expanded);
        // Declared ahead of the shell because the ports hold its address; locals are destroyed in
        // reverse order, so it outlives the shell.
        ShellConnection connection;
        DesktopShellPorts ports = shellPorts(
            &connection, [] { return true; }, ShellAccount{QStringLiteral("کافه نمونه"), {}},
            QDate(2026, 12, 18));
        // A shop's list as it looks: a long barcode, a fractional stock, a discount, a
        // seven-digit price.
        NotifierStoreProducts products;
        products.setProducts({ProductBuilder(1)
                                  .name(QStringLiteral("قهوه اسپرسو"))
                                  .code(QStringLiteral("6260001000012"))
                                  .count(40)
                                  .unit(QStringLiteral("عدد"))
                                  .price(1500)
                                  .cost(900),
                              ProductBuilder(2)
                                  .name(QStringLiteral("شکر"))
                                  .count(12.5)
                                  .unit(QStringLiteral("کیلو"))
                                  .price(2000)
                                  .cost(1200)
                                  .off(5),
                              ProductBuilder(3)
                                  .name(QStringLiteral("کیک"))
                                  .code(QStringLiteral("6260001000029"))
                                  .count(3)
                                  .unit(QStringLiteral("عدد"))
                                  .price(1250000)
                                  .cost(1000000)
                                  .off(10)});
        HomePorts homePorts;
        homePorts.sessionChecked = [] { return true; };
        // The page gets a pointer to the local list, so the list must stay declared before the
        // shell that holds the page.
        homePorts.products = [&products](QWidget*) { return &products; };
        auto* page = new HomeScreen(DB::instance(), homePorts);
        DesktopShell shell(
            page, desktop_nav::kHomePage, [](int) {}, ports);
        shell.resize(window);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        // Wide rows keep the panel as the shell starts it. Narrow rows wait for the final width,
        // since measuring earlier would give the column the wrong room.
        if (!expanded) {
            shell.sidePanel()->setExpanded(false);
            QTRY_COMPARE(shell.sidePanel()->width(), DesktopSidePanel::kNarrowWidth);
        }
        // The cards made after the first frame (header, quick actions, staff) are in place.
        QTRY_VERIFY(page->quickActions() != nullptr);
        QCoreApplication::processEvents();
        // A window whose contents need more width than asked would come out wider than its row
        // says, and the checks below would then pass for the wrong size.
        QCOMPARE(shell.width(), window.width());

        // The page itself lies inside the window.
        const QRect pageBox(page->mapTo(&shell, QPoint(0, 0)), page->size());
        QVERIFY2(shell.rect().contains(pageBox), qPrintable(QStringLiteral("page %1,%2 %3×%4")
                                                                .arg(pageBox.x())
                                                                .arg(pageBox.y())
                                                                .arg(pageBox.width())
                                                                .arg(pageBox.height())));
        QScrollArea* middle = middleColumn(page);
        QVERIFY(middle);
        QWidget* viewport = middle->viewport();
        // The cards settle their widths over a few layout passes.
        QTRY_VERIFY2(middle->horizontalScrollBar()->maximum() == 0,
                     qPrintable(QStringLiteral("column needs %1 px, has %2")
                                    .arg(middle->widget()->width())
                                    .arg(viewport->width())));
        // A maximum of 0 means there is nothing to scroll; a bar could still be drawn, so its
        // visibility is checked separately.
        QVERIFY(!middle->horizontalScrollBar()->isVisible());
        const QRect middleBox(middle->mapTo(page, QPoint(0, 0)), middle->size());
        QVERIFY(page->rect().contains(middleBox));
        // Hidden cards are skipped because their geometry need not be up to date.
        for (QWidget* child :
             middle->widget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!child->isVisible()) {
                continue;
            }
            // QRect::right() is left plus width minus one, so both edges are inclusive: in a
            // viewport 600 wide the limit is 599, which a card of width 600 at 0 meets and one of
            // 601 misses. The message adds the card's minimum width to show which one refused to
            // shrink.
            const QRect box(child->mapTo(viewport, QPoint(0, 0)), child->size());
            QVERIFY2(box.left() >= 0 && box.right() <= viewport->rect().right(),
                     qPrintable(QStringLiteral("%1 %2: %3..%4 of 0..%5 (min %6)")
                                    .arg(QString::fromLatin1(child->metaObject()->className()),
                                         child->objectName())
                                    .arg(box.left())
                                    .arg(box.right())
                                    .arg(viewport->rect().right())
                                    .arg(child->minimumSizeHint().width())));
        }
    }
};

QTEST_MAIN(HomeNarrowWindowTest)
#include "home_narrow_window_test.moc"
