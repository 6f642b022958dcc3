/*
 * One data-driven test puts ten ways of using a stored balance or stock through the same course.
 * The branch for a row's form name prepares the screen or service, injects the other device's
 * broadcast and stores the final press in the closure act. The shared end of the test then takes
 * the watched tables of both devices, runs act and compares the tables again, along with the
 * messages shown and the frames the server received. The order matters: the broadcast must be
 * applied on both devices before the tables are read, or its own changes would look like effects
 * of the refused action.
 */
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "components/custom_modal_bottom_sheet.h"
#include "constants.h"
#include "db/customer_store.h"
#include "db/db.h"
#include "db/product_store.h"
#include "db/purchase_store.h"
#include "db/sale_invoice_store.h"
#include "db/settings_store.h"
#include "models/store_check.h"
#include "platform/clock.h"
#include "providers/connecting_state.h"
#include "providers/invoice_state.h"
#include "providers/notifier_store_products.h"
#include "screens/dept/approve_debt_pay.h"
#include "screens/dept/debt_invoice.h"
#include "screens/dept/debt_payment_sheet.h"
#include "screens/invoice/detail/invoice_detail_data.h"
#include "screens/invoice/detail/store_invoice_detail.h"
#include "screens/invoice/table_orders/add_table_order.h"
#include "screens/invoice/table_orders/tables_orders.h"
#include "screens/invoice/table_orders/waiting_invoice_payment.h"
#include "screens/store_provider/check_detail.h"
#include "services/balance_messages.h"
#include "services/cart.h"
#include "services/counter_sale_records.h"
#include "services/counter_sent_sale.h"
#include "services/reminders_service.h"
#include "services/searched_barcode_state.h"
#include "support/other_device_sale.h"
#include "support/broadcast_fixture.h"
#include "support/last_broadcast.h"
#include "support/link_barrier.h"
#include "support/recording_messages.h"
#include "support/table_order_services.h"
#include "support/table_order_sheets.h"
#include "support/two_devices.h"

// Every action that pays against or takes from a stored balance checks it against the figure
// stored when the person acts, not the one its form read when it opened: a customer's debts, a
// customer's club credit, a supplier's open debt. For each, the form is opened here, the figure
// changes through the double as another device's action, and then the person acts: the form
// refuses with its message, nothing reaches the double and both devices keep what they held.
// unity: alone (a program of its own: two devices and a window)

namespace {

// Ids shared by the seeded rows and the broadcasts, so an injected action hits exactly the rows
// that the open form is showing.
constexpr qint64 kCoffee = 1;
constexpr qint64 kSale = 3;
constexpr qint64 kCheque = 70;
// The link between the customer, the seeded sale and the other device's payments: all of them
// carry this phone number.
const QString kPhone = QStringLiteral("09121111111");

// The tables a refused action must leave as they were, on both devices.
const QStringList kWatched = {
    QStringLiteral("SELECT id, debt, hasDebt, clubOff FROM StoreMainInvoices ORDER BY id"),
    QStringLiteral("SELECT id, amount, transactionType FROM StoreUserTransactions ORDER BY id"),
    QStringLiteral("SELECT id, lottery FROM StoreUsers ORDER BY id"),
    QStringLiteral("SELECT id, isPassed FROM StoreCheck ORDER BY id"),
    QStringLiteral("SELECT id, count FROM StoreProducts ORDER BY id"),
};

// Writes the starting data and returns false at the first write that fails, as the && chain stops
// there. A false result makes TwoDevices::start() the place to look in a failed run.
bool seedStore() {
    DB& db = DB::instance();
    StoreUser customer;
    customer.id = 11;
    customer.name = QStringLiteral("مریم");
    customer.phone = kPhone;
    // The club credit that the discount rows try to spend in full after 2,000 of it has gone.
    customer.lottery = 3000;
    // A credit sale of 3,000, nothing paid yet.
    StoreMainInvoice sale;
    sale.id = kSale;
    sale.seqId = 3;
    sale.phone = kPhone;
    sale.date = QStringLiteral("2025-03-01");
    sale.time = QStringLiteral("10:00");
    sale.allOrders = QStringLiteral(R"([{"productId":1,"basePrice":3000,"count":1,"off":0}])");
    // Here debt is 0 although the whole price is owed: with hasDebt true and a finalPrice of 3000
    // the payment sheet shows a total of 3000, and a partial payment of 1000 brings it to 2000.
    sale.debt = 0;
    sale.hasDebt = true;
    sale.finalPrice = 3000;
    sale.paymentItems = QStringLiteral("[]");
    sale.deviceCode = QStringLiteral("D1");
    StoreCheck cheque;
    cheque.id = kCheque;
    cheque.storeProviderId = 1;
    cheque.price = 50000;
    cheque.factorCode = QStringLiteral("F-70");
    cheque.code = QStringLiteral("C-70");
    cheque.description = QString();
    cheque.allLogs = QStringLiteral("[]");
    cheque.date = QStringLiteral("2025-03-20");
    cheque.addedDate = QStringLiteral("2025-03-01");
    // The cheque must start open, or the payment row would have nothing to pay and its later
    // refusal would prove nothing.
    cheque.isPassed = StoreCheck::kOpen;
    return db.exec(QStringLiteral("UPDATE Users SET deviceCode = 'D1', status = 'کافه'")) &&
           SettingsStore(db).updateUpdateInvoice(true) == WriteResult::Written &&
           bfix::seedProduct(kCoffee, 50, 10000, 7000, QStringLiteral("قهوه")) &&
           CustomerStore(db).insertStoreUser(customer) &&
           SaleInvoiceStore(db).insertStoreMainInvoice(sale) &&
           PurchaseStore(db).addStoreCheck(cheque);
}

// The other device's actions, as the double broadcasts them.
QVariantMap otherPaysOneThousand() {
    // A partial payment of 1,000 on the seeded sale, which leaves 3,000 - 1,000 = 2,000 owed. An
    // amount of 3,000 typed before it arrives is then too high.
    return {{"type", "payDocument"},
            {"deviceId", TwoDevices::kOtherDevice},
            {"details", QVariantMap{{"id", 900},
                                    {"phone", kPhone},
                                    {"amount", 1000},
                                    {"transactionType", "document"},
                                    {"date", "2025-03-07 10:00:00"},
                                    {"description", ""},
                                    {"invoice_ids",
                                     QVariantList{QVariantMap{
                                         {"id", kSale}, {"type", "partial"}, {"debt", 1000}}}}}}};
}
QVariantMap otherSettlesTheSale() {
    // Settles the whole sale, so nothing at all is left for a form that still offers it.
    return {{"type", "payMultiInvoice"},
            {"deviceId", TwoDevices::kOtherDevice},
            {"invoices", QVariantList{kSale}}};
}
// A sale on the other device that spends 2,000 of the customer's 3,000 club credit.
QVariantMap otherSpendsClubCredit() {
    QVariantMap sale = otherDeviceSale(950, 1, QStringLiteral("[]"), kPhone);
    // Leaves 3,000 - 2,000 = 1,000 of credit, the figure named by the messages the discount rows
    // expect.
    sale["clubOff"] = 2000;
    sale["allOrders"] = QVariantList{QVariantMap{{"productId", kCoffee},
                                                 {"name", QStringLiteral("قهوه")},
                                                 {"basePrice", 10000},
                                                 {"productionPrice", 7000},
                                                 {"off", 0},
                                                 {"count", 1}}};
    // The broadcast carries the resulting stock and not a difference: 50 less the one coffee sold
    // is 49.
    sale["allNewProductCount"] = QVariantList{QVariantMap{{"productId", kCoffee}, {"count", 49}}};
    return sale;
}
QVariantMap otherPaysTheCheque() {
    // Marks the seeded cheque as paid from the other device; used both for the purchase's payment
    // and for the reminders' toggle.
    return {{"type", "changeCheckSituation"},
            {"deviceId", TwoDevices::kOtherDevice},
            {"checkId", kCheque}};
}

QList<QList<QVariantMap>> watchedHere() {
    // One list of rows per query, in the order of kWatched. Each query sorts by id, so two
    // readings of unchanged tables compare equal.
    QList<QList<QVariantMap>> rows;
    for (const QString& sql : kWatched) {
        rows.append(DB::instance().selectRows(sql));
    }
    return rows;
}
QList<QList<QVariantMap>> watchedThere(TwoDevices& devices) {
    // The same queries put to the other device. Its result is compared only with its own earlier
    // reading, never with the rows held here.
    QList<QList<QVariantMap>> rows;
    for (const QString& sql : kWatched) {
        rows.append(devices.otherRows(sql));
    }
    return rows;
}

}  // namespace

// The window, the connection state and the message recorder are shared by all rows, while the two
// devices are started anew inside each one.
class BalanceTakenMeanwhileTwoDevicesTest : public QObject {
    Q_OBJECT
    QWidget _window;
    ConnectingState _connection;
    RecordingMessages _messages;
    // Texts of the error messages shown in the current row; the counter's row adds its notices
    // here too, so one check at the end serves both.
    QStringList _errors;

    // The sheets open over a window; the tests take the last entry as the one opened most
    // recently.
    static QList<CustomModalBottomSheet*> sheets(QWidget* window) {
        return CustomModalBottomSheet::openSheets(window);
    }

private slots:
    void initTestCase() {
        _window.resize(1280, 860);
        _window.show();
        // Marks the connection as online, so that a refusal in a row comes from the changed figure
        // and not from a missing connection.
        _connection.setTextMain(ConnectingState::onlineText());
        _messages.onShown = [this](const ShownMessage& shown) {
            // Other kinds of message are left out, since a row only has to show that its refusal
            // was told as an error.
            if (shown.kind == QLatin1String("error")) {
                _errors.append(shown.text);
            }
        };
    }
    void init() { _errors.clear(); }
    void cleanup() {
        // The list is returned by value, so closing sheets does not disturb the loop over it.
        for (CustomModalBottomSheet* sheet : sheets(&_window)) {
            sheet->closeWith();
        }
        // A sheet may take a moment to leave, so the window is cleared only after the last one has
        // gone.
        QTRY_VERIFY(sheets(&_window).isEmpty());
        // Direct children only: each deletes its own descendants, and a recursive list would then
        // delete those a second time.
        qDeleteAll(_window.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    }

    // An empty sentType or message means there is nothing of that kind to check: those two rows
    // write in this device without a form, and their act checks the returned result itself.
    void refusedOnTheFigureStoredNow_data() {
        // Selects the branch in the test, so a new name here also needs a branch there; without
        // one act stays empty and the row fails.
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("sentType");  // what the form would send
        QTest::addColumn<QString>("message");
        // A customer's balance.
        QTest::newRow("payment document «ثبت پرداخت سند»")
            << "paymentDocument"
            << "payDocument" << balancemessage::paymentAboveDebt();
        QTest::newRow("settlement «ثبت پرداخت بدهی»")
            << "settlement"
            << "payMultiInvoice" << balancemessage::settledMeanwhile();
        QTest::newRow("credit sale's payment in its detail")
            << "invoicePayment"
            << "payMainStoreInvoice" << balancemessage::settledMeanwhile();
        // A customer's club credit.
        QTest::newRow("table checkout's club discount «ثبت نهایی»")
            << "checkoutClub"
            << "addOrderToInvoices" << balancemessage::clubCreditAbove(1000);
        // Differs from the row above only in the button: the amount must not reach the card reader
        // either.
        QTest::newRow("table checkout's club discount «کارتخوان»")
            << "checkoutCardReader"
            << "sendToPos" << balancemessage::clubCreditAbove(1000);
        // The table order's stock: the checkout's «ویرایش» after a sale on the other device.
        QTest::newRow("table checkout's edit «ویرایش» above the stock left")
            << "checkoutEdit"
            << "editInvoiceOrders" << cartmessage::aboveStock();
        QTest::newRow("counter's club discount")
            << "counterClub"
            << "addMainOrder" << balancemessage::clubCreditAbove(1000);
        QTest::newRow("offline counter sale, stored by this device") << "offlineSale"
                                                                     << "" << QString();
        // A supplier's balance.
        QTest::newRow("purchase's debt «تایید و پرداخت»")
            << "purchasePayment"
            << "changeCheckSituation" << balancemessage::purchasePaidMeanwhile();
        QTest::newRow("reminders' cheque passed, written by this device") << "chequeToggle"
                                                                          << "" << QString();
    }
    // Prepares one form, lets the other device act, then presses the form's last button and checks
    // that nothing changed.
    void refusedOnTheFigureStoredNow() {
        QFETCH(QString, form);
        QFETCH(QString, sentType);
        QFETCH(QString, message);
        TwoDevices devices;
        QVERIFY2(devices.start(seedStore), qPrintable(devices.error()));
        TestServer& server = devices.server();
        // The server keeps its own stock figure, so it is set to the same 50 coffees as the seeded
        // product.
        server.setStoreStock(TwoDevices::kStore, {{kCoffee, 50.0}});
        // Returns once the broadcast is applied on both devices. The checks inside leave only this
        // lambda, so a failure here does not stop the branch that called it.
        const auto otherActs = [&](const QVariantMap& broadcast) {
            const qint64 number = server.injectBroadcast(TwoDevices::kStore, broadcast);
            QVERIFY(devices.waitAppliedHere(number));
            QVERIFY2(devices.waitAppliedOnOther(number), qPrintable(devices.otherOutput()));
            // Pages that follow the store read it again after a burst of broadcasts.
            QTest::qWait(600);
        };
        // The debt screen's ports for this test: online, and acting under this device's id.
        DebtInvoice::Ports ports;
        ports.online = [](QWidget*) { return true; };
        ports.deviceId = [] { return TwoDevices::kThisDevice; };

        // Open the form, let the other device change the figure, then act.
        std::function<void()> act;
        // These objects are declared before the branches because the forms and act still use them
        // after a branch has ended.
        InvoiceState invoices;
        NotifierStoreProducts products;
        products.setProducts(ProductStore(DB::instance()).getProducts(500));
        // Guarded pointers to the sheets the table order services open; the branches take the
        // checkout from the end of this list.
        QList<QPointer<QWidget>> tableSheets;
        TableOrderServices tableServices =
            tableOrderServices(_connection, invoices, products, {QStringLiteral("5")});
        openSheetsIn(tableServices, _window, tableSheets);
        // Declared out here because act captures it by reference and runs after its branch has
        // been left.
        std::unique_ptr<SearchedBarcodeState> counter;
        // Holds the purchase screen's open question until act answers it.
        std::function<void(bool)> confirmPayment;
        if (form == QLatin1String("paymentDocument")) {
            auto* debts = new DebtInvoice(DB::instance(), ports, &_window);
            debts->resize(_window.size());
            debts->show();
            debts->chooseCustomer(kPhone);
            debts->openPayment();
            QTRY_COMPARE(sheets(&_window).size(), 1);
            auto* sheet = qobject_cast<DebtPaymentSheet*>(sheets(&_window).last()->view());
            QVERIFY(sheet);
            QCOMPARE(sheet->total(), qint64(3000));
            // Typed while 3,000 is still owed, so the amount is valid at this moment; only the
            // payment of 1,000 that follows makes it too high.
            QTest::keyClicks(sheet->amountField(), QStringLiteral("3000"));
            otherActs(otherPaysOneThousand());
            // While open, the sheet shows what is owed as stored now.
            QTRY_COMPARE(sheet->total(), qint64(2000));
            act = [sheet, debts] {
                sheet->payButton()->click();
                // Refused, the screen shows what is owed as stored now.
                QTRY_COMPARE(debts->paymentTotal(), qint64(2000));
            };
        } else if (form == QLatin1String("settlement")) {
            auto* debts = new DebtInvoice(DB::instance(), ports, &_window);
            debts->chooseCustomer(kPhone);
            QTRY_COMPARE(debts->invoices().size(), 1);
            // Marks the one listed sale, and settleMarked() then opens the approval sheet for it.
            debts->selectAll();
            debts->settleMarked();
            QTRY_COMPARE(sheets(&_window).size(), 1);
            auto* approve = qobject_cast<ApproveDebtPay*>(sheets(&_window).last()->view());
            QVERIFY(approve);
            // Arrives while the approval is open, so the press below approves a settlement that no
            // longer has anything to settle.
            otherActs(otherSettlesTheSale());
            act = [approve] { approve->approveButton()->click(); };
        } else if (form == QLatin1String("invoicePayment")) {
            const std::optional<StoreMainInvoice> sale =
                SaleInvoiceStore(DB::instance()).getStoreMainInvoiceById(kSale);
            QVERIFY(sale);
            InvoiceScreenServices services;
            services.connection = &_connection;
            CustomModalBottomSheet* sheet = openStoreInvoiceDetail(
                DB::instance(), &_window, InvoiceDetailInput::fromInvoice(*sale), 0.95,
                [](std::optional<QVariantMap>) {}, services);
            auto* detail = qobject_cast<StoreInvoiceDetail*>(sheet->view());
            // The detail loads its invoice after opening; the payment is asked for only once that
            // is done.
            QTRY_VERIFY(!detail->isLoading());
            detail->payDebt();
            // Two sheets: the invoice detail and, above it, the payment sheet opened by payDebt().
            QTRY_COMPARE(sheets(&_window).size(), 2);
            otherActs(otherSettlesTheSale());
            act = [this] {
                // Closes the payment sheet with the result of an approval, so the detail behind it
                // goes on to pay and has to notice the settled sale itself.
                sheets(&_window).last()->closeWith(
                    QVariantMap{{"approve", true}, {"form", QVariantList{}}});
            };
        } else if (form == QLatin1String("checkoutEdit")) {
            // Table 5 orders a coffee (50 -> 49); its checkout raises it to the 50 it may take.
            AddStoreNewInvoice order(DB::instance(), tableServices);
            // Connected before submit(), so the finished signal cannot be missed.
            QSignalSpy ordered(&order, &AddStoreNewInvoice::finished);
            order.selectTable(QStringLiteral("5"));
            order._toggleSelection(kCoffee);
            order.submit();
            QTRY_COMPARE_WITH_TIMEOUT(ordered.size(), 1, 10000);
            // The order's own broadcast must be applied on both devices before the next step, or
            // it could arrive later and disturb the watched tables.
            QVERIFY(lastBroadcastAppliedOnBoth(devices));
            const qint64 orderId = invoices.invoices().first().id;
            TablesOrder page(DB::instance(), tableServices);
            QVERIFY(page.approveNow(orderId));
            QVERIFY(lastBroadcastAppliedOnBoth(devices));
            page.registerOrder(orderId);
            auto* checkout = qobject_cast<WaitingInvoicePayment*>(tableSheets.last().data());
            QVERIFY(checkout);
            checkout->_loadInitialOrders();
            // 50 is within reach at this moment: the one coffee already in the order plus the 49
            // left in stock.
            checkout->typed(0, QStringLiteral("50"));
            // No entry is held back, so the cart took the 50 and the later refusal cannot come
            // from the typing.
            QVERIFY(!checkout->cart().heldEntry());
            // The other device sells three: 46 left, so at most 47 for the order.
            QVariantMap sale = otherSpendsClubCredit();
            // Reuses the other device's sale but drops its club discount, so that only the stock
            // changes in this row.
            sale.insert("clubOff", 0);
            // 49 - 3 = 46. With the one already in the order, at most 47 can be had, so the 50 in
            // the cart is above it.
            sale.insert("allNewProductCount",
                        QVariantList{QVariantMap{{"productId", kCoffee}, {"count", 46}}});
            QVariantList lines = sale.value("allOrders").toList();
            QVariantMap line = lines.first().toMap();
            // The sold line must agree with the new stock: three coffees, from 49 to 46.
            line.insert("count", 3);
            sale.insert("allOrders", QVariantList{line});
            // Set before the broadcast, so the server's own stock figure also says 46 when this
            // device acts.
            server.setStoreStock(TwoDevices::kStore, {{kCoffee, 46.0}});
            otherActs(sale);
            act = [checkout] {
                checkout->editOrder();
                // The sheet shows the stock stored now.
                QCOMPARE(checkout->cart().lines().first().count, 46.0);
            };
        } else if (form == QLatin1String("checkoutClub") ||
                   form == QLatin1String("checkoutCardReader")) {
            // Table 5 orders a coffee, and its checkout applies the customer's 3,000 of credit.
            AddStoreNewInvoice order(DB::instance(), tableServices);
            QSignalSpy ordered(&order, &AddStoreNewInvoice::finished);
            order.selectTable(QStringLiteral("5"));
            order._toggleSelection(kCoffee);
            order.submit();
            QTRY_COMPARE_WITH_TIMEOUT(ordered.size(), 1, 10000);
            QVERIFY(lastBroadcastAppliedOnBoth(devices));
            const qint64 orderId = invoices.invoices().first().id;
            TablesOrder page(DB::instance(), tableServices);
            QVERIFY(page.approveNow(orderId));
            QVERIFY(lastBroadcastAppliedOnBoth(devices));
            page.registerOrder(orderId);
            auto* checkout = qobject_cast<WaitingInvoicePayment*>(tableSheets.last().data());
            QVERIFY(checkout);
            checkout->_loadInitialOrders();
            checkout->customerField()->setText(kPhone);
            // Gives the club question's answer directly: the discount is accepted with all 3,000
            // of credit, which the next line finds in the cart.
            checkout->lotteryAnswered(QVariantMap{{"approvedDiscount", true}}, 3000);
            QCOMPARE(checkout->cart().clubOff(), qint64(3000));
            // Only 1,000 of credit is left after this, while the open checkout still holds a
            // discount of 3,000.
            otherActs(otherSpendsClubCredit());
            if (form == QLatin1String("checkoutClub")) {
                act = [checkout] { checkout->finalSubmit(); };
            } else {
                act = [checkout] { checkout->cardReader(); };
            }
        } else if (form == QLatin1String("counterClub")) {
            CounterServices services;
            services.connection = &_connection;
            services.responseTimeoutMs = 30000;
            counter = std::make_unique<SearchedBarcodeState>(services);
            counter->getData();
            QVERIFY(counter->addProduct(*ProductStore(DB::instance()).getProductById(kCoffee)));
            // Choosing the customer returns the credit to offer, still the full 3,000 because the
            // other device has not sold yet.
            QCOMPARE(
                counter->chooseCustomer(*CustomerStore(DB::instance()).getStoreUserByPhone(kPhone)),
                qint64(3000));
            counter->applyClubAnswer(true);
            otherActs(otherSpendsClubCredit());
            act = [this, &counter] {
                // The spy lives only during the approval, so earlier notices are not collected.
                // The counter tells its refusal through this signal, and the second argument is
                // the text.
                QSignalSpy told(counter.get(), &SearchedBarcodeState::notice);
                counter->approveFactor();
                for (const QList<QVariant>& notice : std::as_const(told)) {
                    _errors.append(notice.at(1).toString());
                }
            };
        } else if (form == QLatin1String("offlineSale")) {
            // There is no form to open here: the credit is already down to 1,000 when the offline
            // sale is stored.
            otherActs(otherSpendsClubCredit());
            // The counter's own write of a sale kept offline, with 3,000 of club discount.
            act = [] {
                CounterSentSale sale;
                sale.lines = QVariantList{QVariantMap{{"productId", kCoffee},
                                                      {"name", QStringLiteral("قهوه")},
                                                      {"basePrice", 10000},
                                                      {"productionPrice", 7000},
                                                      {"off", 0},
                                                      {"count", 1}}};
                // The same single line as above in its text form; the product, price and count
                // have to agree between the two.
                sale.linesText = QStringLiteral(
                    R"([{"productId":1,"name":"قهوه","basePrice":10000,"productionPrice":7000,"off":0,"count":1}])");
                sale.clubOff = 3000;
                sale.total = 10000;
                sale.phone = kPhone;
                sale.payId = QStringLiteral("PAY-OFF-1");
                sale.seqId = 40;
                sale.deviceCode = QStringLiteral("D1");
                sale.date = QStringLiteral("2025-03-07");
                sale.time = QStringLiteral("11:00:00");
                const CounterSaleRecords::Stored stored =
                    CounterSaleRecords::storeOffline(sale, QDateTime::currentDateTime());
                // The sale asks for 3,000 of credit where 1,000 is left, so the whole sale is
                // refused and not stored with a smaller discount.
                QVERIFY(!stored.written);
            };
        } else if (form == QLatin1String("purchasePayment")) {
            PurchasePorts purchasePorts;
            purchasePorts.isOnline = [](QWidget*) { return true; };
            // Does not answer the question but keeps its callback, which leaves a gap between the
            // press and the answer for the other device to pay.
            purchasePorts.confirm = [&confirmPayment](QWidget*, const QString&, const QString&,
                                                      const QString&, const QString&,
                                                      std::function<void(bool)> done) {
                confirmPayment = std::move(done);
            };
            // Closing does nothing, so the detail object is still there when the callback runs.
            purchasePorts.close = [](QWidget*, const QVariant&) {};
            auto* detail = new CheckDetail(DB::instance(), kCheque, purchasePorts, &_window);
            detail->getData();
            detail->pressPay();
            // An empty callback would mean that pressPay() never asked, and calling it in act
            // would throw.
            QVERIFY(confirmPayment);
            otherActs(otherPaysTheCheque());
            // Answers yes to a question asked before the cheque was paid elsewhere.
            act = [&confirmPayment] { confirmPayment(true); };
        } else if (form == QLatin1String("chequeToggle")) {
            otherActs(otherPaysTheCheque());
            act = [] {
                RemindersService reminders(DB::instance());
                // Already paid on the other device: nothing to mark.
                QVERIFY(!reminders.toggleChequePassed(kCheque, true));
            };
        }
        // Fails for a form name that matches no branch, and for a branch that returned before it
        // set act.
        QVERIFY(act);
        // A failed check inside a lambda leaves just that lambda, so the test has to ask here
        // whether to go on.
        if (QTest::currentTestFailed()) {
            return;
        }

        // Read after the other device's action and before ours, so any difference found later
        // comes from act.
        const QList<QList<QVariantMap>> here = watchedHere();
        const QList<QList<QVariantMap>> there = watchedThere(devices);
        // Later broadcasts are found by comparing this count, because the rows' own orders and
        // injected actions are already stored.
        const qsizetype numbered = server.storedBroadcasts(TwoDevices::kStore).size();
        act();
        if (QTest::currentTestFailed()) {
            return;
        }
        // The checks below are about things that must not happen, so the action first gets time to
        // send or write something.
        QTest::qWait(500);
        QVERIFY(linkbarrier::waitForSentFrames(server));
        if (!message.isEmpty()) {
            // Looks for the text among the errors and does not ask for it to be the only one; on
            // failure the collected texts are printed.
            QVERIFY2(_errors.contains(message), qPrintable(_errors.join(u'|')));
        }
        // Checked apart from the broadcast count: a frame that was sent but got no number would
        // not show there.
        if (!sentType.isEmpty()) {
            QVERIFY2(server.receivedOfType(sentType).isEmpty(), qPrintable(sentType));
        }
        QCOMPARE(server.storedBroadcasts(TwoDevices::kStore).size(), numbered);
        QCOMPARE(watchedHere(), here);
        QCOMPARE(watchedThere(devices), there);
        // A process that had stopped would leave its tables unchanged too, so the comparison above
        // counts only if the other device is still running.
        QVERIFY(devices.otherRunning());
    }
};

QTEST_MAIN(BalanceTakenMeanwhileTwoDevicesTest)
#include "balance_taken_meanwhile_two_devices_test.moc"
