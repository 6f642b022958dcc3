/*
 * Runs a sale through the server double to two devices, then removes it while this device still
 * shows it. The first test delivers the deletion as a broadcast and expects open sheets and lists
 * to react by themselves. The second removes only the local row, so the sheets stay open and each
 * action has to find out for itself that the sale is gone. Both end by checking that no request
 * reached the server and that stock is 98 on both devices. Sheets, notices and the window belong
 * to the test class, so each test has to leave the window without open sheets.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QtTest>

#include "components/custom_modal_bottom_sheet.h"
#include "db/db.h"
#include "providers/connecting_state.h"
#include "screens/dept/debt_invoice.h"
#include "screens/invoice/detail/edit_store_invoice.h"
#include "screens/invoice/detail/invoice_detail_data.h"
#include "screens/invoice/detail/store_invoice_detail.h"
#include "screens/store_users/edite_store_user.h"
#include "support/broadcast_fixture.h"
#include "support/link_barrier.h"
#include "support/recording_messages.h"
#include "support/two_devices.h"
#include "db/sale_invoice_store.h"
#include "db/settings_store.h"

// A sale deleted on the other device while this one has it open: the open sheets close, the
// lists holding it drop it, and nothing more is sent for it. Where a sheet missed the deletion,
// its edit, payment or second deletion is refused before anything goes to the server.

namespace {

const QString kCustomer = QStringLiteral("09120000077");
// Two units of product 1: with the seeded stock of 100, the sale leaves the 98 that both tests
// compare against.
const QString kLines = QStringLiteral(
    R"([{"productId":1,"name":"قهوه","basePrice":15000,"productionPrice":9000,"count":2,"off":0}])");
// Run against this device's database through bfix::value() and against the other one through
// otherValue(), so both answers come from the same query.
const QString kStock = QStringLiteral("SELECT count FROM StoreProducts WHERE id = 1");

}  // namespace

class DeletedSaleTwoDevicesTest : public QObject {
    Q_OBJECT
    ConnectingState _connection;
    QWidget _window;
    QStringList _notices;
    RecordingMessages _messages;

    InvoiceScreenServices services() {
        InvoiceScreenServices s;
        s.connection = &_connection;
        return s;
    }
    QList<CustomModalBottomSheet*> sheets() { return CustomModalBottomSheet::openSheets(&_window); }
    // Gives null both when no sheet is open and when the topmost one shows another view, so it
    // also serves as a check of what is on top.
    template <typename View>
    View* top() {
        return sheets().isEmpty() ? nullptr : qobject_cast<View*>(sheets().last()->view());
    }

    // A sale made here for the customer, through the double; its id once applied here.
    qint64 sellHere(TwoDevices& devices, const QString& payId, int seq, bool credit) {
        // The sale is sent as a request and comes back to both devices as a broadcast, so the
        // local invoice id is not known here. It is looked up afterwards by seqId, which is why
        // each caller passes its own seq (900 and 901). With credit set, 10000 of the 30000 total
        // is recorded as debt.
        const qint64 sold = devices.send(
            {{"type", "addMainOrder"},
             {"user", kCustomer},
             {"allOrders", QJsonDocument::fromJson(kLines.toUtf8()).array().toVariantList()},
             {"off", 0},
             {"debt", credit ? 10000 : 0},
             {"hasDept", credit},
             {"clubOff", 0},
             {"payId", payId},
             {"newSeqId", seq},
             {"deviceCode", "D1"},
             {"date", "2025-03-09"},
             {"time", "12:00"}});
        // Waiting for both devices matters: a deletion or a stock check made earlier could run
        // before the other device holds the sale. A return of 0 tells the caller that the sale did
        // not get through.
        if (sold <= 0 || !devices.waitAppliedHere(sold) || !devices.waitAppliedOnOther(sold)) {
            return 0;
        }
        return bfix::value(
                   QStringLiteral("SELECT id FROM StoreMainInvoices WHERE seqId = '%1'").arg(seq))
            .toLongLong();
    }

    // The closing callback writes through result, so the caller's variable must outlive the sheet.
    // The detail loads asynchronously, and the wait lets that finish before a test acts on it.
    StoreInvoiceDetail* openDetail(const StoreMainInvoice& invoice,
                                   std::optional<QVariantMap>* result) {
        CustomModalBottomSheet* sheet = openStoreInvoiceDetail(
            DB::instance(), &_window, InvoiceDetailInput::fromInvoice(invoice), 0.95,
            [result](std::optional<QVariantMap> r) { *result = r; }, services());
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

    void init() {
        // The tests look at the last notice and at the whole list, so texts from an earlier test
        // must not remain.
        _notices.clear();
        _messages.onShown = [this](const ShownMessage& shown) { _notices.append(shown.text); };
    }

    void saleDeletedElsewhereClosesTheSheetsAndLeavesTheLists() {
        TwoDevices devices;
        QVERIFY2(devices.start([] {
            return DB::instance().exec(QStringLiteral("UPDATE Users SET deviceCode = 'D1'")) &&
                   SettingsStore(DB::instance()).updateUpdateInvoice(true) ==
                       WriteResult::Written &&
                   bfix::seedProduct(1, 100, 15000, 9000, QStringLiteral("قهوه"));
        }),
                 qPrintable(devices.error()));
        TestServer& server = devices.server();
        // The server keeps its own stock figure, set to the same 100 as the seeded product so that
        // both sides arrive at 98 after the sale.
        server.setStoreStock(TwoDevices::kStore, {{1, 100.0}});
        const qint64 saleId = sellHere(devices, QStringLiteral("deleted-1"), 900, true);
        QVERIFY(saleId > 0);
        QCOMPARE(bfix::value(kStock), QStringLiteral("98"));

        // This device shows the sale in the customer's profile and on the debts screen, and
        // has its detail and edit sheet open with a quantity raised.
        auto* profile = new EditeStoreUser(DB::instance(), QStringLiteral("مریم"), kCustomer,
                                           QString(), 0, services(), &_window);
        profile->resize(_window.size());
        profile->show();
        QCOMPARE(profile->invoices().size(), 1);
        // Fixed answers for the online check and the device id let the debts screen work without
        // asking the real ones.
        DebtInvoice::Ports ports;
        ports.online = [](QWidget*) { return true; };
        ports.deviceId = [] { return TwoDevices::kThisDevice; };
        auto* debts = new DebtInvoice(DB::instance(), ports, &_window);
        debts->chooseCustomer(kCustomer);
        QTRY_COMPARE(debts->invoices().size(), 1);
        profile->openInvoice(0);
        // Closing a sheet can destroy its view. QPointer turns null then, which makes the later
        // test of edit valid where a raw pointer would dangle.
        QPointer<StoreInvoiceDetail> detail = top<StoreInvoiceDetail>();
        QVERIFY(detail);
        QTRY_VERIFY(!detail->isLoading());
        detail->openEditGate();
        QPointer<EditStoreInvoice> edit = top<EditStoreInvoice>();
        QVERIFY(edit);
        // Leaves an unsaved change in the sheet, so there is something that could be sent when the
        // deletion arrives.
        edit->plus(0);

        // The other device deletes it.
        const qint64 deleted =
            server.injectBroadcast(TwoDevices::kStore, {{"message", "deleteMainStoreInvoice"},
                                                        {"invoiceId", saleId},
                                                        {"deviceId", TwoDevices::kOtherDevice}});
        QVERIFY(devices.waitAppliedHere(deleted));
        QVERIFY2(devices.waitAppliedOnOther(deleted), qPrintable(devices.otherOutput()));

        QTRY_VERIFY(sheets().isEmpty());
        QVERIFY(_notices.contains(invoicedetail::kSaleDeletedText));
        QVERIFY(profile->invoices().isEmpty());
        QTRY_VERIFY(debts->invoices().isEmpty());
        // Pressing the edit button of a sheet that somehow stayed sends nothing either.
        if (edit) {
            edit->submit();
        }
        // An empty list of received requests proves something only after frames already sent have
        // arrived, so this wait has to come before the check.
        QVERIFY(linkbarrier::waitForSentFrames(server));
        QVERIFY(server.receivedOfType(QStringLiteral("editMainOrder")).isEmpty());
        // Deleting the sale does not put its two units back: stock stays at 98 here and on the
        // other device.
        QCOMPARE(bfix::value(kStock), QStringLiteral("98"));
        QCOMPARE(devices.otherValue(kStock), QStringLiteral("98"));
        // Both widgets are children of the window shared by all tests and would otherwise live on
        // into the next one, after this test's devices are gone.
        delete profile;
        delete debts;
    }

    // The database lost the sale while its sheet was open and the event was missed (the sheet
    // was opened from a list read before the deletion): every action is refused unsent.
    void actionsOnASaleNoLongerStoredAreRefusedUnsent() {
        TwoDevices devices;
        QVERIFY2(devices.start([] {
            return DB::instance().exec(QStringLiteral("UPDATE Users SET deviceCode = 'D1'")) &&
                   SettingsStore(DB::instance()).updateUpdateInvoice(true) ==
                       WriteResult::Written &&
                   bfix::seedProduct(1, 100, 15000, 9000, QStringLiteral("قهوه"));
        }),
                 qPrintable(devices.error()));
        TestServer& server = devices.server();
        server.setStoreStock(TwoDevices::kStore, {{1, 100.0}});
        const qint64 saleId = sellHere(devices, QStringLiteral("deleted-2"), 901, false);
        QVERIFY(saleId > 0);
        // This copy outlives the database row and is what later reopens the detail, as a list read
        // before the deletion would.
        const std::optional<StoreMainInvoice> sale =
            SaleInvoiceStore(DB::instance()).getStoreMainInvoiceById(saleId);
        QVERIFY(sale);

        std::optional<QVariantMap> result;
        StoreInvoiceDetail* detail = openDetail(*sale, &result);
        detail->openEditGate();
        QPointer<EditStoreInvoice> edit = top<EditStoreInvoice>();
        QVERIFY(edit);
        edit->plus(0);
        // Deletes straight in the database with no broadcast, so nothing tells the open sheets. It
        // has to come after the edit sheet is open and changed, because the case under test is a
        // sheet that was valid when opened.
        QCOMPARE(SaleInvoiceStore(DB::instance()).deleteStoreMainInvoiceById(saleId),
                 WriteResult::Written);

        edit->submit();
        // The refused edit closes only its own sheet; the detail beneath stays open and is closed
        // by hand below.
        QTRY_VERIFY(!top<EditStoreInvoice>());
        QVERIFY(top<StoreInvoiceDetail>());
        QCOMPARE(_notices.last(), invoicedetail::kSaleDeletedText);

        // Payment, then a second deletion, each from a detail opened on the old copy.
        sheets().last()->closeWith();
        QTRY_VERIFY(sheets().isEmpty());
        detail = openDetail(*sale, &result);
        detail->payDebt();
        // Stands in for the user's confirmation: the same two keys that the payment sheet returns,
        // with no details filled in.
        sheets().last()->closeWith(QVariantMap{{"approve", true}, {"form", QVariantList{}}});
        QTRY_VERIFY(sheets().isEmpty());
        QVERIFY(result);
        // The refused payment closes the detail with the result of a deletion, so whoever opened
        // it learns that this id is gone.
        QCOMPARE(*result, invoicedetail::deleteResult(saleId));
        QCOMPARE(_notices.last(), invoicedetail::kSaleDeletedText);

        detail = openDetail(*sale, &result);
        detail->deleteInvoice();
        sheets().last()->closeWith(QVariantMap{{"delete", true}});
        QTRY_VERIFY(sheets().isEmpty());
        QCOMPARE(_notices.last(), invoicedetail::kSaleDeletedText);
        // Notices are cleared only between tests, so this covers all three attempts: the success
        // text for a deletion was not shown at any point.
        QVERIFY(!_notices.contains(QStringLiteral("فاکتور حذف شد")));

        QVERIFY(linkbarrier::waitForSentFrames(server));
        // One request type for each refused action: edit, payment and deletion. The type is passed
        // as the failure message to show which one got out.
        for (const char* type :
             {"editMainOrder", "payMainStoreInvoice", "deleteMainStoreInvoice"}) {
            QVERIFY2(server.receivedOfType(QLatin1String(type)).isEmpty(), type);
        }
        QCOMPARE(bfix::value(kStock), QStringLiteral("98"));
        QCOMPARE(devices.otherValue(kStock), QStringLiteral("98"));
    }
};

QTEST_MAIN(DeletedSaleTwoDevicesTest)
#include "deleted_sale_two_devices_test.moc"
