#include "bus/bus_events.h"
#include "bus/safe_background_service.h"
#include "components/sale_follower.h"

#include <QTimer>
#include <QWidget>
#include <QtTest>

namespace {

// Waits until a timer started now at twice the burst has fired. Timers fire in the order they
// fall due, so a burst the follower started before this call has ended by then, however slowly
// the machine runs.
void waitPastBurst() {
    bool fired = false;
    QTimer::singleShot(2 * SaleFollower::kBurstMs, [&fired] { fired = true; });
    QTRY_VERIFY_WITH_TIMEOUT(fired, 20 * SaleFollower::kBurstMs);
}

}  // namespace

// A page's figures follow the store's sales: one refresh per burst of sale events while the
// page is shown, none while it is hidden, and one when it is shown again.
class SaleFollowerTest : public QObject {
    Q_OBJECT

private slots:
    void refreshesOncePerBurstAndWhenShownAgain_data() {
        QTest::addColumn<QString>("event");
        QTest::newRow("a sale of this device") << busevent::approvedAddMainProductSales;
        QTest::newRow("an edited sale") << busevent::editMainProductSalesApprove;
        QTest::newRow("a deleted sale") << busevent::approvedDeleteMainStoreInvoice;
        QTest::newRow("another device's broadcast") << busevent::socketActivity;
    }
    void refreshesOncePerBurstAndWhenShownAgain() {
        QFETCH(QString, event);
        SafeBackgroundService bus;
        QWidget page;
        int refreshes = 0;
        auto* follower = new SaleFollower(
            &page, [&refreshes] { ++refreshes; }, &bus);
        page.show();

        for (int i = 0; i < 3; ++i) {
            bus.emitLocal(event);
        }
        QCOMPARE(refreshes, 0);  // after the burst, never inside the raising branch
        QTRY_COMPARE(refreshes, 1);
        waitPastBurst();
        QCOMPARE(refreshes, 1);

        page.hide();
        bus.emitLocal(event);
        QTRY_VERIFY(follower->isStale());  // the burst has ended, hidden
        QCOMPARE(refreshes, 1);
        page.show();
        QCOMPARE(refreshes, 2);
        page.hide();
        page.show();
        QCOMPARE(refreshes, 2);  // nothing new since
    }

    // A sale shows after one read: the first change is read as soon as its branch returned, not
    // after a window; changes within the window after that read are read once at its end.
    void firstChangeIsReadAtOnceLaterOnesOncePerWindow() {
        SafeBackgroundService bus;
        QWidget page;
        int refreshes = 0;
        new SaleFollower(
            &page, [&refreshes] { ++refreshes; }, &bus);
        page.show();

        bus.emitLocal(busevent::socketActivity);
        QCOMPARE(refreshes, 0);  // never inside the raising branch
        int refreshesAtHalfWindow = -1;
        QTimer::singleShot(SaleFollower::kBurstMs / 2, [&] { refreshesAtHalfWindow = refreshes; });
        QTRY_VERIFY_WITH_TIMEOUT(refreshesAtHalfWindow >= 0, 20 * SaleFollower::kBurstMs);
        QCOMPARE(refreshesAtHalfWindow, 1);

        // Two more changes soon after: one more read for both.
        bus.emitLocal(busevent::socketActivity);
        bus.emitLocal(busevent::approvedAddMainProductSales);
        QTRY_COMPARE(refreshes, 2);
        waitPastBurst();
        QCOMPARE(refreshes, 2);
    }

    void otherEventsLeaveThePageAlone() {
        SafeBackgroundService bus;
        QWidget page;
        int refreshes = 0;
        new SaleFollower(
            &page, [&refreshes] { ++refreshes; }, &bus);
        page.show();
        bus.emitLocal(busevent::approvedUpdateStoreProduct);
        waitPastBurst();
        QCOMPARE(refreshes, 0);
    }
};

QTEST_MAIN(SaleFollowerTest)
#include "sale_follower_test.moc"
