/*
 * Crosses a list of forms with the ways an answer can fail to come, and runs each pair as a row of
 * one data-driven test. makeForm opens the named form and returns closures that send, tell whether
 * it is busy and tell whether it took its answer, so the test body needs no knowledge of the form.
 * Most forms show a taken answer by closing, which is counted in one shared counter; the debt
 * forms show it by a success message. Each row starts from a newly seeded store, new devices and a
 * short time-out. A separate test sends the checkout twice and counts the sales.
 */
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "components/custom_modal_bottom_sheet.h"
#include "db/customer_store.h"
#include "db/db.h"
#include "db/product_store.h"
#include "db/purchase_store.h"
#include "db/sale_invoice_store.h"
#include "db/settings_store.h"
#include "models/store_check.h"
#include "providers/connecting_state.h"
#include "providers/invoice_state.h"
#include "providers/notifier_store_products.h"
#include "screens/dept/approve_debt_pay.h"
#include "screens/dept/debt_invoice.h"
#include "screens/dept/debt_payment_sheet.h"
#include "screens/invoice/detail/edit_store_invoice.h"
#include "screens/invoice/detail/invoice_detail_data.h"
#include "screens/invoice/detail/store_invoice_detail.h"
#include "screens/invoice/table_orders/add_table_order.h"
#include "screens/invoice/table_orders/tables_orders.h"
#include "screens/invoice/table_orders/waiting_checkout_payment.h"
#include "screens/invoice/table_orders/waiting_invoice_payment.h"
#include "screens/store_provider/add_new_store_provider.h"
#include "screens/store_provider/check_detail.h"
#include "screens/store_provider/check_init_detail.h"
#include "screens/store_provider/edit_check.h"
#include "screens/store_provider/edit_store_provider.h"
#include "services/purchase_invoice.h"
#include "services/server_answer_wait.h"
#include "support/broadcast_fixture.h"
#include "support/last_broadcast.h"
#include "support/purchase_two_devices.h"
#include "support/recording_access_gate.h"
#include "support/recording_messages.h"
#include "support/table_order_services.h"
#include "support/table_order_sheets.h"
#include "support/two_devices.h"

#include <functional>
#include <memory>

// Every form of the table checkout, the sale's detail and edit, the suppliers' purchases and the
// customer debts that sends a change and waits, busy, for the server's answer, on the store's two
// devices through the real link and the server double. With the link down each refuses at once
// in its own words and sends nothing; when the message is lost the form is ready again after
// the time-out with words, and a second send is answered; an answer that comes after the time-out
// is still taken as the form's own, and nothing is sent twice; a form that has gone does
// nothing when its time-out or its answer comes.
// unity: alone (a program of its own: two devices and a window)
namespace {

// The seeding and the forms both go by these ids. The sales are kept apart because the forms need
// different states: 3 is owed, 4 has no debt and 5 is not registered yet. Deletion and edit can
// share sale 4, since each row is seeded anew.
constexpr qint64 kWaitCoffee = 1;
constexpr qint64 kCreditSale = 3;
constexpr qint64 kCashSale = 4;
constexpr qint64 kOfflineSale = 5;
constexpr qint64 kPurchase = 70;
constexpr qint64 kMaterialPurchase = 71;
constexpr qint64 kSupplier = 5;
const QString kWaitPhone = QStringLiteral("09121111111");
const QString kOfflinePayId = QStringLiteral("offline-pay-1");
// One coffee at 3000 with nothing off, which agrees with the finalPrice of 3000 that waitSale
// sets.
const QString kCoffeeLines = QStringLiteral(
    R"([{"productId":1,"name":"قهوه","basePrice":3000,"productionPrice":2000,"count":1,"off":0}])");

// The credit flag decides only hasDebt. All the sales carry the same customer's phone, so that
// customer has a single sale with a debt, and the debt forms wait for a list of exactly one.
StoreMainInvoice waitSale(qint64 id, bool credit) {
    StoreMainInvoice sale;
    sale.id = id;
    sale.seqId = id;
    sale.phone = kWaitPhone;
    sale.date = QStringLiteral("2025-03-01");
    sale.time = QStringLiteral("10:00");
    sale.allOrders = kCoffeeLines;
    sale.hasDebt = credit;
    sale.finalPrice = 3000;
    sale.paymentItems = QStringLiteral("[]");
    sale.deviceCode = QStringLiteral("D1");
    return sale;
}

// The id also makes the codes, so purchase 70 gets F-70 and C-70. Only the kind "main" has a
// product line, two coffees; other kinds get an empty list.
StoreCheck waitPurchase(qint64 id, const QString& kind) {
    StoreCheck purchase;
    purchase.id = id;
    purchase.checkType = kind;
    purchase.storeProviderId = kSupplier;
    purchase.price = 50000;
    purchase.factorCode = QStringLiteral("F-%1").arg(id);
    purchase.code = QStringLiteral("C-%1").arg(id);
    purchase.allLogs =
        kind == QLatin1String("main")
            ? QStringLiteral(
                  R"([{"productId":1,"count":2.0,"salePrice":3000,"productionPrice":2000,"productName":"قهوه","productUnit":"عدد","newSerial":0}])")
            : QStringLiteral("[]");
    purchase.date = QStringLiteral("2025-03-20");
    purchase.addedDate = QStringLiteral("2025-03-01");
    purchase.isPassed = StoreCheck::kOpen;
    return purchase;
}

// One store holds what every form needs: a coffee, a customer who owes a credit sale, a cash
// sale, a sale kept offline, a supplier with a product purchase and a raw-material purchase.
bool seedWaitStore() {
    DB& db = DB::instance();
    StoreUser customer;
    customer.id = 11;
    customer.name = QStringLiteral("مریم");
    customer.phone = kWaitPhone;
    // Starts as an ordinary cash sale and is then marked as not registered, with a payment id in
    // place of the empty list. The registration form opens this one.
    StoreMainInvoice offline = waitSale(kOfflineSale, false);
    offline.isRegistered = false;
    offline.paymentItems = kOfflinePayId;
    // The chain stops at the first step that fails, and the false result makes init fail with the
    // devices' error. The device code D1 is the one the seeded sales carry.
    return db.exec(QStringLiteral("UPDATE Users SET deviceCode = 'D1', status = 'کافه'")) &&
           bfix::seedProduct(kWaitCoffee, 50, 3000, 2000, QStringLiteral("قهوه")) &&
           CustomerStore(db).insertStoreUser(customer) &&
           SaleInvoiceStore(db).insertStoreMainInvoice(waitSale(kCreditSale, true)) &&
           SaleInvoiceStore(db).insertStoreMainInvoice(waitSale(kCashSale, false)) &&
           SaleInvoiceStore(db).insertStoreMainInvoice(offline) &&
           PurchaseStore(db).addStoreProvider({kSupplier, QStringLiteral("علی")}) &&
           PurchaseStore(db).addStoreCheck(waitPurchase(kPurchase, QStringLiteral("main"))) &&
           PurchaseStore(db).addStoreCheck(waitPurchase(kMaterialPurchase, QStringLiteral("init")));
}

// One form under test, as a person uses it.
struct WaitingForm {
    // Used both to count what the server received from the form and to hold just this type unread,
    // so it must match the type the form really sends.
    QString sentType;
    QString linkDownText;  // the form's own refusal; empty: it has none (it works locally)
    // Must do the whole act from the start, including any approval sheet on the way, because the
    // lost-answer path and the repeated checkout call it twice.
    std::function<void()> send;
    // Like send, it goes through a raw pointer to the form, so it must not be called once the
    // widget has been deleted.
    std::function<bool()> busy;
    std::function<bool()> answered;  // the form took the server's answer as its own
    // Turns null when the form is deleted. A form that could not be opened leaves it null as well,
    // which is how the tests notice that makeForm failed.
    QPointer<QWidget> widget;
};

// makeForm compares these names as text, and its last part has no comparison of its own: a name
// without a branch there would run as the payment document. A new form therefore needs both an
// entry here and a branch.
const char* const kForms[] = {
    "checkout sale",     "checkout edit",     "sale payment",      "sale deletion",
    "sale registration", "sale edit",         "new supplier",      "supplier rename",
    "purchase payment",  "purchase deletion", "material deletion", "purchase edit",
    "debt settlement",   "payment document",
};

}  // namespace

class CheckoutAndSupplierFormsAnswerWaitTest : public QObject {
    Q_OBJECT

    QWidget _window;
    // Outlives the rows, so init sets it online and cleanup sets it back to connecting. The forms
    // ask it about the link, separately from the real link held by the two devices.
    ConnectingState _connection;
    std::unique_ptr<TwoDevices> _devices;
    std::unique_ptr<RecordingAccessGate> _gate;
    std::unique_ptr<InvoiceState> _invoices;
    std::unique_ptr<NotifierStoreProducts> _products;
    // Filled by the table order services as they open sheets; openCheckout takes the last entry as
    // the checkout. Guarded pointers let a closed sheet drop out as null.
    QList<QPointer<QWidget>> _tableSheets;
    int _closes = 0;  // the forms' own closes (their answer taken)

    QList<CustomModalBottomSheet*> sheets() { return CustomModalBottomSheet::openSheets(&_window); }

    PurchasePorts purchasePorts() {
        // These forms report their close through the callback given here and not through a
        // finished signal, so they are counted without countCloses. Connecting them there too
        // would count one close twice.
        PurchasePorts ports =
            purchasestore::ports([this](QWidget*, const QVariant&) { ++_closes; });
        ports.isOnline = [this](QWidget*) { return _connection.online(); };
        return ports;
    }
    InvoiceScreenServices invoiceServices() {
        InvoiceScreenServices services;
        services.connection = &_connection;
        return services;
    }
    template <typename Form>
    void countCloses(Form* form) {
        // Works for any form type with a finished signal. Called once per form, since a second
        // connection would add two for one close.
        connect(form, &Form::finished, this, [this] { ++_closes; });
    }

    // An order for table 5 of one coffee, placed and approved, in its checkout.
    WaitingInvoicePayment* openCheckout() {
        TableOrderServices services =
            tableOrderServices(_connection, *_invoices, *_products, {QStringLiteral("5")});
        openSheetsIn(services, _window, _tableSheets);
        AddStoreNewInvoice order(DB::instance(), services);
        // The spy is in place before submit, so a signal sent during the call is recorded too.
        QSignalSpy ordered(&order, &AddStoreNewInvoice::finished);
        order.selectTable(QStringLiteral("5"));
        order._toggleSelection(kWaitCoffee);
        order.submit();
        // wait() returns false when no further signal comes, even if one came during submit. The
        // test for an empty spy keeps that early signal from being taken as a failure.
        if (!ordered.wait(10000) && ordered.isEmpty()) {
            return nullptr;
        }
        // The order must be applied on both devices before its id is read and approved; the
        // approval is waited for in the same way before the checkout is opened.
        if (!lastBroadcastAppliedOnBoth(*_devices)) {
            return nullptr;
        }
        // The invoice state is new for each row and one order was placed, so the first entry is
        // that order.
        const qint64 orderId = _invoices->invoices().first().id;
        TablesOrder page(DB::instance(), services);
        if (!page.approveNow(orderId) || !lastBroadcastAppliedOnBoth(*_devices)) {
            return nullptr;
        }
        page.registerOrder(orderId);
        auto* checkout = qobject_cast<WaitingInvoicePayment*>(_tableSheets.last().data());
        // The cast gives null if the last sheet opened is not the checkout. Closes are counted
        // from here on, so nothing done while placing the order adds to the count.
        if (checkout) {
            checkout->_loadInitialOrders();
            countCloses(checkout);
        }
        return checkout;
    }

    StoreInvoiceDetail* openDetail(qint64 saleId) {
        // The sale is dereferenced unchecked, so the id must be one that was seeded. The detail
        // loads after it is built; if it is still loading after five seconds the result is null
        // and the row fails as not opened.
        const std::optional<StoreMainInvoice> sale =
            SaleInvoiceStore(DB::instance()).getStoreMainInvoiceById(saleId);
        auto* detail = new StoreInvoiceDetail(
            DB::instance(), InvoiceDetailInput::fromInvoice(*sale), invoiceServices(), &_window);
        countCloses(detail);
        return QTest::qWaitFor([detail] { return !detail->isLoading(); }, 5000) ? detail : nullptr;
    }

    // Closes the newest sheet of the window with `answer`, once it is open.
    void answerSheet(const QVariant& answer) {
        // The sheet may open a moment after the button's action, so this waits for it. The macro
        // returns from the function on failure, which is why the function returns nothing and
        // callers cannot learn the outcome.
        QTRY_VERIFY_WITH_TIMEOUT(!sheets().isEmpty(), 5000);
        sheets().last()->closeWith(answer);
    }

    DebtInvoice* openDebts() {
        DebtInvoice::Ports ports;
        ports.online = [this](QWidget*) { return _connection.online(); };
        ports.deviceId = [] { return TwoDevices::kThisDevice; };
        // Sized and shown like a page in the window, then given the seeded customer. The invoices
        // arrive later, so callers wait for the list before using it.
        auto* debts = new DebtInvoice(DB::instance(), ports, &_window);
        debts->resize(_window.size());
        debts->show();
        debts->chooseCustomer(kWaitPhone);
        return debts;
    }

    bool succeeded(const QString& text) const {
        // The debt forms are not counted by closes, so their answer is recognised by the exact
        // success text recorded in this row.
        return _messages->texts(QStringLiteral("success")).contains(text);
    }

    WaitingForm makeForm(const QString& name) {
        // Both buttons live on the same checkout sheet, but each has its own message type, its own
        // busy flag and its own words for a broken link. Either answer closes the sheet.
        if (name == QLatin1String("checkout sale") || name == QLatin1String("checkout edit")) {
            const bool sale = name == QLatin1String("checkout sale");
            WaitingInvoicePayment* checkout = openCheckout();
            if (!checkout) {
                return {};
            }
            if (sale) {
                return {QStringLiteral("addOrderToInvoices"),
                        ServerAnswerWait::linkDownText(),
                        [checkout] { checkout->finalSubmit(); },
                        [checkout] { return checkout->isSubmitting(); },
                        [this] { return _closes > 0; },
                        checkout};
            }
            return {
                QStringLiteral("editInvoiceOrders"),   checkoutpayment::noLinkText(),
                [checkout] { checkout->editOrder(); }, [checkout] { return checkout->isEditing(); },
                [this] { return _closes > 0; },        checkout};
        }
        const QString saleLinkDown = QStringLiteral("ارتباط با سرور قطع می باشد");
        if (name == QLatin1String("sale payment")) {
            StoreInvoiceDetail* detail = openDetail(kCreditSale);
            return {QStringLiteral("payMainStoreInvoice"),
                    saleLinkDown,
                    [this, detail] {
                        // Paying first asks for approval in a sheet, which is answered here as a
                        // person would. That sheet has to open with the link down too, so the
                        // refusal is expected after the approval and not before it.
                        detail->payDebt();
                        answerSheet(QVariantMap{{"approve", true}, {"form", QVariantList{}}});
                    },
                    [detail] { return detail->isPaying(); },
                    [this] { return _closes > 0; },
                    detail};
        }
        if (name == QLatin1String("sale deletion")) {
            StoreInvoiceDetail* detail = openDetail(kCashSale);
            // The empty refusal text means the form has none, and everyWaitHasAnEnd_data leaves
            // out its link-down row for that reason.
            return {QStringLiteral("deleteMainStoreInvoice"),
                    QString(),
                    [this, detail] {
                        detail->deleteInvoice();
                        answerSheet(QVariantMap{{"delete", true}});
                    },
                    [detail] { return detail->isDeleting(); },
                    [this] { return _closes > 0; },
                    detail};
        }
        if (name == QLatin1String("sale registration")) {
            StoreInvoiceDetail* detail = openDetail(kOfflineSale);
            return {QStringLiteral("addPreMainInvoiceToMainInvoices"),
                    saleLinkDown,
                    [detail] { detail->registerInvoice(); },
                    [detail] { return detail->isRegistering(); },
                    [this] { return _closes > 0; },
                    detail};
        }
        if (name == QLatin1String("sale edit")) {
            auto* edit = new EditStoreInvoice(
                DB::instance(),
                *SaleInvoiceStore(DB::instance()).getStoreMainInvoiceById(kCashSale),
                invoiceServices(), &_window);
            countCloses(edit);
            // Raises the first line by one before anything is sent, so the edit differs from the
            // stored sale.
            edit->plus(0);
            return {QStringLiteral("editMainOrder"), QStringLiteral("ارتباط با سرور بر قرار نیست"),
                    [edit] { edit->submit(); },      [edit] { return edit->isLoading(); },
                    [this] { return _closes > 0; },  edit};
        }
        if (name == QLatin1String("new supplier")) {
            auto* form = new AddNewStoreProvider(DB::instance(), purchasePorts(), &_window);
            form->nameField()->setText(QStringLiteral("رضا"));
            return {QStringLiteral("addProvider"),
                    QStringLiteral("ارتباط با سرور قطع می باشد. لطفا ارتباط اینترنت را بررسی کنید"),
                    [form] { form->submit(); },
                    [form] { return form->sending(); },
                    [this] { return _closes > 0; },
                    form};
        }
        if (name == QLatin1String("supplier rename")) {
            auto* form = new EditStoreProvider(DB::instance(), QStringLiteral("علی"), kSupplier,
                                               purchasePorts(), &_window);
            form->nameField()->setText(QStringLiteral("علی رضایی"));
            return {
                QStringLiteral("updateProviderName"), QStringLiteral("اتصال با سرور برقرار نیست"),
                [form] { form->submit(); },           [form] { return form->waiting(); },
                [this] { return _closes > 0; },       form};
        }
        if (name == QLatin1String("purchase payment") ||
            name == QLatin1String("purchase deletion")) {
            // One detail serves both purchase rows; they differ in the button pressed, the message
            // type, the busy flag and a full stop at the end of the refusal. The texts are
            // compared exactly, so they cannot be merged.
            auto* detail = new CheckDetail(DB::instance(), kPurchase, purchasePorts(), &_window);
            if (name == QLatin1String("purchase payment")) {
                return {QStringLiteral("changeCheckSituation"),
                        QStringLiteral("ارتباط با سرور قطع می‌باشد"),
                        [detail] { detail->pressPay(); },
                        [detail] { return detail->paying(); },
                        [this] { return _closes > 0; },
                        detail};
            }
            return {QStringLiteral("deleteCheck"),
                    QStringLiteral("ارتباط با سرور قطع می‌باشد."),
                    [detail] { detail->pressDelete(); },
                    [detail] { return detail->deleting(); },
                    [this] { return _closes > 0; },
                    detail};
        }
        if (name == QLatin1String("material deletion")) {
            auto* detail =
                new CheckInitDetail(DB::instance(), kMaterialPurchase, purchasePorts(), &_window);
            return {QStringLiteral("deleteInitCheck"),
                    QStringLiteral("ارتباط با سرور قطع میباشد. لطفاً اینترنت را بررسی کنید"),
                    [detail] { detail->pressDelete(); },
                    [detail] { return detail->deleting(); },
                    [this] { return _closes > 0; },
                    detail};
        }
        if (name == QLatin1String("purchase edit")) {
            // The form is handed the display copy of the purchase and not the stored record
            // itself.
            const StoreCheck shown =
                purchase::displayCopy(*PurchaseStore(DB::instance()).getStoreCheckById(kPurchase));
            auto* edit = new EditCheck(DB::instance(), shown, purchasePorts(), &_window);
            return {QStringLiteral("editFactorCheck"), QStringLiteral("ارتباط با سرور برقرار نیست"),
                    [edit] { edit->submit(); },        [edit] { return edit->sending(); },
                    [this] { return _closes > 0; },    edit};
        }
        if (name == QLatin1String("debt settlement")) {
            DebtInvoice* debts = openDebts();
            // Waits for the one sale with a debt to be listed, because marking works on what the
            // list holds. If it never comes, an empty form is returned and the row fails on the
            // null widget.
            if (!QTest::qWaitFor([debts] { return debts->invoices().size() == 1; }, 5000)) {
                return {};
            }
            return {
                QStringLiteral("payMultiInvoice"),
                saleLinkDown,
                [this, debts] {
                    debts->selectAll();
                    debts->settleMarked();
                    QTRY_VERIFY_WITH_TIMEOUT(!sheets().isEmpty(), 5000);
                    // The newest sheet must be the approval; the cast and the check after it stop
                    // the step if some other sheet is on top.
                    auto* approve = qobject_cast<ApproveDebtPay*>(sheets().last()->view());
                    QVERIFY(approve);
                    approve->approveButton()->click();
                },
                [debts] { return debts->isSettling(); },
                [this] { return succeeded(QStringLiteral("فاکتور های انتخاب شده تسویه شدند.")); },
                debts};
        }
        // Reached by the one name left in the list, the payment document.
        DebtInvoice* debts = openDebts();
        if (!QTest::qWaitFor([debts] { return debts->invoices().size() == 1; }, 5000)) {
            return {};
        }
        return {QStringLiteral("payDocument"),
                QStringLiteral("ارتباط با سرور برقرار نیست"),
                [this, debts] {
                    debts->openPayment();
                    QTRY_VERIFY_WITH_TIMEOUT(!sheets().isEmpty(), 5000);
                    auto* sheet = qobject_cast<DebtPaymentSheet*>(sheets().last()->view());
                    QVERIFY(sheet);
                    // 1000 is less than the 3000 of the credit sale, so this is a part payment and
                    // the expected message speaks of a reduced debt, not a settled one.
                    QTest::keyClicks(sheet->amountField(), QStringLiteral("1000"));
                    sheet->payButton()->click();
                },
                [debts] { return debts->isSendingPayment(); },
                [this] { return succeeded(QStringLiteral("مبلغ وارد شده از بدهی کم شد.")); },
                debts};
    }

    // Replaced for each row, so the exact lists of errors compared below hold only what that row's
    // form said.
    std::unique_ptr<RecordingMessages> _messages;

private slots:
    void initTestCase() {
        _window.resize(1280, 860);
        _window.show();
    }
    void init() {
        _closes = 0;
        _messages = std::make_unique<RecordingMessages>();
        _gate = std::make_unique<RecordingAccessGate>();
        // Grants whatever is asked, so no form stops at a permission before it reaches the server.
        _gate->answer = [](AccessFlag) { return FlagAnswer::Granted; };
        _devices = std::make_unique<TwoDevices>();
        // Starting the devices also seeds the store, so the product list further down can be read
        // from the database only after this. The server's stock of 50 repeats the seeded coffee
        // count.
        QVERIFY2(_devices->start(seedWaitStore), qPrintable(_devices->error()));
        _devices->server().setStoreStock(TwoDevices::kStore, {{kWaitCoffee, 50.0}});
        _connection.setTextMain(ConnectingState::onlineText());
        _invoices = std::make_unique<InvoiceState>();
        _products = std::make_unique<NotifierStoreProducts>();
        _products->setProducts(ProductStore(DB::instance()).getProducts(500));
        // Keeps the waits short; cleanup puts back 20000. The value is set for the class and not
        // for one form, so without that it would stay for whatever runs next.
        ServerAnswerWait::setTimeoutMilliseconds(300);
    }
    void cleanup() {
        // sheets() returns a list of its own, so closing sheets inside the loop does not disturb
        // it.
        for (CustomModalBottomSheet* sheet : sheets()) {
            sheet->closeWith();
        }
        // Only direct children are deleted, since each takes its own children with it and a full
        // list would delete those twice. The forms go before the devices, products and invoices
        // they work with, and the database is closed last.
        qDeleteAll(_window.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
        _tableSheets.clear();
        _devices.reset();
        _products.reset();
        _invoices.reset();
        _gate.reset();
        _messages.reset();
        _connection.setTextMain(ConnectingState::connectingText());
        ServerAnswerWait::setTimeoutMilliseconds(20000);
        DB::instance().close();
    }

    // Qt Test pairs this with the test of the same name. Fourteen forms with four paths would make
    // 56 rows; the sale deletion has no link-down row, which leaves 55.
    void everyWaitHasAnEnd_data() {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("path");
        for (const char* form : kForms) {
            const QString name = QString::fromLatin1(form);
            if (name != QLatin1String("sale deletion")) {
                QTest::addRow("%s, link down", form) << name << QStringLiteral("link down");
            }
            QTest::addRow("%s, answer lost", form) << name << QStringLiteral("lost");
            QTest::addRow("%s, answer late", form) << name << QStringLiteral("late");
            QTest::addRow("%s, form gone", form) << name << QStringLiteral("gone");
        }
    }
    void everyWaitHasAnEnd() {
        QFETCH(QString, form);
        QFETCH(QString, path);
        const WaitingForm under = makeForm(form);
        QVERIFY2(under.widget, "the form did not open");
        TestServer& server = _devices->server();
        // Counts one message type only, so the order and the approval sent while opening a
        // checkout do not enter the count.
        const auto sent = [&] { return server.receivedOfType(under.sentType).size(); };
        const auto errors = [this] { return _messages->texts(QStringLiteral("error")); };

        if (path == QLatin1String("link down")) {
            // The form was opened while the link was up, since the checkout needs the server for
            // its order. Now the real link and the state the forms ask are both taken down, as the
            // second is set by hand here.
            QVERIFY(_devices->dropThisLink());
            _connection.setTextMain(ConnectingState::connectingText());
            under.send();
            // At once: nothing waits, nothing was sent.
            QVERIFY(!under.busy());
            // Compared without waiting, so the refusal must come within the call to send().
            // Comparing the whole list also demands that it is said exactly once.
            QCOMPARE(errors(), QStringList{under.linkDownText});
            QCOMPARE(sent(), 0);
            return;
        }

        // A lost message is never answered; a late one is left unread by the server until the
        // form has given up (nothing of it numbered meanwhile, so nothing brings it early).
        const bool lost = path == QLatin1String("lost");
        // Set only after the form is open, because dropping answers earlier would also lose those
        // to the checkout's own order and approval.
        if (lost) {
            server.setEchoMode(TestServer::EchoMode::Drop);
        } else {
            server.setLeftUnread(under.sentType, true);
        }
        const auto answerLate = [&] {
            server.setLeftUnread(under.sentType, false);
            server.takeInUnread();
        };
        under.send();
        QTRY_COMPARE_WITH_TIMEOUT(sent(), 1, 10000);
        QVERIFY(under.busy());
        if (path == QLatin1String("gone")) {
            // The form is deleted while it waits, and its closures are not called again on this
            // path. With a time-out of 300 the wait is 900 milliseconds, so the time-out passes
            // first and the answer comes afterwards; neither may produce a message or a close.
            delete under.widget;
            QTest::qWait(3 * ServerAnswerWait::timeoutMilliseconds());
            answerLate();
            QVERIFY(lastBroadcastAppliedOnBoth(*_devices));
            QTest::qWait(500);  // an answer to this device alone comes unnumbered
            QCOMPARE(errors(), QStringList());
            QCOMPARE(_closes, 0);
            return;
        }
        // No answer in time: ready again, with words.
        QTRY_VERIFY_WITH_TIMEOUT(!under.busy(), 10000);
        // One error and no more, and giving up must not look like an answer: the form stays open
        // and reports no success.
        QCOMPARE(errors(), QStringList{ServerAnswerWait::timedOutText()});
        QVERIFY(!under.answered());

        if (lost) {
            // A second send goes, and its answer ends the form.
            server.setEchoMode(TestServer::EchoMode::Normal);
            under.send();
            QTRY_COMPARE_WITH_TIMEOUT(sent(), 2, 10000);
            QTRY_VERIFY_WITH_TIMEOUT(under.answered(), 10000);
            return;
        }
        // The answer that comes late is still this form's: taken once, nothing sent again.
        answerLate();
        QTRY_VERIFY_WITH_TIMEOUT(under.answered(), 10000);
        // The count is still one, so the form took the late answer without sending again, and the
        // error list has gained nothing since the time-out.
        QCOMPARE(sent(), 1);
        QCOMPARE(errors(), QStringList{ServerAnswerWait::timedOutText()});
    }

    // The checkout sent again after its time-out while the first sale's answer was only late:
    // the order is sold once, on both devices, and the sheet takes the answer once.
    void checkoutSentAgainAfterItsTimeOutSellsOnce() {
        const WaitingForm under = makeForm(QStringLiteral("checkout sale"));
        QVERIFY2(under.widget, "the checkout did not open");
        TestServer& server = _devices->server();
        const auto sent = [&] { return server.receivedOfType(under.sentType).size(); };
        const QString sales = QStringLiteral("SELECT COUNT(*) FROM StoreMainInvoices");
        // Read after the checkout is open, so that the seeded sales are part of the starting
        // number and only what this sheet sells makes a difference.
        const QString before = bfix::value(sales);
        // Both sales reach the server only after the sheet has given up on the first.
        server.setLeftUnread(under.sentType, true);
        under.send();
        // The first sale must be waiting at the server before the sheet gives up, and the second
        // is sent only when the sheet is ready again. Both are then taken in together, which puts
        // two requests for one order before the server.
        QTRY_COMPARE_WITH_TIMEOUT(server.unreadCount(), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!under.busy(), 10000);
        under.send();
        QTRY_COMPARE_WITH_TIMEOUT(server.unreadCount(), 2, 10000);
        server.setLeftUnread(under.sentType, false);
        server.takeInUnread();
        QTRY_VERIFY_WITH_TIMEOUT(under.answered(), 10000);
        QVERIFY(lastBroadcastAppliedOnBoth(*_devices));
        // Leaves time for the answer to the second request, which could otherwise close the sheet
        // or add a sale after the counts were read.
        QTest::qWait(300);
        // Two messages were sent, yet there is one close and the number of sales has risen by one.
        // The last check compares the other device's count with this one's, so a double sale on
        // either side fails.
        QCOMPARE(sent(), 2);
        QCOMPARE(_closes, 1);
        QCOMPARE(bfix::value(sales).toInt(), before.toInt() + 1);
        QCOMPARE(_devices->otherValue(sales), bfix::value(sales));
    }
};

QTEST_MAIN(CheckoutAndSupplierFormsAnswerWaitTest)
#include "checkout_and_supplier_forms_answer_wait_test.moc"
