/*
 * Plays a person against four forms: the counter, the table checkout, the new table order and the
 * raw-material purchase. For each case a form is filled, one field is made to hold a refused
 * entry, its message is read, the form is changed, and _refused and _goes then press the actions
 * before and after a sound value is typed. Both compare marks of what is stored and sent, taken
 * before and after a press, and add what went wrong to a list shared by the whole row, which is
 * checked once the form is done. Each data row starts its own pair of devices, and the other
 * device's tables are read last.
 */
#include "components/number_entry.h"
#include "db/customer_store.h"
#include "db/db.h"
#include "db/product_store.h"
#include "db/raw_material_store.h"
#include "db/settings_store.h"
#include "models/held_invoice_model.h"
#include "models/order_lines.h"
#include "providers/connecting_state.h"
#include "providers/invoice_state.h"
#include "providers/notifier_store_products.h"
#include "providers/statistics_provider.h"
#include "screens/init_store_product/add_new_store_init_factor.h"
#include "screens/invoice/counter/counter_tabs.h"
#include "screens/invoice/counter/invoice_line_card.h"
#include "screens/invoice/counter/invoice_panel.h"
#include "screens/invoice/counter/searched_barcode.h"
#include "screens/invoice/table_orders/add_table_order.h"
#include "screens/invoice/table_orders/order_product_inputs.h"
#include "screens/invoice/table_orders/table_cart_line_card.h"
#include "screens/invoice/table_orders/waiting_invoice_payment.h"
#include "components/custom_modal_bottom_sheet.h"
#include "services/held_invoices_service.h"
#include "services/searched_barcode_state.h"
#include "support/action_store.h"
#include "support/next_dialog.h"
#include "support/recording_access_gate.h"
#include "support/recording_messages.h"
#include "support/shown_counter.h"
#include "support/table_order_services.h"
#include "support/two_devices.h"
#include "support/typing.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

// A refused entry holds until the person edits it, whatever the form does meanwhile. For every
// form with lines, a field is held (twenty nines, or a cash part above the bill), then the form
// rebuilds its widgets the ways it offers (a line added, a line above or below deleted, a tab
// switched and back, the invoice parked and restored, the tabs written and read back as after a
// restart, the credit switched off); then every action is
// pressed: nothing may be stored or sent, here, on the double or on the other device, and the
// held message is said again. Then the person types a sound value and the action goes: no
// hold is left on a hidden or deleted field. The same product scanned again is no rebuild but
// the person's next entry of the count, which ends the hold.
namespace heldrebuilds {

using namespace actionstore;

// Less coffee in stock and milk as a second material, for the purchase's lines.
bool seedStore() {
    return actionstore::seed({4.25, true, false});
}

// The count field of a table sheet's line of `productId`, found through the sheet's cart.
template <class Sheet>
QLineEdit* tableQuantityOf(Sheet& sheet, qint64 productId) {
    // A template lets the table checkout and the new order sheet share this search: all it asks of
    // a sheet is findChildren and cart(). The `template` keyword is required because the type of
    // `sheet` depends on the parameter.
    for (TableCartLineCard* card : sheet.template findChildren<TableCartLineCard*>()) {
        const int row = card->row();
        // findChildren also returns cards that are hidden or waiting to be deleted, so a card's
        // row may lie past the end of a cart that has just lost a line. The bound is tested first
        // because at() must not be given such an index.
        if (row < sheet.cart().lines().size() && sheet.cart().lines().at(row).id == productId) {
            return card->quantityField();
        }
    }
    // Null means the cart has no card for the product. The callers check for it before they type.
    return nullptr;
}

}  // namespace heldrebuilds

using namespace heldrebuilds;

// The form helpers are plain private methods, so Qt Test does not run them as tests; it runs just
// the private slots. QVERIFY inside a helper or a lambda returns from that function alone, and the
// caller goes on with its next statement.
class HeldEntriesRebuiltTest : public QObject {
    Q_OBJECT

    RecordingAccessGate _gate;
    // The rebuilds tried, by form, printed at the end of a row so that the log shows what was
    // covered. _refused adds to it; a case that goes straight to _goes has to add its own entry.
    QMap<QString, QStringList> _tried;
    // One text for each action that went or stayed refused. They are gathered instead of asserted
    // at once, so one run reports every broken rebuild of a form.
    QStringList _failures;

    // The held field's message, taken as the refusal happened (the widget may be gone later).
    static QString heldMessage(QLineEdit* field) {
        // An empty text stands for a field that holds nothing. The pointer has to be alive, so the
        // tests call this before the change that may delete the widget.
        return NumberEntry::heldMessage(field).value_or(QString());
    }

    // Presses each action of `actions` after the rebuild: each must leave everything as it was
    // and say `message`. Failures are kept, with what went, for the form and the rebuild.
    void _refused(TwoDevices& devices, RecordingMessages& shown, const QString& form,
                  const QString& rebuild, const QString& message,
                  const QList<std::pair<QString, std::function<void()>>>& actions) {
        _tried[form] << rebuild;
        // Without a message the entry was not held in the first place. Pressing the actions would
        // then prove nothing about the rebuild, so the case is recorded as a failure and left.
        if (message.isEmpty()) {
            _failures << QStringLiteral("%1 / %2: the field was not held").arg(form, rebuild);
            return;
        }
        for (const auto& [name, press] : actions) {
            // The mark is taken anew for each action, so something that went with the first button
            // is not blamed on the second.
            const Mark before = markOf(devices);
            // The number of errors told so far, so that mid() below keeps just those of this
            // press. With 3 told before and 4 after, mid(3) leaves the one new text, and the same
            // message said for an earlier button does not count.
            const qsizetype told = shown.texts(QStringLiteral("error")).size();
            press();
            // That nothing happens cannot be waited for, so a wrong store or send is given a fixed
            // 300 ms to show before the second mark is taken.
            QTest::qWait(300);
            const Mark after = markOf(devices);
            const QStringList said = shown.texts(QStringLiteral("error")).mid(told);
            // A changed mark is reported ahead of a missing message: once something went, what was
            // said no longer matters.
            if (after != before) {
                // All texts are passed to one arg() call, which fills the markers in a single
                // pass. With chained calls a percent sign and digit inside a message could be
                // taken for a marker.
                _failures << QStringLiteral("%1 / %2 / %3: went (frames %4 -> %5; stored %6 -> %7)")
                                 .arg(form, rebuild, name, before.frames.join(u','),
                                      after.frames.join(u','), before.here, after.here);
            } else if (!said.contains(message)) {
                // contains() on the list asks for an entry equal to the whole message, so a
                // different error, such as one about stock, does not pass for the held one.
                _failures << QStringLiteral("%1 / %2 / %3: refused without \"%4\" (said %5)")
                                 .arg(form, rebuild, name, message, said.join(u'|'));
            }
        }
    }

    // The person's sound entry is typed: `press` must now store or send.
    void _goes(TwoDevices& devices, RecordingMessages& shown, const QString& form,
               const QString& rebuild, const std::function<void()>& press) {
        // Any difference from this mark counts as gone, whether it was stored here or sent. What
        // exactly was sold is left to the checks at the end of the row.
        const Mark before = markOf(devices);
        const qsizetype told = shown.texts(QStringLiteral("error")).size();
        press();
        QElapsedTimer waited;
        waited.start();
        // Polls every 50 ms and stops at the first change, so a sale that goes quickly costs
        // little time while a slow one has up to 5 seconds.
        while (markOf(devices) == before && waited.elapsed() < 5000) {
            QTest::qWait(50);
        }
        // The loop ends in the same way for a change and for a timeout, so the mark is read once
        // more to tell them apart. The errors said since the press are put in the failure to show
        // why it was refused.
        if (markOf(devices) == before) {
            _failures << QStringLiteral("%1 / %2: the sound entry was refused too (%3)")
                             .arg(form, rebuild,
                                  shown.texts(QStringLiteral("error")).mid(told).join(u'|'));
        }
    }

    // ---- The counter ----

    struct Counter {
        // Kept apart from the shown window so that a second open() gets the same connection and
        // statistics. Being declared first, it is also destroyed after the window that was built
        // from it.
        CounterServices services;
        std::unique_ptr<ShownCounter> shown;
        // Read through `shown` at each call because a restart replaces the window. A screen or
        // field pointer taken before the restart must not be used after it.
        SearchedBarcode* screen() const { return shown->counter; }
        SearchedBarcodeState& state() const { return shown->counter->state(); }
        bool open() {
            // The assignment builds the new counter before it destroys an old one. A caller that
            // wants the old one gone first, as a restart does, has to reset `shown` itself.
            shown = std::make_unique<ShownCounter>(800, services);
            return shown->waitUntilReady();
        }
        QLineEdit* quantityOf(qint64 productId) const {
            for (InvoiceLineCard* card : screen()->panel()->lineCards()) {
                // Hidden cards are passed over, so the field returned is one the person could type
                // into. Null means that no visible line has the product, and a field found earlier
                // must be looked up again after a rebuild.
                if (card->productId() == productId && card->isVisible()) {
                    return card->quantityField();
                }
            }
            return nullptr;
        }
        // An empty invoice on the first tab, with the lines given (sugar weighing 1 kg).
        void start(const QList<qint64>& products) {
            // An earlier sale may have left its print sheet open. It is closed and the events are
            // run before the tabs beneath it are touched.
            if (CustomModalBottomSheet* sheet = screen()->printSheet()) {
                sheet->closeWith();
                QCoreApplication::processEvents();
            }
            CounterTabs* tabs = screen()->tabs();
            // Closes from the end so that the first tab is the one that stays: with three tabs,
            // indexes 2 and then 1 are closed. The case that switches tabs leaves such an extra
            // tab behind.
            while (tabs->invoiceTabs().size() > 1) {
                tabs->_executeCloseTab(int(tabs->invoiceTabs().size()) - 1);
            }
            tabs->_switchTab(0);
            // The cases share one counter, so the invoice is emptied and a credit left on by a
            // cash case is switched off. The credit has to be off before the next cash case, whose
            // click on the switch is meant to turn it on.
            state()._resetInvoice();
            if (state().hasDept()) {
                state().setHasDept(false);
            }
            for (const qint64 id : products) {
                // Whatever is neither espresso nor sugar is scanned as cake, so a new product in a
                // case's list needs a branch of its own here.
                screen()->handOverCode(id == kEspresso ? kEspressoCode
                                       : id == kSugar  ? kSugarCode
                                                       : kCakeCode,
                                       false);
            }
            QTest::qWait(50);
            // For a list without sugar the lookup gives null and nothing is typed. Where there is
            // sugar it gets a sound weight, so the espresso line is the one entry that can hold
            // the sale back.
            if (QLineEdit* sugar = quantityOf(kSugar)) {
                typeInto(sugar, QStringLiteral("1"));
            }
        }
    };

    // Runs the line cases, the repeated scan, the cash cases and a last restart on one counter,
    // each beginning with start(). The last sale uses the approve button and is followed to the
    // other device, which the checks at the end of the row rely on.
    void _counter(TwoDevices& devices, RecordingMessages& shown, ConnectingState& connection) {
        const QString form = QStringLiteral("counter");
        // Declared before the counter that points to it, so it outlives the window.
        StatisticsProvider statistics;
        Counter counter;
        counter.services.connection = &connection;
        counter.services.statistics = &statistics;
        QVERIFY(counter.open());
        // A function and not a fixed list: the screen and its buttons are fetched after the
        // rebuild, which for a restart means from the new window.
        const auto actions = [&counter] {
            SearchedBarcode* screen = counter.screen();
            return QList<std::pair<QString, std::function<void()>>>{
                {screen->approveButton()->text(),
                 [screen] { QTest::mouseClick(screen->approveButton(), Qt::LeftButton); }},
                {screen->cardReaderButton()->text(),
                 [screen] { QTest::mouseClick(screen->cardReaderButton(), Qt::LeftButton); }},
            };
        };
        const auto cardReader = [&counter] {
            QTest::mouseClick(counter.screen()->cardReaderButton(), Qt::LeftButton);
        };
        const auto parkAndRestore = [&counter] {
            // Set up before the parking, so that the answer is already in place when a dialog
            // asks.
            acceptNextDialog();
            counter.screen()->tabs()->_holdCurrentInvoice();
            const QList<HeldInvoiceData> parked = HeldInvoicesService::instance().heldInvoices();
            // last() needs a list that is not empty. The last entry is taken as the invoice parked
            // a moment ago.
            if (!parked.isEmpty()) {
                counter.screen()->tabs()->_restoreHeldInvoice(parked.last());
            }
        };
        const auto restart = [&counter] {
            // The tabs are written after a delay, so the wait runs 100 ms past it; closing sooner
            // could leave the held entry out of what is read back. The old window is then
            // destroyed before the new one is built, as in a real restart.
            QTest::qWait(CounterTabs::kPersistDelayMs + 100);
            counter.shown.reset();
            QVERIFY(counter.open());
        };
        const auto tabAndBack = [&counter] {
            // start() leaves the invoice on the first tab, so switching to index 0 returns to the
            // held line. The added tab stays until the next start() closes it.
            counter.screen()->tabs()->_addNewTab();
            counter.screen()->tabs()->_switchTab(0);
        };

        // A line's count typed as twenty nines: held at the whole stock.
        struct LineCase {
            QString rebuild;
            // Scanned in this order, which decides what is above and below: cake before espresso
            // is the line above, cake after it the line below.
            QList<qint64> lines;
            // Run after the held message is read. It must leave the espresso line in the invoice,
            // since the same line is looked up and edited afterwards.
            std::function<void()> change;
        };
        const QList<LineCase> lineCases{
            {QStringLiteral("another line added"),
             {kEspresso, kSugar},
             [&counter] { counter.screen()->handOverCode(kCakeCode, false); }},
            {QStringLiteral("a line above deleted"),
             {kCake, kEspresso, kSugar},
             [&counter] { counter.state().removeLine(kCake); }},
            {QStringLiteral("a line below deleted"),
             {kEspresso, kSugar, kCake},
             [&counter] { counter.state().removeLine(kCake); }},
            {QStringLiteral("a tab switched and back"), {kEspresso, kSugar}, tabAndBack},
            {QStringLiteral("parked and restored"), {kEspresso, kSugar}, parkAndRestore},
            {QStringLiteral("the tabs read back after a restart"), {kEspresso, kSugar}, restart},
        };
        for (const LineCase& c : lineCases) {
            counter.start(c.lines);
            QLineEdit* field = counter.quantityOf(kEspresso);
            QVERIFY(field);
            typeInto(field, kTwentyNines);
            // Read before the change, because the rebuild may delete this field; _refused compares
            // the errors with this text.
            const QString message = heldMessage(field);
            c.change();
            QTest::qWait(50);  // the event loop runs between two of the person's actions
            _refused(devices, shown, form, QStringLiteral("count: ") + c.rebuild, message,
                     actions());
            // Looked up again instead of reusing `field`, which may point to a deleted widget by
            // now.
            QLineEdit* now = counter.quantityOf(kEspresso);
            QVERIFY2(now, qPrintable(c.rebuild));
            typeInto(now, QStringLiteral("2"));
            _goes(devices, shown, form, QStringLiteral("count: ") + c.rebuild, cardReader);
        }
        // The same product scanned again is the person's next entry of the count: it ends the
        // hold, and the sale goes with one more than the line counted.
        // (A letter refused after a 2, so that one more is still within the stock.)
        counter.start({kEspresso, kSugar});
        typeInto(counter.quantityOf(kEspresso), QStringLiteral("2"));
        // Typed behind the 2 rather than in its place: the letter is refused and the field holds,
        // with 2 as the count the next scan adds to.
        typeText(counter.quantityOf(kEspresso), QStringLiteral("x"));
        QVERIFY(!heldMessage(counter.quantityOf(kEspresso)).isEmpty());
        counter.screen()->handOverCode(kEspressoCode, false);
        QTest::qWait(50);
        _tried[form] << QStringLiteral("count: the same product scanned again ends the hold");
        // Checked before the sale, so that a hold which outlived the scan is told apart from a
        // sale refused for another reason.
        QVERIFY(heldMessage(counter.quantityOf(kEspresso)).isEmpty());
        _goes(devices, shown, form, QStringLiteral("count: the same product scanned again"),
              cardReader);

        // The cash part of a credit sale typed above the bill: held at "0".
        struct CashCase {
            QString rebuild;
            std::function<void()> change;
            bool hidden = false;  // the change hides the field: it holds nothing then
        };
        // The first three leave `hidden` at its default of false and so expect a refusal. The last
        // one sets it, and its sale has to go with no further typing.
        const QList<CashCase> cashCases{
            {QStringLiteral("a tab switched and back"), tabAndBack},
            {QStringLiteral("parked and restored"), parkAndRestore},
            {QStringLiteral("the tabs read back after a restart"), restart},
            {QStringLiteral("the credit switched off"),
             [&counter] { counter.screen()->panel()->creditSwitch()->click(); }, true},
        };
        StoreUser customer;
        customer.id = kCustomer;
        customer.name = QStringLiteral("مریم");
        customer.phone = QStringLiteral("09121111111");
        for (const CashCase& c : cashCases) {
            counter.start({kEspresso});
            // The customer is chosen before the credit is switched on, so the sale that follows
            // has someone to owe the rest.
            counter.state().chooseCustomer(customer);
            counter.screen()->panel()->creditSwitch()->click();
            // The bill for one espresso has to lie between the two amounts used here: 5000 is
            // above it and is refused, 500 is a part of it and goes. A change of the seeded price
            // must keep that so.
            typeInto(counter.screen()->panel()->cashPaidField(), QStringLiteral("5000"));
            const QString message = heldMessage(counter.screen()->panel()->cashPaidField());
            c.change();
            QTest::qWait(50);  // the event loop runs between two of the person's actions
            const QString rebuild = QStringLiteral("cash part: ") + c.rebuild;
            // With the credit off there is no cash field for the person to correct, so the refusal
            // and the retyping are left out and the sale is pressed at once.
            if (c.hidden) {
                _tried[form] << rebuild;
                _goes(devices, shown, form, rebuild, cardReader);
                continue;
            }
            _refused(devices, shown, form, rebuild, message, actions());
            typeInto(counter.screen()->panel()->cashPaidField(), QStringLiteral("500"));
            _goes(devices, shown, form, rebuild, cardReader);
        }

        // The count held, the program restarted, then edited to 2: the sale goes with 2.
        counter.start({kEspresso});
        typeInto(counter.quantityOf(kEspresso), kTwentyNines);
        restart();
        typeInto(counter.quantityOf(kEspresso), QStringLiteral("2"));
        // Counted just before the press, so that exactly one more broadcast can be asked for
        // afterwards. The earlier cases have already sent theirs.
        const qsizetype sent = devices.server().storedBroadcasts(TwoDevices::kStore).size();
        QTest::mouseClick(counter.screen()->approveButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(counter.screen()->printSheet(), 10000);
        const auto broadcasts = devices.server().storedBroadcasts(TwoDevices::kStore);
        QCOMPARE(broadcasts.size(), sent + 1);
        // Waits until the other device has applied this sale, because its invoice is read from
        // there at the end of the row.
        QVERIFY2(devices.waitAppliedOnOther(broadcasts.last().id),
                 qPrintable(devices.otherOutput()));
        counter.screen()->printSheet()->closeWith();
        QCoreApplication::processEvents();
    }

    // ---- The table checkout and the new table order ----

    void _checkout(TwoDevices& devices, RecordingMessages& shown,
                   const TableOrderServices& services) {
        const QString form = QStringLiteral("table checkout");
        StoreUser customer;
        customer.id = kCustomer;
        customer.name = QStringLiteral("مریم");
        customer.phone = QStringLiteral("09121111111");
        const auto open = [&](const QList<qint64>& products) {
            QList<orderlines::NewLine> lines;
            for (const qint64 id : products) {
                lines.append({id, 1.0, 0});
            }
            // The lines are written as text and parsed again, so the sheet starts from orders in
            // their text form and not from a list put together by hand.
            auto sheet = std::make_unique<WaitingInvoicePayment>(
                DB::instance(), orderlines::parseAllOrders(orderlines::newOrderLinesText(lines)),
                QStringLiteral("0"), QString(), true, 12, services);
            sheet->resize(1000, 800);
            sheet->show();
            // Called directly so that the lines are loaded before the caller looks for a count
            // field.
            sheet->_loadInitialOrders();
            return sheet;
        };
        const auto quantityOf = [](WaitingInvoicePayment& sheet, qint64 productId) {
            return tableQuantityOf(sheet, productId);
        };
        const auto actions = [](WaitingInvoicePayment& sheet) {
            QList<std::pair<QString, std::function<void()>>> list;
            for (const char* name : {"submitButton", "editButton", "posButton"}) {
                // Looked up by object name, and findChild gives null for a name that is not there.
                // The three names have to match those set in the sheet.
                auto* button = sheet.findChild<QPushButton*>(QString::fromLatin1(name));
                list.append(
                    {button->text(), [button] { QTest::mouseClick(button, Qt::LeftButton); }});
            }
            return list;
        };
        const auto cardReader = [](WaitingInvoicePayment& sheet) {
            // Holds a reference to the sheet, so it must be used while the sheet lives. _goes runs
            // it before it returns, and the sheet is still in scope there.
            return [&sheet] { sheet.cardReader(); };
        };
        struct LineCase {
            QString rebuild;
            QList<qint64> lines;
            std::function<void(WaitingInvoicePayment&)> change;
        };
        const QList<LineCase> cases{
            {QStringLiteral("another line added"),
             {kEspresso},
             [](WaitingInvoicePayment& s) { s.productInputs()->lookUpCode(kCakeCode); }},
            {QStringLiteral("a line above deleted"),
             {kCake, kEspresso},
             [](WaitingInvoicePayment& s) { s.deleteLineNow(kCake); }},
            {QStringLiteral("a line below deleted"),
             {kEspresso, kCake},
             [](WaitingInvoicePayment& s) { s.deleteLineNow(kCake); }},
        };
        // Each case opens a sheet of its own, destroyed at the end of the turn, so no hold or line
        // carries over to the next one.
        for (const LineCase& c : cases) {
            auto sheet = open(c.lines);
            QLineEdit* field = quantityOf(*sheet, kEspresso);
            QVERIFY(field);
            typeInto(field, kTwentyNines);
            const QString message = heldMessage(field);
            c.change(*sheet);
            QTest::qWait(50);
            _refused(devices, shown, form, QStringLiteral("count: ") + c.rebuild, message,
                     actions(*sheet));
            QLineEdit* now = quantityOf(*sheet, kEspresso);
            QVERIFY2(now, qPrintable(c.rebuild));
            typeInto(now, QStringLiteral("2"));
            _goes(devices, shown, form, QStringLiteral("count: ") + c.rebuild, cardReader(*sheet));
        }
        {
            // The same product scanned again is the person's next entry of the count: it ends
            // the hold.
            auto sheet = open({kEspresso});
            typeInto(quantityOf(*sheet, kEspresso), QStringLiteral("2"));
            typeText(quantityOf(*sheet, kEspresso), QStringLiteral("x"));
            QVERIFY(!heldMessage(quantityOf(*sheet, kEspresso)).isEmpty());
            sheet->productInputs()->lookUpCode(kEspressoCode);
            QTest::qWait(50);
            _tried[form] << QStringLiteral("count: the same product scanned again ends the hold");
            QVERIFY(heldMessage(quantityOf(*sheet, kEspresso)).isEmpty());
            _goes(devices, shown, form, QStringLiteral("count: the same product scanned again"),
                  cardReader(*sheet));
        }

        // The cash part above the bill, then the credit switched off: the hidden part holds
        // nothing.
        auto sheet = open({kEspresso});
        sheet->chooseCustomer(customer);
        sheet->customerField()->setText(customer.phone);
        sheet->creditSwitch()->setChecked(true);
        typeInto(sheet->cashField(), QStringLiteral("5000"));
        const QString rebuild = QStringLiteral("cash part: the credit switched off");
        _tried[form] << rebuild;
        // The hold is confirmed while the field is still shown. Otherwise a sale that goes after
        // the switch could just mean that nothing was held.
        QVERIFY(!heldMessage(sheet->cashField()).isEmpty());
        sheet->creditSwitch()->setChecked(false);
        _goes(devices, shown, form, rebuild, cardReader(*sheet));
    }

    void _newOrder(TwoDevices& devices, RecordingMessages& shown,
                   const TableOrderServices& services) {
        const QString form = QStringLiteral("new table order");
        struct Case {
            QString rebuild;
            QList<qint64> lines;
            std::function<void(AddStoreNewInvoice&)> change;
        };
        // deleteLine takes a position and not a product id. Cake is chosen first in the second
        // case and so sits at 0; in the third it is chosen after espresso and sits at 1.
        const QList<Case> cases{
            {QStringLiteral("another product added"),
             {kEspresso},
             [](AddStoreNewInvoice& s) { s._toggleSelection(kCake); }},
            {QStringLiteral("a line above deleted"),
             {kCake, kEspresso},
             [](AddStoreNewInvoice& s) { s.deleteLine(0); }},
            {QStringLiteral("a line below deleted"),
             {kEspresso, kCake},
             [](AddStoreNewInvoice& s) { s.deleteLine(1); }},
        };
        const auto quantityOf = [](AddStoreNewInvoice& sheet, qint64 productId) {
            return tableQuantityOf(sheet, productId);
        };
        int table = 4;  // each order at a table of its own: a table holds one open order
        for (const Case& c : cases) {
            AddStoreNewInvoice sheet(DB::instance(), services);
            sheet.resize(1000, 800);
            sheet.show();
            // Counts up before use, so the three cases take tables 5, 6 and 7, the same three that
            // are given to the table services. A fourth case would need another table in that
            // list.
            sheet.selectTable(QString::number(++table));
            for (const qint64 id : c.lines) {
                sheet._toggleSelection(id);
            }
            QLineEdit* field = quantityOf(sheet, kEspresso);
            QVERIFY(field);
            typeInto(field, kTwentyNines);
            const QString message = heldMessage(field);
            c.change(sheet);
            QTest::qWait(50);
            // The refused submit must also leave the sheet open, because the count is corrected
            // and submitted on this same sheet.
            _refused(devices, shown, form, QStringLiteral("count: ") + c.rebuild, message,
                     {{QStringLiteral("ثبت سفارش"), [&sheet] { sheet.submit(); }}});
            QLineEdit* now = quantityOf(sheet, kEspresso);
            QVERIFY2(now, qPrintable(c.rebuild));
            typeInto(now, QStringLiteral("2"));
            _goes(devices, shown, form, QStringLiteral("count: ") + c.rebuild,
                  [&sheet] { sheet.submit(); });
            QTest::qWait(300);  // the double's answer closes the sheet
        }
    }

    // ---- The raw-material purchase ----

    void _purchase(TwoDevices& devices, RecordingMessages& shown, ConnectingState& connection) {
        const QString form = QStringLiteral("raw-material purchase");
        const auto material = [](AddNewStoreInitFactor& sheet, qint64 id) {
            for (const StoreInitProduct& m : sheet.materials()) {
                if (m.id == id) {
                    return m;
                }
            }
            // An id the sheet does not list gives a default material, so the cases have to use
            // materials that were seeded.
            return StoreInitProduct();
        };
        // The beans' field of `kind` (their count field is the only one: milk is stepped).
        const auto beansField = [](AddNewStoreInitFactor& sheet, bool price) -> QLineEdit* {
            for (int i = 0; i < sheet.lines().size(); ++i) {
                if (sheet.lines().at(i).productId == kBeans) {
                    return price ? sheet.priceFields().value(i) : sheet.countFields().value(0);
                }
            }
            return nullptr;
        };
        struct Case {
            QString rebuild;
            // Chooses which of the beans' two fields is held, and the same one is looked up again
            // after the change.
            bool price;
            QList<qint64> lines;
            std::function<void(AddNewStoreInitFactor&)> change;
        };
        const QList<Case> cases{
            {QStringLiteral("count: another material added"),
             false,
             {kBeans},
             [&](AddNewStoreInitFactor& s) { s.onSelectProduct(material(s, kMilk)); }},
            {QStringLiteral("count: a line above deleted"),
             false,
             {kMilk, kBeans},
             [](AddNewStoreInitFactor& s) { s.removeLine(0); }},
            {QStringLiteral("count: a line below deleted"),
             false,
             {kBeans, kMilk},
             [](AddNewStoreInitFactor& s) { s.removeLine(1); }},
            {QStringLiteral("price: another material added"),
             true,
             {kBeans},
             [&](AddNewStoreInitFactor& s) { s.onSelectProduct(material(s, kMilk)); }},
        };
        // Raised before each sheet, so the four cases get the codes 501 to 504 and the repeated
        // pick 505. No two purchases share a code.
        int number = 500;
        for (const Case& c : cases) {
            AddNewStoreInitFactor sheet(DB::instance(), &connection);
            sheet.resize(900, 900);
            sheet.show();
            sheet.factorCodeField()->setText(QString::number(++number));
            for (const qint64 id : c.lines) {
                sheet.onSelectProduct(material(sheet, id));
            }
            QLineEdit* field = beansField(sheet, c.price);
            QVERIFY2(field, qPrintable(c.rebuild));
            typeInto(field, kTwentyNines);
            const QString message = heldMessage(field);
            c.change(sheet);
            QTest::qWait(50);
            _refused(devices, shown, form, c.rebuild, message,
                     {{sheet.saveButton()->text(),
                       [&sheet] { QTest::mouseClick(sheet.saveButton(), Qt::LeftButton); }}});
            QLineEdit* now = beansField(sheet, c.price);
            QVERIFY2(now, qPrintable(c.rebuild));
            typeInto(now, QStringLiteral("2"));
            _goes(devices, shown, form, c.rebuild, [&sheet] { sheet.save(); });
            QTest::qWait(300);  // the double's answer closes the sheet
        }
        // The same material picked again is the person's next entry of the count: it ends the
        // hold, and the purchase goes with one more.
        {
            AddNewStoreInitFactor sheet(DB::instance(), &connection);
            sheet.resize(900, 900);
            sheet.show();
            sheet.factorCodeField()->setText(QString::number(++number));
            sheet.onSelectProduct(material(sheet, kBeans));
            QLineEdit* field = beansField(sheet, false);
            QVERIFY(field);
            // A letter refused after a 2, so that one more is a count a purchase takes.
            typeInto(field, QStringLiteral("2"));
            typeText(field, QStringLiteral("x"));
            QVERIFY(!heldMessage(field).isEmpty());
            sheet.onSelectProduct(material(sheet, kBeans));
            QTest::qWait(50);
            const QString rebuild = QStringLiteral("count: the same material picked again");
            _tried[form] << rebuild + QStringLiteral(" ends the hold");
            QLineEdit* now = beansField(sheet, false);
            QVERIFY(now);
            QVERIFY(heldMessage(now).isEmpty());
            // The hold has to be gone from the line's own data as well as from the widget, since a
            // rebuilt field could take it up again from there.
            QVERIFY(sheet.lines().at(0).countHold == std::nullopt);
            // The 2 that was typed plus one for the second pick. The refused letter adds nothing.
            QCOMPARE(sheet.lines().at(0).count, 3.0);
            _goes(devices, shown, form, rebuild, [&sheet] { sheet.save(); });
            QTest::qWait(300);
        }
    }

private slots:
    void initTestCase() {
        // Every access question is granted, so a refusal in these tests comes from the form and
        // not from a missing right.
        _gate.answer = [](AccessFlag) { return FlagAnswer::Granted; };
    }

    // Each form on a store of its own, so what one form wrongly sold cannot hide another's fault
    // behind a stock refusal.
    void heldThroughEveryRebuild_data() {
        QTest::addColumn<QString>("form");
        // These names choose the branch in the test below, where any name it does not recognise
        // runs the counter. A new form needs both a row here and a branch there.
        for (const char* form :
             {"raw-material purchase", "table checkout", "new table order", "counter"}) {
            QTest::newRow(form) << QString::fromUtf8(form);
        }
    }
    void heldThroughEveryRebuild() {
        QFETCH(QString, form);
        // The same test object serves all rows, so the lists of the row before are emptied first.
        _tried.clear();
        _failures.clear();
        TwoDevices devices;
        QVERIFY2(devices.start(seedStore), qPrintable(devices.error()));
        // The double's stock has to cover all sales of a row, or a sound entry would be refused
        // for lack of stock. In the counter row sugar is weighed at 1 in seven sales, 7 in all,
        // which is within 11.75.
        devices.server().setStoreStock(TwoDevices::kStore,
                                       {{kEspresso, 40.0}, {kSugar, 11.75}, {kCake, 100.0}});
        RecordingMessages shown;
        ConnectingState connection;
        connection.setTextMain(ConnectingState::onlineText());
        InvoiceState invoices;
        NotifierStoreProducts products;
        // Read once the devices have started, as the seeding they were given fills the store these
        // products come from.
        products.setProducts(ProductStore(DB::instance()).getProducts(500));
        const TableOrderServices services =
            tableOrderServices(connection, invoices, products,
                               {QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7")});

        if (form == QLatin1String("raw-material purchase")) {
            _purchase(devices, shown, connection);
        } else if (form == QLatin1String("table checkout")) {
            _checkout(devices, shown, services);
        } else if (form == QLatin1String("new table order")) {
            _newOrder(devices, shown, services);
        } else {
            _counter(devices, shown, connection);
        }
        // Both lists are printed before the check on _failures, which leaves the function when it
        // fails.
        for (auto it = _tried.cbegin(); it != _tried.cend(); ++it) {
            qInfo().noquote() << it.key() + QStringLiteral(": ") +
                                     it.value().join(QStringLiteral("; "));
        }
        for (const QString& failure : std::as_const(_failures)) {
            qWarning().noquote() << failure;
        }
        QVERIFY2(_failures.isEmpty(),
                 qPrintable(QString::number(_failures.size()) +
                            QStringLiteral(" actions went or stayed refused")));

        // No figure the program put in a held field reached the other device.
        const auto broadcasts = devices.server().storedBroadcasts(TwoDevices::kStore);
        // The reads below look at the other device's own tables, so the last broadcast has to be
        // applied there first. A row that sent nothing has nothing to wait for.
        if (!broadcasts.isEmpty()) {
            QVERIFY(devices.waitAppliedOnOther(broadcasts.last().id));
        }
        // A purchase that went with a count of twenty nines would lift this stock far above 100,
        // while the counts typed on purpose are 2 and 3.
        QVERIFY(
            devices.otherValue(QStringLiteral("SELECT count FROM StoreInitProducts WHERE id = 7"))
                .toDouble() < 100);
        // A held count stands at the whole stock, so selling it would have left 0 here.
        QVERIFY(devices.otherValue(QStringLiteral("SELECT count FROM StoreProducts WHERE id = 11"))
                    .toDouble() > 0);
        if (form == QLatin1String("counter")) {
            const auto sold =
                devices.otherRows(QStringLiteral("SELECT allOrders FROM StoreMainInvoices"));
            // One invoice is expected in this table, holding a count of 2, the value typed after
            // the last restart. Its broadcast was waited for in _counter.
            QCOMPARE(sold.size(), 1);
            QVERIFY(sold.first()
                        .value(QStringLiteral("allOrders"))
                        .toString()
                        .contains(QStringLiteral("\"count\":2")));
        }
    }
};

// Creates the QApplication that the widgets need and runs the private slots. The moc file is
// included below because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(HeldEntriesRebuiltTest)
#include "held_entries_rebuilt_test.moc"
