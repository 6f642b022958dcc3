/*
 * Drives one long slot in which the parts build on each other: 501 is paid, 502 deleted, 503 and
 * 504 paid from different sides, a new sale edited, then 31 offline sales uploaded. After a sheet
 * action the slot waits for the callback to raise closed; the id of the server's newest broadcast
 * then tells how far the other device must have read before the two databases are compared. The
 * expected values of closed and of the stock accumulate, so a part cannot be moved or dropped
 * alone.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include "components/custom_modal_bottom_sheet.h"
#include "constants.h"
#include "db/db.h"
#include "providers/connecting_state.h"
#include "screens/invoice/detail/edit_store_invoice.h"
#include "screens/invoice/detail/not_invoices_list.h"
#include "screens/invoice/detail/store_invoice_detail.h"
#include "services/sync_service.h"
#include "support/broadcast_fixture.h"
#include "support/fast_sync.h"
#include "support/other_device_sale.h"
#include "support/recording_messages.h"
#include "support/two_devices.h"
#include "db/sale_invoice_store.h"
#include "db/settings_store.h"

// One sale's detail and the offline queue end to end: this device (the test process) shows the
// sheets and sends through the real link; the store's other device is the real program with its
// own database, whose sales reach the double as its broadcasts. Both files must end alike.

namespace {

constexpr qint64 kLocalBase = 17'340'000'000'000'000;
const QString kLines = QStringLiteral(
    R"([{"productId":1,"name":"قهوه","basePrice":15000,"productionPrice":9000,"count":2,"off":0}])");

// A sale made on the other device, as the double broadcasts it.
QVariantMap saleFromOther(qint64 id, bool credit) {
    // A credit sale carries 10,000 out of 2 × 15,000 = 30,000; a cash sale carries 0. The second
    // number moves with the id, 501 giving 101, so the sales differ in it too.
    return otherDeviceSale(id, id - 400, kLines, QStringLiteral("09120000077"), credit,
                           credit ? 10000 : 0);
}

}  // namespace

class InvoiceDetailTwoDevicesTest : public QObject {
    Q_OBJECT
    ConnectingState _connection;
    // The screens' message cards are caught here, not shown.
    RecordingMessages _messages;
    QWidget _window;

    InvoiceScreenServices services() {
        InvoiceScreenServices s;
        s.connection = &_connection;
        return s;
    }
    // At least one sheet must be open, since last() needs a non-empty list. The test calls this
    // right after an action that opens a sheet, so the answer goes to that one and not to the
    // detail below.
    CustomModalBottomSheet* topSheet() {
        return CustomModalBottomSheet::openSheets(&_window).last();
    }
    // Opens the sale as this device has it stored and returns once its loading ends or the wait
    // runs out; a sale not stored gives null. The callback writes through result and closed after
    // this returns, so both must outlive the sheet.
    StoreInvoiceDetail* openDetail(qint64 id, std::optional<QVariantMap>* result, int* closed) {
        const auto stored = SaleInvoiceStore(DB::instance()).getStoreMainInvoiceById(id);
        if (!stored) {
            return nullptr;
        }
        CustomModalBottomSheet* sheet = openStoreInvoiceDetail(
            DB::instance(), &_window, InvoiceDetailInput::fromInvoice(*stored), 0.95,
            [result, closed](std::optional<QVariantMap> r) {
                *result = r;
                // A count, not a flag: it also shows a sheet that closed too early or twice.
                ++*closed;
            },
            services());
        auto* detail = qobject_cast<StoreInvoiceDetail*>(sheet->view());
        (void)QTest::qWaitFor([detail] { return !detail->isLoading(); });
        return detail;
    }

private slots:
    void initTestCase() {
        _window.resize(1280, 860);
        _window.show();
        _connection.setTextMain(ConnectingState::onlineText());
    }

    void saleDetailAndQueueOnBothDevices() {
        TwoDevices devices;
        QVERIFY2(devices.start([] {
            return DB::instance().exec(QStringLiteral("UPDATE Users SET deviceCode = 'D1'")) &&
                   SettingsStore(DB::instance()).updateUpdateInvoice(true) ==
                       WriteResult::Written &&
                   bfix::seedProduct(1, 100, 15000, 9000, QStringLiteral("قهوه"));
        }),
                 qPrintable(devices.error()));
        TestServer& server = devices.server();
        // The server's stock starts at the same 100 as the seeded product, so the 98 and 97
        // checked later fit on both sides.
        server.setStoreStock(TwoDevices::kStore, {{1, 100.0}});

        // Sales made on the other device: 501 and 503 on credit, 502 for cash.
        qint64 last = 0;
        // last ends as the id of 503's broadcast. Broadcasts are applied in order, so waiting for
        // that one covers all three.
        for (const auto& [id, credit] : {std::pair{501, true}, {502, false}, {503, true}}) {
            last = server.injectBroadcast(TwoDevices::kStore, saleFromOther(id, credit));
        }
        QVERIFY(devices.waitAppliedHere(last));
        QVERIFY2(devices.waitAppliedOnOther(last), qPrintable(devices.otherOutput()));
        QCOMPARE(bfix::value("SELECT COUNT(*) FROM StoreMainInvoices WHERE id IN (501,502,503)"),
                 QStringLiteral("3"));

        // This device records 501's payment.
        std::optional<QVariantMap> result;
        int closed = 0;
        StoreInvoiceDetail* detail = openDetail(501, &result, &closed);
        QVERIFY(detail);
        // payDebt() opens a question sheet on top, and closeWith() gives the user's answer. The
        // one form pair ends up as the object {"رسید":"88"} in the row.
        detail->payDebt();
        topSheet()->closeWith(
            QVariantMap{{"approve", true}, {"form", QVariantList{QStringList{"رسید", "88"}}}});
        QTRY_COMPARE(closed, 1);
        QCOMPARE(result->value("type"), QVariant("pay"));
        const qint64 paid = server.storedBroadcasts(TwoDevices::kStore).last().id;
        QVERIFY2(devices.waitAppliedOnOther(paid), qPrintable(devices.otherOutput()));
        // Joining the columns lets one comparison cover both: the debt flag falls to 0 and the
        // form is stored.
        const QString payRow = QStringLiteral(
            "SELECT hasDebt || ' ' || paymentItems FROM StoreMainInvoices WHERE id = 501");
        QCOMPARE(bfix::value(payRow), QStringLiteral("0 {\"رسید\":\"88\"}"));
        QCOMPARE(devices.otherValue(payRow), bfix::value(payRow));

        // ... and deletes 502.
        detail = openDetail(502, &result, &closed);
        detail->deleteInvoice();
        topSheet()->closeWith(QVariantMap{{"delete", true}});
        QTRY_COMPARE(closed, 2);
        QCOMPARE(*result, invoicedetail::deleteResult(502));
        const qint64 deleted = server.storedBroadcasts(TwoDevices::kStore).last().id;
        QVERIFY2(devices.waitAppliedOnOther(deleted), qPrintable(devices.otherOutput()));
        // COUNT gives a definite 0 for a deleted sale, where selecting its columns would give no
        // row to compare.
        const QString gone =
            QStringLiteral("SELECT COUNT(*) FROM StoreMainInvoices WHERE id = 502");
        QCOMPARE(bfix::value(gone), QStringLiteral("0"));
        QCOMPARE(devices.otherValue(gone), QStringLiteral("0"));

        // An open sheet whose own payment waits stays open when the other device pays 503.
        server.injectBroadcast(TwoDevices::kStore, saleFromOther(504, true));
        const qint64 sale504 = server.storedBroadcasts(TwoDevices::kStore).last().id;
        QVERIFY(devices.waitAppliedHere(sale504));
        detail = openDetail(504, &result, &closed);
        // The store has not taken this payment in yet, so the other device's is numbered first:
        // a device applies the store's frames in the store's order, and a payment numbered before
        // the other's would be applied (and close the sheet) before it.
        server.setLeftUnread(QStringLiteral("payMainStoreInvoice"), true);
        detail->payDebt();
        topSheet()->closeWith(QVariantMap{{"approve", true}, {"form", QVariantList{}}});
        // The payment has now reached the server and is held there, so it is surely outstanding
        // when 503 is paid.
        QTRY_COMPARE(server.unreadCount(), 1);
        const qint64 otherPays = server.injectBroadcast(
            TwoDevices::kStore, {{"message", "payMainStoreInvoice"},
                                 {"invoiceId", 503},
                                 {"paymentItems", QVariantMap{{"کارت", "6037"}}},
                                 {"deviceId", TwoDevices::kOtherDevice}});
        QVERIFY(devices.waitAppliedHere(otherPays));
        // Handles what is still queued, so a close set off by 503's payment would show in the
        // count, which must stay at 2.
        QCoreApplication::processEvents();
        QCOMPARE(closed, 2);
        QVERIFY(detail->isPaying());
        // Holding is switched off before the held payment is taken in; the sheet then closes for
        // 504, its own sale.
        server.setLeftUnread(QStringLiteral("payMainStoreInvoice"), false);
        server.takeInUnread();
        QTRY_COMPARE(closed, 3);
        QCOMPARE(result->value("invoiceId"), QVariant(504));

        // A sale made here is edited here: the double answers with the customer's phone and the
        // stock it keeps; the sale's club discount stays.
        const qint64 sold = devices.send(
            {{"type", "addMainOrder"},
             {"user", "09120000077"},
             {"allOrders", QJsonDocument::fromJson(kLines.toUtf8()).array().toVariantList()},
             {"off", 0},
             {"debt", 0},
             {"hasDept", false},
             {"clubOff", 1500},
             {"payId", "e2e-sale-1"},
             {"newSeqId", 900},
             {"deviceCode", "D1"},
             {"date", "2025-03-09"},
             {"time", "12:00"}});
        QVERIFY(sold > 0 && devices.waitAppliedHere(sold));
        // The sale is found by the seqId 900 it was sent with, as its id is not known here. Text
        // that is no number converts to 0, which the next check refuses.
        const qint64 saleId =
            bfix::value("SELECT id FROM StoreMainInvoices WHERE seqId = '900'").toLongLong();
        QVERIFY(saleId > 0);
        QCOMPARE(bfix::value("SELECT count FROM StoreProducts WHERE id = 1"), QStringLiteral("98"));
        detail = openDetail(saleId, &result, &closed);
        detail->openEditGate();
        // The cast is null unless the gate has put the edit sheet on top, as any other view there
        // has a different type.
        auto* edit = qobject_cast<EditStoreInvoice*>(topSheet()->view());
        QVERIFY(edit);
        edit->plus(0);
        edit->submit();
        QTRY_COMPARE(closed, 4);
        QCOMPARE(result->value("type"), QVariant("edit"));
        QCOMPARE(result->value("clubOff").toLongLong(), 1500);
        QCOMPARE(result->value("phone"), QVariant("09120000077"));
        const qint64 edited = server.storedBroadcasts(TwoDevices::kStore).last().id;
        QVERIFY2(devices.waitAppliedOnOther(edited), qPrintable(devices.otherOutput()));
        const QString editedRow = QStringLiteral(
            "SELECT phone || ' ' || clubOff || ' ' || allOrders FROM StoreMainInvoices WHERE seqId "
            "= '900'");
        QVERIFY(bfix::value(editedRow).contains(QStringLiteral("\"count\":3")));
        QVERIFY(bfix::value(editedRow).startsWith(QStringLiteral("09120000077 1500 ")));
        QCOMPARE(devices.otherValue(editedRow), bfix::value(editedRow));
        const QString stock = QStringLiteral("SELECT count FROM StoreProducts WHERE id = 1");
        // The edit takes just the one added piece: 98 − 1 = 97, not 98 − 3.
        QCOMPARE(bfix::value(stock), QStringLiteral("97"));
        QCOMPARE(devices.otherValue(stock), bfix::value(stock));

        // 31 sales kept offline on this device: the queue shows 30, then 31, and uploads all.
        for (int n = 1; n <= 31; ++n) {
            // seqId runs from 701 to 731, and each sale has its own paymentItems text, which the
            // server later sees as payId. The rows are stored with isRegistered false, the state
            // the upload has to clear.
            StoreMainInvoice sale;
            sale.id = kLocalBase + n;
            sale.seqId = 700 + n;
            sale.date = QStringLiteral("2025-03-08");
            sale.time = QStringLiteral("11:00");
            sale.allOrders = kLines;
            sale.finalPrice = 30000;
            sale.paymentItems = QStringLiteral("offline-pay-%1").arg(n);
            sale.isRegistered = false;
            sale.deviceCode = QStringLiteral("D1");
            QVERIFY(SaleInvoiceStore(DB::instance()).insertStoreMainInvoice(sale));
        }
        // The page works with this local through a pointer, and _window would keep the page alive
        // past the slot; hence the delete at the end.
        SyncService sync(defaultSyncBackend(), fastSync());
        PreInvoicesServices pageServices;
        pageServices.screen = services();
        pageServices.sync = &sync;
        auto* page = new PreInvoices(DB::instance(), pageServices, &_window);
        page->resize(_window.size());
        page->show();
        QCOMPARE(page->invoices().size(), 30);
        auto* scroll = page->findChild<QScrollArea*>(QStringLiteral("preInvoicesScroll"));
        // The bar has no range until the page is laid out; moving it sooner would do nothing, and
        // the 31st sale would not load.
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QTRY_COMPARE(page->invoices().size(), 31);
        QVERIFY(_connection.notSaveInvoice());

        // The spy must exist before uploadAll(), or a signal sent early would be missed.
        QSignalSpy uploaded(page, &PreInvoices::uploadFinished);
        page->uploadAll();
        // The 31 uploads get up to 60 s in place of Qt Test's default 5 s.
        QTRY_VERIFY_WITH_TIMEOUT(uploaded.count() == 1, 60000);
        QTRY_VERIFY(page->findChild<QWidget*>(QStringLiteral("emptyState")));
        QVERIFY(!_connection.notSaveInvoice());
        QCOMPARE(bfix::value("SELECT COUNT(*) FROM StoreMainInvoices WHERE isRegistered = 0"),
                 QStringLiteral("0"));
        const QList<QVariantMap> sent =
            server.receivedOfType(QStringLiteral("addPreMainInvoiceToMainInvoices"));
        QSet<QString> payIds;
        for (const QVariantMap& frame : sent) {
            payIds.insert(frame.value("payId").toString());
        }
        // 31 frames with 31 different payIds: no sale was left out and none was sent twice.
        QCOMPARE(sent.size(), 31);
        QCOMPARE(payIds.size(), 31);
        const qint64 end = server.storedBroadcasts(TwoDevices::kStore).last().id;
        QVERIFY2(devices.waitAppliedOnOther(end), qPrintable(devices.otherOutput()));
        // 701 to 731 is 700 + n for the 31 sales. The other device never had the offline rows, so
        // its equal count shows that the broadcasts brought them.
        const QString registered = QStringLiteral(
            "SELECT COUNT(*) FROM StoreMainInvoices WHERE seqId BETWEEN 701 AND 731 AND "
            "deviceCode = 'D1' AND isRegistered = 1");
        QCOMPARE(bfix::value(registered), QStringLiteral("31"));
        QCOMPARE(devices.otherValue(registered), QStringLiteral("31"));
        delete page;
    }
};

QTEST_MAIN(InvoiceDetailTwoDevicesTest)
#include "invoice_detail_two_devices_test.moc"
