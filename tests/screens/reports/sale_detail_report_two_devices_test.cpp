// The sales report through the real link: a sale made on the store's other device shows after a
// reload, and the broadcast of its deletion removes the row at once, lowering the count once.
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include "db/db.h"
#include "platform/clock.h"
#include "platform/documents_folder.h"
#include "screens/reports/sale_detail_report.h"
#include "support/other_device_sale.h"
#include "support/test_env.h"
#include "support/two_devices.h"

namespace {

// One line of 2 × 15000 = 30000 with no discount, sold as product 1, the product both tests stock
// on the server. The id goes into the first two arguments, and the tests later look for that same
// number in the page's rows.
QVariantMap saleFromOther(qint64 id) {
    return otherDeviceSale(
        id, id,
        QStringLiteral(R"([{"productId":1,"name":"قهوه","basePrice":15000,"productionPrice":9000,)"
                       R"("count":2,"off":0}])"));
}

}  // namespace

class SaleDetailReportTwoDevicesTest : public QObject {
    Q_OBJECT
private slots:
    void saleAndDeletionFromTheOtherDevice() {
        // The page reads its chart settings file from the documents folder when it starts, so the
        // folder is redirected before the page is built.
        DocumentsFolder::setOverride(testenv::freshDir(QStringLiteral("report_two_devices_docs")));
        TwoDevices devices;
        QVERIFY2(devices.start(), qPrintable(devices.error()));
        TestServer& server = devices.server();
        server.setStoreStock(TwoDevices::kStore, {{1, 100.0}});

        // The clock is declared before the window so that it is destroyed after it; the page built
        // over that window holds the clock's address. The date also fixes the range the page opens
        // on, the 31 days ending 2025-03-07.
        FakeClock clock(QDateTime(QDate(2025, 3, 7), QTime(12, 0)));
        QWidget window;
        window.resize(1200, 850);
        auto* page = new SaleDetailReport(DB::instance(), &window, &clock);
        page->resize(window.size());
        window.show();
        QTRY_VERIFY(!page->isLoading());
        // The counts below are compared with this baseline, so the test doesn't depend on the
        // store starting empty.
        const int before = page->totals().invoiceCount;

        // The returned number identifies this broadcast, and both waits take it to tell when each
        // device has applied the sale.
        const qint64 sold = server.injectBroadcast(TwoDevices::kStore, saleFromOther(901));
        QVERIFY(devices.waitAppliedHere(sold));
        QVERIFY2(devices.waitAppliedOnOther(sold), qPrintable(devices.otherOutput()));
        // The page is already loading when firstData returns, so the wait that follows can't pass
        // on the state left by the earlier load.
        page->firstData();
        QTRY_VERIFY(!page->isLoading());
        QCOMPARE(page->totals().invoiceCount, before + 1);
        QCOMPARE(page->visibleRows().first().invoice.id, 901);
        QCOMPARE(page->deviceOptions().contains(QStringLiteral("D2")), true);

        // No firstData follows this broadcast: the row has to leave through the page's own
        // handling of the deletion.
        const qint64 deleted =
            server.injectBroadcast(TwoDevices::kStore, {{"message", "deleteMainStoreInvoice"},
                                                        {"invoiceId", 901},
                                                        {"productCount", QVariantList{}}});
        QVERIFY(devices.waitAppliedHere(deleted));
        // Applied here means the database has the change; the page may follow a moment later, so
        // its count is polled.
        QTRY_COMPARE(page->totals().invoiceCount, before);
        // The list may be empty now, and first() must not be called on an empty list, hence the
        // order of the two conditions.
        QVERIFY(page->visibleRows().isEmpty() || page->visibleRows().first().invoice.id != 901);
        // The recomputed pass agrees: the count fell once.
        QTRY_VERIFY(!page->isLoading());
        QCOMPARE(page->totals().invoiceCount, before);
        DocumentsFolder::setOverride({});
    }

    // The page open since before follows the other device's sales with no reload or date
    // range: a new sale joins the list and the totals, and its edit changes them.
    void otherDevicesSalesShowWithoutAReload() {
        DocumentsFolder::setOverride(testenv::freshDir(QStringLiteral("report_follow_docs")));
        TwoDevices devices;
        QVERIFY2(devices.start(), qPrintable(devices.error()));
        TestServer& server = devices.server();
        server.setStoreStock(TwoDevices::kStore, {{1, 100.0}});

        FakeClock clock(QDateTime(QDate(2025, 3, 7), QTime(12, 0)));
        QWidget window;
        window.resize(1200, 850);
        auto* page = new SaleDetailReport(DB::instance(), &window, &clock);
        page->resize(window.size());
        window.show();
        QTRY_VERIFY(!page->isLoading());
        const int before = page->totals().invoiceCount;

        const qint64 sold = server.injectBroadcast(TwoDevices::kStore, saleFromOther(902));
        QVERIFY(devices.waitAppliedHere(sold));
        // firstData is not called in this test, so only the page's own reaction to the broadcast
        // can raise the count.
        QTRY_COMPARE(page->totals().invoiceCount, before + 1);
        // The rows are awaited separately from the totals, because the next line calls first(),
        // which needs a row to be there.
        QTRY_VERIFY(!page->visibleRows().isEmpty());
        QCOMPARE(page->visibleRows().first().invoice.id, 902);
        const double soldTotal = page->visibleRows().first().invoice.finalPrice;

        // The edit is the same sale with two entries replaced, since insert overwrites an existing
        // key. Keeping id 902 makes it change the stored invoice.
        QVariantMap edit = saleFromOther(902);
        edit.insert("message", "editMainOrder");
        const QString lines = QStringLiteral(
            R"([{"productId":1,"name":"قهوه","basePrice":15000,"productionPrice":9000,"count":3,"off":0}])");
        // The order lines travel as a list of values inside the message, so the JSON text is
        // parsed first.
        edit.insert("allOrders", QJsonDocument::fromJson(lines.toUtf8()).array().toVariantList());
        const qint64 edited = server.injectBroadcast(TwoDevices::kStore, edit);
        QVERIFY(devices.waitAppliedHere(edited));
        // The quantity goes from 2 to 3, so the lines rise from 30000 to 45000. Only the increase
        // is checked, and the count below must stay as it was after the sale.
        QTRY_VERIFY(page->visibleRows().first().invoice.finalPrice > soldTotal);
        QCOMPARE(page->totals().invoiceCount, before + 1);
        DocumentsFolder::setOverride({});
    }
};

QTEST_MAIN(SaleDetailReportTwoDevicesTest)
#include "sale_detail_report_two_devices_test.moc"
