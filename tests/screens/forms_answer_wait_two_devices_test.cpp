/*
 * Puts each form through the same script, whatever its class: makeForm builds and fills the form
 * and returns closures to submit it and to ask whether it waits or has been answered. The test
 * then drops the link or sets how the server treats its echo, submits, and compares the recorded
 * error messages and the number of messages the server received. The devices, database and
 * connection state live through all rows, while the window and the forms in it are made anew for
 * each. Records therefore carry over between rows, which is why row order, separate ids and
 * changing names matter.
 */
#include "components/custom_modal_bottom_sheet.h"
#include "services/map_tile_source.h"
#include "constants.h"
#include "db/account_store.h"
#include "db/customer_store.h"
#include "db/db.h"
#include "db/expense_store.h"
#include "db/sale_invoice_store.h"
#include "db/table_order_store.h"
#include "platform/random_source.h"
#include "providers/connecting_state.h"
#include "providers/invoice_state.h"
#include "providers/notifier_store_products.h"
#include "screens/components/management_ports.h"
#include "screens/employees/employee_form.h"
#include "screens/expenses/add_new_expense.h"
#include "screens/expenses/expenses.h"
#include "screens/invoice/table_orders/tables_orders.h"
#include "screens/profile_screen/store_profile.h"
#include "screens/profile_screen/store_profile_ports.h"
#include "screens/store_users/add_new_user.h"
#include "screens/store_users/customer_club.h"
#include "screens/store_users/customer_test_support.h"
#include "screens/store_users/edite_store_user.h"
#include "services/server_answer_wait.h"
#include "support/invoice_builder.h"
#include "support/recording_messages.h"
#include "support/table_order_services.h"
#include "support/two_devices.h"

#include <QLineEdit>
#include <QPointer>
#include <QtTest>

#include <memory>

// The forms that send a change and wait for its answer, on the store's two devices through the
// real link and the server double. With the link down a send is refused at once with the form's
// words and nothing leaves; a lost answer ends the wait after its time-out with words, and the
// form is ready again; an answer that comes after the time-out is still the form's own, taken
// once.
namespace {

// The rows that make a deletion each delete a record of their own.
constexpr qint64 kExpenses[] = {501, 502};
// Index 0 serves the lost row and index 1 the late one, since the lost row ends with its record
// really deleted.
constexpr qint64 kOrders[] = {12, 13};
// A purchase of 900,000 paid in full: what the club draw counts.
const QString kOneLineOf900000 =
    QStringLiteral(R"([{"productId":1,"count":1,"basePrice":900000}])");

// One form under test, as a person uses it.
struct Form {
    // The message type under which the server's received messages are counted for this form.
    QString sentType;
    QString linkDownText;  // the form's own refusal while the link is down
    // May be called twice on the same form: the lost row sends again after the time-out, so the
    // closure must not depend on a first use.
    std::function<void()> submit;
    std::function<bool()> waiting;   // busy, as the person sees it
    std::function<bool()> answered;  // the form took its own answer
};

}  // namespace

class FormsAnswerWaitTwoDevicesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TwoDevices> _devices;
    // These three are declared before _window, so they are destroyed after it and outlast the
    // pages that hold references to them.
    ConnectingState _connection;
    InvoiceState _invoices;
    NotifierStoreProducts _products;
    // Made in initTestCase once the server is up, because its address is part of the tile path.
    std::unique_ptr<MapTileSource> _tiles;
    std::unique_ptr<QWidget> _window;
    // A child of _window, so it is valid only from init until cleanup destroys the window.
    ConnectingState* _windowLink = nullptr;  // the window's own holder, as the root view's
    // Tells cleanup that this row cut the link and that it must be reopened for the next one.
    bool _linkDropped = false;
    int _row = 0;  // makes each row's new records differ

    // Changes only what the screens believe about the link. The real one is cut separately with
    // dropThisLink, so the link down row does both. Both holders are set together because forms
    // may ask either of them.
    void setOnline(bool online) {
        const QString text =
            online ? ConnectingState::onlineText() : ConnectingState::connectingText();
        _connection.setTextMain(text);
        _windowLink->setTextMain(text);
    }

    // A sheet opened over the window; the returned pointer empties when the sheet closes.
    QPointer<QWidget> openSheet(QWidget* form) {
        customModalBottomSheet(_window.get(), form);
        return form;
    }

    InvoiceScreenServices customerServices() {
        InvoiceScreenServices services;
        services.connection = &_connection;
        return services;
    }

    // Sends nothing itself, so the caller can still count messages and set the server's mode
    // before submitting. A name not matched by the branches falls through to the employee form.
    // Sheets count as answered when they close; pages, which stay open, when the record or list
    // shows the change.
    Form makeForm(const QString& name, bool late) {
        const QString tag = QString::number(++_row);
        const qint64 expenseId = kExpenses[late ? 1 : 0];
        const qint64 orderId = kOrders[late ? 1 : 0];
        if (name == QLatin1String("new expense")) {
            auto* sheet = new AddNewExpense;
            QPointer<QWidget> open = openSheet(sheet);
            sheet->titleField()->setText(QStringLiteral("اجاره ") + tag);
            sheet->amountField()->setText(QStringLiteral("125000"));
            // The open check comes first: once the sheet has closed, the raw pointer is stale and
            // must not be reached.
            return {QStringLiteral("addNewExpense"),
                    QStringLiteral("ارتباط با سرور قطع می‌باشد"),
                    [sheet] { sheet->submit(); }, [open, sheet] { return open && sheet->isBusy(); },
                    [open] { return !open; }};
        }
        if (name == QLatin1String("expense deletion")) {
            auto* page = new Expenses(DB::instance(), _window.get());
            // Searches the list anew on each call, since a pointer kept from before could outlive
            // a change of the list. Null means that the row has gone, which is this form's answer.
            const auto row = [page, expenseId]() -> const Expense* {
                for (const Expense& e : page->expenses()) {
                    if (e.id == expenseId) {
                        return &e;
                    }
                }
                return nullptr;
            };
            // QTRY_VERIFY contains a bare return, which does not compile in a function returning a
            // Form, hence the lambda called on the spot. A failure is recorded but leaves only the
            // lambda, and makeForm goes on.
            [&] { QTRY_VERIFY(!page->isLoading() && row()); }();
            return {QStringLiteral("deleteExpense"), QStringLiteral("ارتباط با سرور برقرار نیست"),
                    [page, expenseId] { page->deleteExpense(expenseId); },
                    [row] { return row() && row()->deleting; }, [row] { return !row(); }};
        }
        if (name == QLatin1String("new customer")) {
            auto* sheet = new AddNewUser(DB::instance(), customerServices());
            QPointer<QWidget> open = openSheet(sheet);
            // Pads the row number to four digits, so row 7 gives 09120000007: eleven digits, and a
            // new phone for each row.
            sheet->phoneField()->setText(QStringLiteral("0912000%1").arg(_row, 4, 10, QChar(u'0')));
            sheet->nameField()->setText(QStringLiteral("مشتری تازه ") + tag);
            return {QStringLiteral("addNewStoreUser"), QStringLiteral("ارتباط با سرور قطع می باشد"),
                    [sheet] { sheet->submit(); },
                    [open, sheet] { return open && sheet->isSending(); }, [open] { return !open; }};
        }
        if (name == QLatin1String("club prizes")) {
            auto* club = new CustomerClub(DB::instance(), customerServices(), _window.get());
            // A fixed seed keeps the draw the same from run to run.
            club->setRandomSource(std::make_shared<SeededRandomSource>(3));
            // initTestCase stores two buyers, so asking for two winners takes both of them.
            club->winnerCountField()->setText(QStringLiteral("2"));
            // The day of the buyers' invoices, whatever the club's last draw moved on to.
            club->setRange(QDate(2025, 3, 7), QDate(2025, 3, 7));
            club->startLottery();
            // The winners and their prize fields come with the finished draw, so the wait must
            // precede the filling below. It is wrapped in a lambda for the same reason as in the
            // expense deletion.
            [&] {
                QTRY_VERIFY(!club->isDrawing());
                QCOMPARE(club->winners().size(), 2);
            }();
            for (const auto& winner : club->winners()) {
                winner.controller->setText(QStringLiteral("25,000"));
            }
            // An empty winner list alone is not enough for an answer; the page must also have
            // stopped finalizing.
            return {QStringLiteral("updateWinnersLottery"),
                    QStringLiteral("ارتباط با سرور برقرار نیست"),
                    [club] { club->finalizePrizes(); }, [club] { return club->isFinalizing(); },
                    [club] { return club->winners().isEmpty() && !club->isFinalizing(); }};
        }
        if (name == QLatin1String("customer profile")) {
            // The phone is that of the first customer stored in initTestCase, so the edit has a
            // record to change.
            auto* sheet =
                new EditeStoreUser(DB::instance(), QStringLiteral("مشتری 1"),
                                   QStringLiteral("09110000001"), QString(), 1, customerServices());
            QPointer<QWidget> open = openSheet(sheet);
            sheet->nameField()->setText(QStringLiteral("مشتری یکم ") + tag);
            // Its button is free while it waits: the wait shows only in its words.
            return {QStringLiteral("editStoreUser"), QStringLiteral("ارتباط با سرور بر قرار نیست"),
                    [sheet] { sheet->save(); }, [] { return false; }, [open] { return !open; }};
        }
        if (name == QLatin1String("store profile")) {
            auto* page = new StoreProfile(DB::instance(), _window.get());
            page->resize(_window->size());
            page->show();
            page->storeNameField()->setText(QStringLiteral("کافه ") + tag);
            return {
                QStringLiteral("editStoreProfile"), QStringLiteral("ارتباط با سرور بر قرار نیست"),
                [page] { page->save(); }, [page] { return page->isSaving(); },
                [page, tag] {
                    // The page stays open after a save, so the answer is read from the stored
                    // profile. The tag keeps an earlier row from counting: in a full run the lost
                    // row saves tag 17, and the late row waits for tag 18.
                    const auto rows = AccountStore(DB::instance()).getUser();
                    return !page->isSaving() && !rows.isEmpty() &&
                           rows.first().name.value_or(QString()) == QStringLiteral("کافه ") + tag;
                }};
        }
        if (name == QLatin1String("table order deletion")) {
            auto* page = new TablesOrder(DB::instance(),
                                         tableOrderServices(_connection, _invoices, _products, {}),
                                         _window.get());
            // Looks in the shared invoice state and not in the page. Both the deleting mark and
            // the removal are expected to show there.
            const auto order = [this, orderId]() -> const WaitingInvoice* {
                for (const WaitingInvoice& o : _invoices.invoices()) {
                    if (o.id == orderId) {
                        return &o;
                    }
                }
                return nullptr;
            };
            // The refusal text is empty because this form has no link down row, so it is not
            // compared.
            return {QStringLiteral("deleteOrder"), QString(),
                    [page, orderId] { page->deleteNow(orderId); },
                    [order] { return order() && order()->deleting; }, [order] { return !order(); }};
        }
        // A new employee.
        auto* sheet = new EmployeeForm(std::nullopt);
        QPointer<QWidget> open = openSheet(sheet);
        sheet->nameField()->setText(QStringLiteral("کارمند ") + tag);
        // The expected refusal is the shared wait's own text, not a literal of this form. Only the
        // link down row uses this form, so its answered closure is not called.
        return {QStringLiteral("storeEmployeeAction"), ServerAnswerWait::linkDownText(),
                [sheet] { sheet->saveButton()->click(); },
                [open, sheet] { return open && sheet->isSaving(); }, [open] { return !open; }};
    }

private slots:
    // The order counts: the devices start and fill the database first, then the orders are read
    // from it and the tile source takes the server's address.
    void initTestCase() {
        _devices = std::make_unique<TwoDevices>();
        QVERIFY2(_devices->start([] {
            DB& db = DB::instance();
            bool stored = true;
            // Once one insert fails, the && skips those after it and the callback returns false.
            for (const qint64 id : kExpenses) {
                Expense expense;
                expense.id = id;
                expense.name = QStringLiteral("برق");
                expense.date = QStringLiteral("2025-03-07");
                expense.price = QStringLiteral("40000");
                stored = stored && ExpenseStore(db).insertExpense(expense);
            }
            for (const qint64 id : kOrders) {
                WaitingInvoice order;
                order.id = id;
                order.number = QStringLiteral("0912111222") + QString::number(id % 10);
                order.tableNumber = QString::number(id);
                order.allOrders = QStringLiteral("{}");
                stored = stored && TableOrderStore(db).insertInvoice(order);
            }
            // The buyers get phones ending in 1 and 2 and one invoice each under the same phone.
            // The invoice date is the single day the club prizes form sets as its range, so both
            // can be drawn.
            for (const qint64 id : {1, 2}) {
                const QString phone = QStringLiteral("0911000000") + QString::number(id);
                stored = stored &&
                         CustomerStore(db).insertStoreUser(customertest::customer(id, phone)) &&
                         SaleInvoiceStore(db).insertStoreMainInvoice(InvoiceBuilder(9 + id)
                                                                         .phone(phone)
                                                                         .date("2025-03-07")
                                                                         .lines(kOneLineOf900000)
                                                                         .finalPrice(900000));
            }
            // A profile the save accepts: every choice made.
            return stored &&
                   db.exec(QStringLiteral("UPDATE Users SET province = 'تهران', city = 'تهران', "
                                          "status = 'کافه', area = 'منطقه 1'"));
        }),
                 qPrintable(_devices->error()));
        // Read only after the seeding above; otherwise the table order deletion would find no
        // order to delete.
        _invoices.setInvoices(TableOrderStore(DB::instance()).getInvoices());
        ManagementPorts& management = managementPorts();
        management.online = [this](QWidget*) { return _connection.online(); };
        _tiles = std::make_unique<MapTileSource>(
            _devices->server().baseAddress() + QStringLiteral("tiles/{z}/{x}/{y}.png"),
            _devices->thisFolder() + QStringLiteral("/tiles"));
        StoreProfilePorts& profile = storeProfilePorts();
        profile.connectingState = [this](QWidget*) { return &_connection; };
        profile.tiles = [this] { return _tiles.get(); };
        // Short, so that a lost or held answer ends the wait quickly. The checks allow 10 seconds,
        // which leaves room for a slow machine.
        ServerAnswerWait::setTimeoutMilliseconds(300);
    }
    // The ports' lambdas capture this, so the defaults go back before the fixture disappears. The
    // time-out is shared as well and is set to 20 seconds again.
    void cleanupTestCase() {
        managementPorts() = ManagementPorts::defaults();
        storeProfilePorts() = defaultStoreProfilePorts();
        ServerAnswerWait::setTimeoutMilliseconds(20000);
        _devices.reset();
        DB::instance().close();
    }
    // _windowLink has to exist before setOnline, which writes to it.
    void init() {
        _window = std::make_unique<QWidget>();
        _window->resize(1100, 900);
        _windowLink = new ConnectingState(_window.get());
        setOnline(true);
        _window->show();
        _devices->server().setEchoMode(TestServer::EchoMode::Normal);
    }
    // Runs after failed rows too, so it undoes whatever a row may have left. The window goes
    // first, so no form is there to take an answer released here, and emptying the withheld
    // answers lets the next late row count exactly one.
    void cleanup() {
        _window.reset();
        TestServer& server = _devices->server();
        server.setEchoMode(TestServer::EchoMode::Normal);
        server.releaseWithheld();
        if (_linkDropped) {
            // Cleared before the check, as QVERIFY returns at once when the reopening fails.
            _linkDropped = false;
            QVERIFY(_devices->reopenThisLink());
        }
    }

    // Six forms with three rows, the table order with two and the employee with one make 21 rows.
    void formsThatWaitHaveAnEnd_data() {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("answer");
        // The late answer last: it makes the change the next rows would find made.
        for (const char* form : {"new expense", "expense deletion", "new customer", "club prizes",
                                 "customer profile", "store profile", "table order deletion"}) {
            if (QLatin1String(form) != QLatin1String("table order deletion")) {
                QTest::addRow("%s, link down", form) << QString::fromLatin1(form) << "link down";
            }
            QTest::addRow("%s, answer lost", form) << QString::fromLatin1(form) << "lost";
            QTest::addRow("%s, answer late", form) << QString::fromLatin1(form) << "late";
        }
        QTest::addRow("new employee, link down") << QStringLiteral("new employee") << "link down";
    }
    // The three answers share the start and part after it: link down ends with the immediate
    // refusal, while lost and late both run into the time-out first. Lost then proves a second
    // send, late the acceptance of the delayed answer.
    void formsThatWaitHaveAnEnd() {
        QFETCH(QString, form);
        QFETCH(QString, answer);
        // Made for each row, so the exact comparisons of the error list see only this row's
        // messages.
        RecordingMessages messages;
        TestServer& server = _devices->server();
        const Form under = makeForm(form, answer == QLatin1String("late"));
        // The server's record runs on across rows, so counts are relative. In a full run the lost
        // new expense sends twice, and the late one then starts at 2 and expects 3.
        const qsizetype sentBefore = server.receivedOfType(under.sentType).size();
        if (answer == QLatin1String("link down")) {
            QVERIFY(_devices->dropThisLink());
            _linkDropped = true;
            setOnline(false);
            under.submit();
            // At once: nothing waits, nothing was sent.
            QVERIFY(!under.waiting());
            QCOMPARE(messages.texts(QStringLiteral("error")), QStringList{under.linkDownText});
            // Leaves a message sent in spite of the refusal time to reach the server before the
            // count is compared.
            QTest::qWait(50);
            QCOMPARE(server.receivedOfType(under.sentType).size(), sentBefore);
            return;
        }
        // Set before submitting, so the answer to this very send is affected. Drop loses the
        // answer for good, while Withhold keeps it for releaseWithheld.
        server.setEchoMode(answer == QLatin1String("lost") ? TestServer::EchoMode::Drop
                                                           : TestServer::EchoMode::Withhold);
        under.submit();
        // Proves first that the message did reach the server, so the time-out that follows comes
        // from the missing answer and not from a failed send.
        QTRY_COMPARE_WITH_TIMEOUT(server.receivedOfType(under.sentType).size(), sentBefore + 1,
                                  10000);
        QTRY_VERIFY_WITH_TIMEOUT(
            messages.texts(QStringLiteral("error")).contains(ServerAnswerWait::timedOutText()),
            10000);
        QVERIFY(!under.waiting());
        // The whole list is compared, so a second error or a repeated time-out message fails the
        // row.
        QCOMPARE(messages.texts(QStringLiteral("error")),
                 QStringList{ServerAnswerWait::timedOutText()});
        if (answer == QLatin1String("lost")) {
            // Ready again: a second send goes.
            server.setEchoMode(TestServer::EchoMode::Normal);
            // The same form is submitted again without being refilled, so it must have kept its
            // input through the time-out.
            under.submit();
            QTRY_COMPARE_WITH_TIMEOUT(server.receivedOfType(under.sentType).size(), sentBefore + 2,
                                      10000);
            QTRY_VERIFY_WITH_TIMEOUT(under.answered(), 10000);
            return;
        }
        // The answer that comes after the time-out is the form's own: taken, and only once.
        QCOMPARE(server.withheldCount(), 1);
        server.setEchoMode(TestServer::EchoMode::Normal);
        server.releaseWithheld();
        QTRY_VERIFY_WITH_TIMEOUT(under.answered(), 10000);
        // Still the one message from the time-out: accepting the late answer must not add another
        // error.
        QCOMPARE(messages.texts(QStringLiteral("error")),
                 QStringList{ServerAnswerWait::timedOutText()});
        // One send in all, so the change came from the held answer and not from a repeated
        // request.
        QCOMPARE(server.receivedOfType(under.sentType).size(), sentBefore + 1);
    }
};

QTEST_MAIN(FormsAnswerWaitTwoDevicesTest)
#include "forms_answer_wait_two_devices_test.moc"
