/*
 * Runs a payment and then a settlement from a debts screen through the server double and compares
 * the sales and ledger rows of both devices after each. Both devices start from the same stored
 * rows; a second screen on this device only watches. The order matters: the settlement clears what
 * the payment left open, and each comparison waits until the other device has applied the latest
 * broadcast.
 */
#include "bus/bus_events.h"
#include "components/custom_modal_bottom_sheet.h"
#include "constants.h"
#include "db/db.h"
#include "models/debt_rules.h"
#include "screens/dept/approve_debt_pay.h"
#include "screens/dept/debt_invoice.h"
#include "screens/dept/debt_test_support.h"
#include "screens/init_store_product/formula_test_support.h"
#include "support/two_devices.h"

#include <QPushButton>
#include <QtTest>

using namespace debttest;

// Credit sales end to end: a payment document and a settlement sent from the screen on this
// device go through the server double, and the other device stores the same result.
class DebtTwoDevicesTest : public QObject {
    Q_OBJECT
private slots:
    void paymentAndSettlementReachBothDevices() {
        TwoDevices devices;
        // The storing helpers return only from themselves when a check fails, so the callback asks
        // Qt Test whether one did and start can report it.
        QVERIFY2(devices.start([] {
            storeCustomer(11, QStringLiteral("مریم"), kPhone);
            // Newest id first: X owes 800, Y 500, Z 4,000 (no ledger row).
            storeSale(creditSale(3, kPhone, 1000, 200, QStringLiteral("2024-03-02")));
            storeSale(creditSale(2, kPhone, 500, 0, QStringLiteral("2024-03-01")));
            // Dated last but with the lowest id. The payment goes by id, so this sale must be
            // reached last and stay as it is.
            storeSale(creditSale(1, kPhone, 4000, 0, QStringLiteral("2024-03-03")));
            storeTransaction(1, kPhone, QStringLiteral("2024-03-01 09:00:00"), 500,
                             QStringLiteral("debt"), 2);
            storeTransaction(2, kPhone, QStringLiteral("2024-03-02 09:00:00"), 1000,
                             QStringLiteral("debt"), 3);
            return !QTest::currentTestFailed();
        }),
                 qPrintable(devices.error()));
        // Declared after devices, so both windows and their screens are destroyed before it.
        QWidget window;
        window.resize(1100, 900);
        DebtInvoice::Ports ports = DebtInvoice::defaultPorts();
        // Only the link check is replaced; the other ports stay the ones the program uses.
        ports.online = [](QWidget*) { return true; };
        auto* screen = new DebtInvoice(DB::instance(), ports, &window);
        QWidget watchingWindow;
        watchingWindow.resize(1100, 900);
        // Has a window of its own so that its messages can be counted apart from those of the
        // acting screen.
        auto* watching = new DebtInvoice(DB::instance(), ports, &watchingWindow);
        screen->resize(window.size());
        window.show();
        watchingWindow.show();
        screen->chooseCustomer(kPhone);
        watching->chooseCustomer(kPhone);
        // The two ledger debts, 500 + 1,000. Z has no entry, so its 4,000 is not in the balance.
        QCOMPARE(screen->ledgerRows().first().value("runningBalance").toLongLong(), 1500);

        // A payment of 900 "& #" closes X and pays 100 of Y, on both devices.
        screen->sendPayment(QStringLiteral("900"), QStringLiteral("نقد & کارت #2"));
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isSendingPayment(), 15000);
        QCOMPARE(formulatest::lastMessage(&window).text,
                 QStringLiteral("مبلغ وارد شده از بدهی کم شد."));
        // Read after the screen's wait has ended, so the last stored broadcast is the one for this
        // payment. Its id tells the wait below what the other device must have applied.
        const qint64 paid = devices.server().storedBroadcasts(TwoDevices::kStore).last().id;
        QVERIFY(devices.waitAppliedOnOther(paid));
        const QString invoices =
            QStringLiteral("SELECT id, debt, hasDebt FROM StoreMainInvoices ORDER BY id");
        // Sorted by id, so the rows are Z, Y and X in that order.
        const QList<QVariantMap> here = DB::instance().selectRows(invoices);
        QCOMPARE(devices.otherRows(invoices), here);
        QCOMPARE(here.at(0).value("debt").toLongLong(), 0);    // Z untouched
        // 900 - 800 for X leaves 100 for Y, which still owes 400 and so stays open.
        QCOMPARE(here.at(1).value("debt").toLongLong(), 100);  // Y partly paid
        QCOMPARE(here.at(1).value("hasDebt").toInt(), 1);
        // The 200 paid at the sale and the 800 from this payment.
        QCOMPARE(here.at(2).value("debt").toLongLong(), 1000);  // X closed
        QCOMPARE(here.at(2).value("hasDebt").toInt(), 0);
        const QString ledger =
            QStringLiteral("SELECT * FROM StoreUserTransactions WHERE phone = ? ORDER BY id");
        const QList<QVariantMap> there = devices.otherRows(ledger, {kPhone});
        // The two entries stored at the start and the new payment document.
        QCOMPARE(there.size(), 3);
        QCOMPARE(there.last().value("description").toString(), QStringLiteral("نقد & کارت #2"));
        QCOMPARE(there.last().value("transactionType").toString(), QStringLiteral("document"));
        // Works the balance out again from the other device's own rows: 1,500 - 900 = 600, the
        // same as this screen shows.
        const QList<QVariantMap> otherLedger = debtrules::buildLedger(there);
        QCOMPARE(otherLedger.first().value("runningBalance").toLongLong(), 600);
        QCOMPARE(screen->ledgerRows().first().value("runningBalance").toLongLong(), 600);
        // Y and Z are left, and these are the two the settlement marks.
        QCOMPARE(screen->invoices().size(), 2);

        // A settlement from this screen: the watching screen reloads too, and says nothing.
        screen->selectAll();
        screen->settleMarked();
        auto sheets = CustomModalBottomSheet::openSheets(&window);
        QCOMPARE(sheets.size(), 1);
        qobject_cast<ApproveDebtPay*>(sheets.last()->view())->approveButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isSettling(), 15000);
        QCOMPARE(formulatest::lastMessage(&window).text,
                 QStringLiteral("فاکتور های انتخاب شده تسویه شدند."));
        const qint64 settled = devices.server().storedBroadcasts(TwoDevices::kStore).last().id;
        QVERIFY(devices.waitAppliedOnOther(settled));
        QCOMPARE(devices.otherRows(invoices), DB::instance().selectRows(invoices));
        // Equal rows alone could mean that neither device changed, so this checks that no sale is
        // open any more.
        QCOMPARE(devices
                     .otherRows(QStringLiteral(
                         "SELECT COUNT(*) AS n FROM StoreMainInvoices WHERE hasDebt = 1"))
                     .first()
                     .value("n")
                     .toInt(),
                 0);
        // The watching screen reloads on its own, possibly after the acting screen has finished,
        // hence the wait.
        QTRY_COMPARE(watching->invoices().size(), 0);
        // Counts from the start of the test, so the watching screen was silent during the payment
        // as well.
        QCOMPARE(formulatest::messageCount(&watchingWindow), 0);
        QCOMPARE(screen->invoices().size(), 0);
        QVERIFY(devices.otherRunning());
    }
};

QTEST_MAIN(DebtTwoDevicesTest)
#include "debt_two_devices_test.moc"
