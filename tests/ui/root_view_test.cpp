/*
 * Builds the root widget over a freshly opened database and checks what reaches its state holders.
 * The load tests write their rows before constructing the root, so the first load has something to
 * read. Results arrive through the event loop, so tests either wait with QTRY macros or flush
 * posted events before reading a holder. Other tests send events over the shared bus, or show a
 * real window and count its paint signals.
 */
#include <QMainWindow>
#include <QtTest>

#include "components/sync_indicator.h"
#include "constants.h"
#include "db/db.h"
#include "link/device_identity.h"
#include "providers/connecting_state.h"
#include "providers/invoice_state.h"
#include "providers/notifier_store_products.h"
#include "providers/statistics_provider.h"
#include "providers/theme_provider.h"
#include "route/navigator.h"
#include "bus/safe_background_service.h"
#include "services/sync_service.h"
#include "support/product_builder.h"
#include "support/test_env.h"
#include "ui/root_view.h"
#include "ui/start_gate.h"
#include "db/product_store.h"
#include "db/table_order_store.h"

#include <QLabel>

namespace {

// Keeps the list's order, so comparing the result checks sorting as well as content.
QList<double> counts(const QList<StoreProducts>& products) {
    QList<double> result;
    for (const StoreProducts& p : products) {
        result << p.count;
    }
    return result;
}

}  // namespace

// The root view over a real database and the shared bus.
class RootViewTest : public QObject {
    Q_OBJECT
private slots:
    void init() { QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("root_view")))); }
    // Runs after the test function has returned, so a root view on its stack is destroyed while
    // the database is still open.
    void cleanup() { DB::instance().close(); }

    // Ids 1 to 4 get counts 5, 1, 3 and 0.5, so the expected order is ids 4, 2, 3, 1; neither
    // insertion order nor its reverse would pass.
    void firstLoadFillsBothHoldersLowestStockFirst() {
        DB& db = DB::instance();
        const QList<double> stock = {5, 1, 3, 0.5};
        for (int i = 0; i < stock.size(); ++i) {
            QVERIFY(
                ProductStore(db).insertProduct(ProductBuilder(i + 1).count(stock[i]).price(1000)));
        }
        QVERIFY(TableOrderStore(db).insertInvoice(WaitingInvoice::fromJson(
            {{"id", 40}, {"allOrders", "{}"}, {"tableNumber", "3"}, {"turn", 9}})));

        MyApp root;
        QTRY_COMPARE(root.notifierStoreProducts().productList().size(), 4);
        QCOMPARE(counts(root.notifierStoreProducts().productList()), (QList<double>{0.5, 1, 3, 5}));
        // Waited for separately, since products having arrived does not prove the invoices have.
        QTRY_COMPARE(root.invoiceState().invoices().size(), 1);
        QCOMPARE(root.invoiceState().invoices().first().turn, 9);
    }

    void firstLoadTakesAtMost500Products() {
        DB& db = DB::instance();
        QVERIFY(db.transaction([&] {
            for (int i = 1; i <= 520; ++i) {
                // QVERIFY expands to a bare return, which a lambda returning bool cannot hold, so
                // a failed insert is reported through the result.
                if (!ProductStore(db).insertProduct(
                        ProductBuilder(i).count(1000 - i).price(1000))) {
                    return false;
                }
            }
            return true;
        }));
        MyApp root;
        QTRY_COMPARE(root.notifierStoreProducts().productList().size(), 500);
        const QList<double> held = counts(root.notifierStoreProducts().productList());
        // Counts fall as ids rise (id 1 has 999, id 520 has 480), so a list left in id order fails
        // here.
        QVERIFY(std::is_sorted(held.cbegin(), held.cend()));
    }

    void emptyDatabaseStillShowsTheRoutes() {
        QMainWindow window;
        MyApp* root = showRootView(&window);
        QCOMPARE(window.centralWidget(), root);
        QVERIFY(root->findChild<Navigator*>());
        QCoreApplication::sendPostedEvents();  // queued deliveries done
        // A QTRY check would pass at once on a holder not yet filled, hence the flush before this
        // plain one.
        QVERIFY(root->notifierStoreProducts().productList().isEmpty());
        QVERIFY(root->invoiceState().invoices().isEmpty());
    }

    // The background work of the start (the whole-period book) waits for the window's first
    // paint, and is started once: not by later paints.
    void windowPaintedOnceAfterTheFirstPaint() {
        QMainWindow window;
        window.resize(400, 300);
        MyApp* root = showRootView(&window);
        // Attached before any event is delivered, so a signal sent too early would be counted.
        QSignalSpy painted(root, &MyApp::windowPainted);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(painted.count(), 0);  // hidden: nothing painted yet
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(painted.count(), 1);
        // repaint() paints immediately while update() only schedules a paint, which the wait below
        // lets happen.
        window.repaint();
        window.update();
        QTest::qWait(50);
        QCOMPARE(painted.count(), 1);
    }

    // The shell reads the holders from the view tree: every one is there once the view is up.
    void holdersAreChildrenOfTheRootView() {
        MyApp root;
        QCoreApplication::sendPostedEvents();  // queued deliveries done
        QVERIFY(root.findChild<InvoiceState*>());
        QVERIFY(root.findChild<NotifierStoreProducts*>());
        QVERIFY(root.findChild<ConnectingState*>());
        QVERIFY(root.findChild<StatisticsProvider*>());
        QVERIFY(root.findChild<ThemeProvider*>());
        // Comparing addresses shows that the accessor and the tree search give the same object,
        // not two holders.
        QCOMPARE(&root.invoiceState(), root.findChild<InvoiceState*>());
        QCOMPARE(MyApp::current(), &root);
    }

    // The start gate's refresh reaches the statistics holder of its own window, once.
    void startGateRefreshesTheWindowsStatistics() {
        MyApp root;
        auto* nav = new Navigator;
        nav->addRoute(QStringLiteral("/home"), [] { return new CheckConnections; });
        // Names without an added route get a plain label, so the gate can move on without building
        // a real page.
        nav->setRouteGenerator([](const QString& name) { return new QLabel(name); });
        root.setContent(nav);
        nav->pushNamed(QStringLiteral("/home"));
        QTRY_COMPARE(nav->currentRouteName(), QStringLiteral("onbording"));
        QCOMPARE(root.statisticsProvider().refreshCount(), 1);
    }

    void linkStatusAndActivityReachTheConnectionState() {
        MyApp root;
        SafeBackgroundService& bus = constants::newService();
        bus.emitLocal(QStringLiteral("updateSituation"), {{"text", ConnectingState::onlineText()}});
        QTRY_COMPARE(root.connectingState().textMain(), ConnectingState::onlineText());
        // Without a text the status stays.
        bus.emitLocal(QStringLiteral("updateSituation"), {{"other", 1}});
        QCoreApplication::sendPostedEvents();  // queued deliveries done
        QCOMPARE(root.connectingState().textMain(), ConnectingState::onlineText());

        // Still zero after two status events, so those do not count as activity.
        QCOMPARE(root.connectingState().lastActivity(), 0);
        bus.emitLocal(QStringLiteral("socket_activity"), {});
        QTRY_VERIFY(root.connectingState().lastActivity() > 0);
    }

    void startPublishesTheDeviceAndStartsTheUploader() {
        // Cleared first, so the id compared below must have been set while the root was
        // constructed; that check does not wait.
        constants::setDeviceId(QString());
        MyApp root;
        QCOMPARE(constants::deviceId(), globalDeviceId());
        QTRY_VERIFY(SyncService::instance().isInitialized());
    }
};

// The .moc include below has to stay, because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(RootViewTest)
#include "root_view_test.moc"
