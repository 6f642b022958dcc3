/*
 * Runs catalogue bulk actions against a server double and a second device, then compares prices in
 * both databases and in the double. Each test starts TwoDevices with seeded products, gives the
 * double the same products, and drives a page built on this device's database. A stored
 * broadcast's id is the thread through the steps: the test takes it from the double, waits until a
 * device has applied it, and then reads that device's rows. Where a request should be refused, the
 * number of stored broadcasts must stay as it was.
 */
#include "components/custom_modal_bottom_sheet.h"
#include "db/db.h"
#include "screens/store_products/add_new_store_factor.h"
#include "screens/store_products/all_store_products.h"
#include "screens/store_products/bulk_price_sheet.h"
#include "screens/store_products/product_list_model.h"
#include "support/bulk_price_opener.h"
#include "support/purchase_two_devices.h"
#include "support/recording_access_gate.h"
#include "support/recording_messages.h"
#include "support/two_devices.h"
#include "db/product_store.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// Both bulk actions end to end: this device's catalogue page sends them to the server double,
// which works out the new prices; both devices' files end with the same rows. A bulk delete from
// elsewhere, meanwhile, leaves this page's selection (less the deleted ids) and its mode.
namespace {

// The page lists the highest id first, so row 0 is product 6 and row 2 is product 4.
const QList<std::pair<qint64, qint64>> kProducts = {{1, 1005}, {2, 2000}, {3, 15},
                                                    {4, 999},  {5, 5000}, {6, 7000}};

// Flattens rows to text such as "1=1106 4=1099", so one comparison covers ids, prices and the
// number of rows. The order is the query's own, hence the ORDER BY id in the callers.
QString pricesOf(const QList<QVariantMap>& rows) {
    QStringList parts;
    for (const auto& row : rows) {
        parts << row.value("id").toString() + QLatin1Char('=') + row.value("price").toString();
    }
    return parts.join(QLatin1Char(' '));
}

}  // namespace

class BulkTwoDevicesTest : public QObject {
    Q_OBJECT
private slots:
    void bulkActionsReachBothDevices() {
        TwoDevices devices;
        // The callback fills DB::instance() and returns false on the first failed insert, so that
        // a half-filled store does not pass for a good start.
        QVERIFY2(devices.start([] {
            for (const auto& [id, price] : kProducts) {
                if (!ProductStore(DB::instance())
                         .insertProduct(StoreProducts(id, QStringLiteral("کالا %1").arg(id), 20,
                                                      QString(), QString(), price, 0, 0, 0, 0, 0, 0,
                                                      QString(), QString(), 0, QString()))) {
                    return false;
                }
            }
            return true;
        }),
                 qPrintable(devices.error()));
        QVariantList rows;
        for (const auto& [id, price] : kProducts) {
            rows << QVariantMap{{"id", id}, {"price", price}, {"count", 20}};
        }
        // The double computes raises from its own product list, so these prices have to equal the
        // seeded ones or the databases could not end up as expected.
        devices.server().rememberProducts(TwoDevices::kStore, rows);

        RecordingMessages messages;
        const auto errors = [&messages] { return messages.texts(QStringLiteral("error")); };
        const auto successes = [&messages] { return messages.texts(QStringLiteral("success")); };
        // openSheet stays unset: the card taps in this test fall within selection mode, where they
        // toggle a card and open no editor.
        AllStoreProductsPorts ports;
        RecordingAccessGate gate;
        gate.answer = [](AccessFlag) { return FlagAnswer::Granted; };
        ports.isOnline = [](QWidget*) { return true; };
        ports.confirmDelete = [](QWidget*, int, std::function<void(bool)> done) { done(true); };
        AllStoreProducts page(DB::instance(), ports);
        QCOMPARE(page.model().rowCount(), 6);

        // Another device deletes 6 and 5 while this page has 6 and 4 selected.
        page.longPressCard(0);  // 6
        page.tapCard(2);        // 4
        // The foreign deviceId marks the delete as another device's. Of its two ids, 6 is selected
        // here and 5 is not, so the list drops from six rows to four while the selection drops by
        // one.
        const qint64 elsewhere = devices.server().injectBroadcast(
            TwoDevices::kStore, {{"type", "deleteMultipleStoreProducts"},
                                 {"productIds", QVariantList{6, 5}},
                                 {"deviceId", "WIN_Elsewhere_x"}});
        QVERIFY(devices.waitAppliedHere(elsewhere));
        QTRY_COMPARE(page.model().rowCount(), 4);
        QVERIFY(page.bulk().selectionMode());
        QCOMPARE(page.bulk().selected(), QList<qint64>{4});
        // The rows went away, but this page had asked for nothing, so it must not claim a success.
        QVERIFY(successes().isEmpty());

        // This page raises 4 and 1 by 10 %: 999 → 1098.9 → 1099, 1005 → 1105.5 → 1106.
        page.tapCard(page.model().rowOf(1));
        page.submitPrice(QStringLiteral("percentage"), QStringLiteral("10"));
        QTRY_COMPARE(successes().size(), 1);
        QVERIFY(!page.bulk().selectionMode());
        // Taken once the success is shown, when the raise is the newest stored broadcast; it is
        // compared with the delete's id further down.
        const qint64 raised = devices.server().storedBroadcasts(TwoDevices::kStore).last().id;

        // 10^20 % is refused here before anything goes out: no broadcast, no price changes on
        // either device (the last check below reads both files).
        const auto storedBefore = devices.server().storedBroadcasts(TwoDevices::kStore).size();
        page.longPressCard(page.model().rowOf(4));
        page.submitPrice(QStringLiteral("percentage"), QStringLiteral("100000000000000000000"));
        QCOMPARE(errors().size(), 1);
        // Something that should not happen cannot be polled for, so a fixed wait gives a wrongly
        // sent message time to reach the double.
        QTest::qWait(200);
        QCOMPARE(devices.server().storedBroadcasts(TwoDevices::kStore).size(), storedBefore);
        QVERIFY(!page.bulk().isBusy());
        page.pressCancelSelection();

        // The refusal control: the next delete comes back with "e" and changes nothing.
        devices.server().setBulkRefused(QStringLiteral("deleteMultipleStoreProducts"), true);
        page.longPressCard(page.model().rowOf(3));
        page.pressDelete();
        QTRY_COMPARE(errors().size(), 2);
        QVERIFY(errors().last().startsWith(QStringLiteral("خطا در حذف محصولات: ")));
        // The refused delete keeps 3 selected and the mode on, so the tap on 2 below extends the
        // selection to both.
        QCOMPARE(page.bulk().selected(), QList<qint64>{3});
        devices.server().setBulkRefused(QStringLiteral("deleteMultipleStoreProducts"), false);

        // Then it deletes 3 and 2.
        page.tapCard(page.model().rowOf(2));
        page.pressDelete();
        QTRY_COMPARE(successes().size(), 2);
        const qint64 deleted = devices.server().storedBroadcasts(TwoDevices::kStore).last().id;
        QVERIFY(deleted > raised);
        // This page's success says nothing about the other device, so its rows are read after it
        // has applied the delete.
        QVERIFY2(devices.waitAppliedOnOther(deleted), qPrintable(devices.otherOutput()));

        const QString query = QStringLiteral("SELECT id, price FROM StoreProducts ORDER BY id");
        bool ok = false;
        const QString there = pricesOf(devices.otherRows(query, {}, &ok));
        // Tells a failed read on the other device from one that found no rows; both would give an
        // empty text.
        QVERIFY(ok);
        const QString here = pricesOf(DB::instance().selectRows(query));
        QCOMPARE(here, QStringLiteral("1=1106 4=1099"));
        QCOMPARE(there, here);
        // The open page has followed the changes as well, still with the highest id first.
        QCOMPARE(page.model().ids(), (QList<qint64>{4, 1}));
        QCOMPARE(page.model().product(0).price, 1099);
        QCOMPARE(devices.server().productPrice(TwoDevices::kStore, 1), std::optional<double>(1106));
        // A deleted product has no price at the double: the result is an empty optional, not 0.
        QVERIFY(!devices.server().productPrice(TwoDevices::kStore, 3));
    }

    // 10^20 typed key by key into the sheet's percent: every key after "1000" is refused, and the
    // "1000" left in the field is no figure anybody meant, so the submit is refused too; nothing
    // goes out and neither device's prices move. A Backspace is an edit the person makes: "100"
    // is then taken.
    void typedPastTheBoundPercentIsNotApplied() {
        TwoDevices devices;
        QVERIFY2(devices.start([] {
            return ProductStore(DB::instance())
                .insertProduct(StoreProducts(1, QStringLiteral("کالا ۱"), 20, QString(), QString(),
                                             1005, 0, 0, 0, 0, 0, 0, QString(), QString(), 0,
                                             QString()));
        }),
                 qPrintable(devices.error()));
        devices.server().rememberProducts(TwoDevices::kStore,
                                          {QVariantMap{{"id", 1}, {"price", 1005}, {"count", 20}}});
        RecordingMessages messages;
        AllStoreProductsPorts ports;
        RecordingAccessGate gate;
        gate.answer = [](AccessFlag) { return FlagAnswer::Granted; };
        ports.isOnline = [](QWidget*) { return true; };
        QWidget window;
        window.resize(900, 700);
        auto* page = new AllStoreProducts(DB::instance(), ports, &window);
        window.show();
        BulkPriceSheet* sheet = nullptr;
        openBulkPriceSheet(*page, window, sheet);
        // The opener's failed checks return just from the opener, so the test has to end here
        // before a null sheet is used.
        if (QTest::currentTestFailed())
            return;

        const auto storedBefore = devices.server().storedBroadcasts(TwoDevices::kStore).size();
        // The field grows through 1, 10, 100 and 1000; one more zero would make 10000, above the
        // bound of 1,000, so the remaining 17 zeros are refused.
        QTest::keyClicks(sheet->amountField(), QStringLiteral("100000000000000000000"));
        QCOMPARE(sheet->amountField()->text(), QStringLiteral("1000"));
        // The button and the Return key are both tried, since neither way of submitting may let
        // the leftover 1000 through.
        sheet->submitButton()->click();
        QTest::keyClick(sheet->amountField(), Qt::Key_Return);
        QTest::qWait(300);
        // The sheet stays open after the refusal, so the figure can be corrected in place.
        QCOMPARE(CustomModalBottomSheet::openSheets(&window).size(), 1);
        QVERIFY(messages.texts(QStringLiteral("error"))
                    .contains(QStringLiteral(
                        "مقدار نمی‌تواند بیشتر از ۱,۰۰۰ باشد")));
        QVERIFY(messages.texts(QStringLiteral("success")).isEmpty());
        QCOMPARE(devices.server().storedBroadcasts(TwoDevices::kStore).size(), storedBefore);
        QVERIFY(!page->bulk().isBusy());
        // The price is checked in three places: the double, the other device's database and this
        // one's.
        QCOMPARE(devices.server().productPrice(TwoDevices::kStore, 1), std::optional<double>(1005));
        const QString query = QStringLiteral("SELECT id, price FROM StoreProducts ORDER BY id");
        bool ok = false;
        QCOMPARE(pricesOf(devices.otherRows(query, {}, &ok)), QStringLiteral("1=1005"));
        QVERIFY(ok);
        QCOMPARE(pricesOf(DB::instance().selectRows(query)), QStringLiteral("1=1005"));

        QTest::keyClick(sheet->amountField(), Qt::Key_Backspace);
        QCOMPARE(sheet->amountField()->text(), QStringLiteral("100"));
        // 100 % on top of 1005 doubles it to 2010.
        sheet->submitButton()->click();
        QTRY_COMPARE(messages.texts(QStringLiteral("success")).size(), 1);
        const qint64 raised = devices.server().storedBroadcasts(TwoDevices::kStore).last().id;
        QVERIFY2(devices.waitAppliedOnOther(raised), qPrintable(devices.otherOutput()));
        QCOMPARE(pricesOf(devices.otherRows(query, {}, &ok)), QStringLiteral("1=2010"));
        // Polled because the wait above covers the other device alone; this one may apply the
        // broadcast a little later.
        QTRY_COMPARE(pricesOf(DB::instance().selectRows(query)), QStringLiteral("1=2010"));
    }

    // A purchase sells product 1 at 1,200 from now on (it was 1,000); a bulk raise of 25 % then
    // starts from 1,200 on both devices and the double: 1,500, not 1,000 × 1.25 = 1,250.
    void bulkStartsFromAPurchasesSalePrice() {
        TwoDevices devices;
        QVERIFY2(purchasestore::start(devices), qPrintable(devices.error()));
        devices.server().rememberProducts(
            TwoDevices::kStore,
            {QVariantMap{{"id", 1}, {"price", 1000}, {"productionPrice", 800}, {"count", 2}}});
        RecordingMessages messages;
        // Raised by the entry's close callback. The test waits for it before looking up the
        // purchase's broadcast, because submitFactor() can return before the purchase is through.
        int entryClosed = 0;
        AddNewStoreFactor entry(
            DB::instance(), QStringLiteral("علی"), 5,
            purchasestore::ports([&](QWidget*, const QVariant&) { ++entryClosed; }));
        purchasestore::fillThreeBought(entry);
        entry.submitFactor();
        QTRY_COMPARE_WITH_TIMEOUT(entryClosed, 1, 15000);
        const QString query = QStringLiteral("SELECT id, price FROM StoreProducts ORDER BY id");
        const qint64 bought = devices.server().storedBroadcasts(TwoDevices::kStore).last().id;
        // Both devices must have the purchase before the raise goes out, otherwise the raise could
        // meet the old price of 1,000 on one of them.
        QVERIFY(devices.waitAppliedHere(bought));
        QVERIFY2(devices.waitAppliedOnOther(bought), qPrintable(devices.otherOutput()));
        bool ok = false;
        QCOMPARE(pricesOf(DB::instance().selectRows(query)), QStringLiteral("1=1200"));
        QCOMPARE(pricesOf(devices.otherRows(query, {}, &ok)), QStringLiteral("1=1200"));
        QVERIFY(ok);

        AllStoreProductsPorts ports;
        RecordingAccessGate gate;
        gate.answer = [](AccessFlag) { return FlagAnswer::Granted; };
        ports.isOnline = [](QWidget*) { return true; };
        AllStoreProducts page(DB::instance(), ports);
        // The same recorder was already listening during the purchase, so the raise is counted
        // from here and not from zero.
        const qsizetype successes = messages.texts(QStringLiteral("success")).size();
        page.longPressCard(page.model().rowOf(1));
        page.submitPrice(QStringLiteral("percentage"), QStringLiteral("25"));
        QTRY_COMPARE(messages.texts(QStringLiteral("success")).size(), successes + 1);
        const qint64 raised = devices.server().storedBroadcasts(TwoDevices::kStore).last().id;
        QVERIFY(devices.waitAppliedHere(raised));
        QVERIFY2(devices.waitAppliedOnOther(raised), qPrintable(devices.otherOutput()));
        QCOMPARE(pricesOf(DB::instance().selectRows(query)), QStringLiteral("1=1500"));
        QCOMPARE(pricesOf(devices.otherRows(query, {}, &ok)), QStringLiteral("1=1500"));
        // The double agrees with both databases, so its own price had moved to 1,200 with the
        // purchase too.
        QCOMPARE(devices.server().productPrice(TwoDevices::kStore, 1), std::optional<double>(1500));
    }
};

// Widgets need the application object this main() creates; the moc include below serves the
// Q_OBJECT class defined in this .cpp file.
QTEST_MAIN(BulkTwoDevicesTest)
#include "bulk_two_devices_test.moc"
