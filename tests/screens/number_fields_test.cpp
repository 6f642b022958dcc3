/*
 * Builds the program's screens and forms, puts hostile text into their number fields and checks
 * that no field ends up with a value outside its rule. _walk() does this for one view at a time,
 * using the store that initTestCase() prepares, and the page, view and sheet tests feed it. A
 * second part runs on two linked devices: the action helpers spoil one field, press the form's
 * main button through _heldAction() and compare marks taken before and after, so anything stored
 * or sent shows. The helpers assert with macros that leave only the helper itself, so some callers
 * ask whether the test has failed before going on.
 */
#include "components/custom_modal_bottom_sheet.h"
#include "components/decimal_field.h"
#include "components/number_entry.h"
#include "constants.h"
#include "db/customer_store.h"
#include "db/db.h"
#include "db/product_store.h"
#include "db/raw_material_store.h"
#include "db/sale_invoice_store.h"
#include "db/settings_store.h"
#include "models/order_lines.h"
#include "providers/connecting_state.h"
#include "providers/invoice_state.h"
#include "providers/notifier_store_products.h"
#include "providers/statistics_provider.h"
#include "screens/init_store_product/add_init_store_product_formula.h"
#include "screens/init_store_product/add_new_formula.h"
#include "screens/init_store_product/edit_formula.h"
#include "screens/init_store_product/formula_materials_editor.h"
#include "screens/invoice/counter/counter_key_handler.h"
#include "screens/invoice/counter/counter_tabs.h"
#include "screens/invoice/counter/invoice_line_card.h"
#include "screens/invoice/counter/invoice_panel.h"
#include "screens/invoice/counter/searched_barcode.h"
#include "screens/invoice/table_orders/waiting_invoice_payment.h"
#include "services/searched_barcode_state.h"
#include "route/view_factory.h"
#include "screens/auth/login_screen.h"
#include "screens/auth/otp_code_field.h"
#include "screens/auth/sign_up_screen.h"
#include "screens/dept/debt_payment_sheet.h"
#include "screens/employees/attendance_form.h"
#include "screens/employees/employee_form.h"
#include "screens/employees/salary_slip_form.h"
#include "screens/entry_point/entry_pages.h"
#include "screens/expenses/add_new_expense.h"
#include "screens/init_store_product/add_new_store_init_factor.h"
#include "screens/init_store_product/add_init_store_product.h"
#include "screens/invoice/counter/line_edit_dialog.h"
#include "screens/invoice/detail/edit_store_invoice.h"
#include "screens/invoice/table_orders/add_table_order.h"
#include "screens/profile_screen/add_address.h"
#include "screens/setting/increase_message_count.h"
#include "screens/setting/tables.h"
#include "screens/store_products/add_product_count.h"
#include "screens/store_products/bulk_price_sheet.h"
#include "screens/store_products/minus_product_count.h"
#include "screens/store_provider/add_new_store_provider.h"
#include "screens/store_users/add_new_user.h"
#include "screens/store_users/select_product.h"
#include "support/action_store.h"
#include "support/recording_access_gate.h"
#include "support/recording_messages.h"
#include "support/shown_counter.h"
#include "support/signed_in_store.h"
#include "support/table_order_services.h"
#include "support/two_devices.h"
#include "support/typing.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QWindow>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>
#include <memory>

// Every number field of every screen the page table builds (and the views and sheets opened from
// them that this test can build), found by walking the widget trees, takes the same hostile
// entries: letters, Persian and Arabic-Indic digits, a sign, nothing, twenty nines and a pasted
// " 1 2 3 ". Each must leave the field holding a valid bounded value or refuse the entry. A field
// that takes numbers outside the one number entry (its own validator or digit hints) fails.
namespace {

using namespace actionstore;

constexpr qint64 kProductId = 1;
constexpr qint64 kWeighedId = 2;

// One hostile entry. With `pasted` set the text is inserted in one piece, otherwise it is typed
// key by key; a field may treat the two differently, so both ways are used.
struct Entry {
    const char* name;
    QString text;
    bool pasted;
};

const QList<Entry>& entries() {
    static const QList<Entry> list{
        {"letters", QStringLiteral("abc"), false},
        {"Persian digits", QStringLiteral("۱۲۳"), false},
        {"Arabic-Indic digits", QStringLiteral("١٢٣"), false},
        {"a sign", QStringLiteral("-5"), false},
        {"nothing", QString(), false},
        {"twenty nines", QStringLiteral("99999999999999999999"), true},
        {"pasted blanks", QStringLiteral(" 1 2 3 "), true},
    };
    return list;
}

// Whether 123 is a value the rule takes (a table number up to 100 would refuse its last digit).
bool takes123(const numberentry::Rule& rule) {
    // A code is a row of digits and not an amount, so only its length decides; for any other rule
    // 123 has to lie between min and max.
    return rule.code ? rule.maxDigits >= 3 : rule.max >= 123 && rule.min <= 123;
}

// A function without parameters, so it can be handed to TwoDevices::start() as its seeding step.
bool seedActionStore() {
    return actionstore::seed({10, false, true});
}

// Returns the form in the sheet opened last, or null when no sheet is open or that sheet holds
// another kind of form. Callers close earlier sheets first, so that the last one is the one they
// mean.
template <class Form>
Form* openForm(QWidget* window) {
    const auto sheets = CustomModalBottomSheet::openSheets(window);
    return sheets.isEmpty() ? nullptr : qobject_cast<Form*>(sheets.last()->view());
}

// Spin boxes and editable combo boxes contain a line edit of their own. Looking up the chain of
// parents tells these inner fields from the ones a form created itself, and the walk leaves them
// out.
bool insideOtherControl(const QLineEdit* field) {
    for (const QObject* p = field->parent(); p; p = p->parent()) {
        if (qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractSpinBox*>(p)) {
            return true;
        }
    }
    return false;
}

}  // namespace

// The helpers with a leading underscore are plain private methods and not slots, so Qt Test does
// not run them as tests; the slots further down call them.
class NumberFieldsTest : public QObject {
    Q_OBJECT

    RecordingAccessGate _gate;
    // Sum over all walks that ran to their end, reported in cleanupTestCase().
    int _visitedTotal = 0;
    // Screen name to the list of "field → action" texts, printed by _printPressed() as a record of
    // which presses were really tried.
    QMap<QString, QStringList> _pressed;

    // Runs `press` (the form's primary action pressed after a refused or replaced entry into
    // `held`) and says whether the field was held, the press stored and sent nothing, and it
    // said the field's message again. The pressed actions are listed per screen.
    bool _heldAction(TwoDevices& devices, RecordingMessages& shown, const QString& screen,
                     QLineEdit* held, const QString& field, const QString& action,
                     const std::function<void()>& press) {
        // The field is held before the press, and the press says its message again.
        const std::optional<QString> message = NumberEntry::heldMessage(held);
        // The mark and the number of errors are taken right before the press, so entering the bad
        // value, which may itself show an error, does not count as a result of the press.
        const Mark before = markOf(devices);
        const qsizetype errors = shown.texts(QStringLiteral("error")).size();
        press();
        // Leaves time for a wrongly accepted press to store or send something, since that may
        // happen after the click returns. Without the wait the second mark could be taken too
        // early to show it.
        QTest::qWait(300);
        const Mark after = markOf(devices);
        const QStringList told = shown.texts(QStringLiteral("error")).mid(errors);
        _pressed[screen] << QStringLiteral("%1 → %2").arg(field, action);
        // A field that was not held has no message, and then this is false, so a form that does
        // nothing for some other reason does not pass as holding the entry.
        const bool saidAgain = message && told.contains(*message);
        if (after == before && saidAgain) {
            return true;
        }
        // The placeholders are filled by number and not by position in the text: five strings for
        // %1 to %5, the two broadcast counts for %6 and %7, then four strings for %8 to %11. That
        // is why %11, the held message, can stand near the front.
        qWarning().noquote() << QStringLiteral(
                                    "%1 / %2 / %3: held with \"%11\"; frames %4 -> %5, "
                                    "broadcasts %6 -> %7, stored \"%8\" -> \"%9\", told %10")
                                    .arg(screen, field, action, before.frames.join(u','),
                                         after.frames.join(u','))
                                    .arg(before.broadcasts)
                                    .arg(after.broadcasts)
                                    .arg(before.here, after.here, told.join(u'|'),
                                         message.value_or(QStringLiteral("nothing")));
        return false;
    }
    // The counter: each line quantity (typed, and past the stock through the line dialogs, the
    // catalogue's chosen quantity, plus and a scan of the same product), the invoice discount and
    // the cash part pressed with "ثبت فاکتور" and "کارتخوان"; a scanner's burst into each of its
    // fields; then a sound sale.
    void _counterActions(TwoDevices& devices, RecordingMessages& shown,
                         ConnectingState& connection) {
        // Declared before the counter because the services point to it; locals are destroyed in
        // reverse order, so it outlives the counter that uses it.
        StatisticsProvider statistics;
        CounterServices services;
        services.connection = &connection;
        services.statistics = &statistics;
        services.responseTimeoutMs = 4000;
        ShownCounter shownCounter(800, services);
        SearchedBarcode* counter = shownCounter.counter;
        QVERIFY(shownCounter.waitUntilReady());
        const QString screen = QStringLiteral("SearchedBarcode");
        InvoicePanel* panel = counter->panel();
        counter->handOverCode(kEspressoCode, false);
        counter->handOverCode(kSugarCode, false);
        QTRY_COMPARE(panel->lineCards().size(), 2);
        QCOMPARE(counter->state().cartItems().at(0).id, kEspresso);
        QLineEdit* counted = panel->lineCards().at(0)->quantityField();
        QLineEdit* weighed = panel->lineCards().at(1)->quantityField();
        typeInto(weighed, QStringLiteral("1"));
        StoreUser customer;
        customer.id = kCustomer;
        customer.name = QStringLiteral("مریم");
        customer.phone = QStringLiteral("09121111111");
        counter->state().chooseCustomer(customer);

        struct Case {
            QLineEdit* field;
            QString name;
            QString typed;
            QString settled;  // a sound entry afterwards, typed by the person
            // Where set, the entry comes by another path than typing into the field (a line
            // dialog, the catalogue's chosen quantity, plus, a scan of the same product).
            std::function<void()> enter = {};
        };
        SearchedBarcodeState& state = counter->state();
        // The result is dereferenced without a check, so the espresso has to be among the seeded
        // products.
        const StoreProducts espresso = *ProductStore(DB::instance()).getProductById(kEspresso);
        // Wraps a step so that the espresso line first stands at exactly its stock of 40. One plus
        // or one more scan then asks for 41, the smallest step past the stock.
        const auto atTheStockThen = [counted](const std::function<void()>& more) {
            return [counted, more] {
                typeInto(counted, QStringLiteral("40"));
                more();
            };
        };
        const auto plusOfLine = [panel] {
            QTest::mouseClick(
                panel->lineCards().at(0)->findChild<QToolButton*>(QStringLiteral("linePlus")),
                Qt::LeftButton);
        };
        // Where a case has its own way of entering, the `typed` text is never typed and serves
        // only as a label, as "+" and "scan" show. Twenty nines test the bound of the field
        // itself; 41, 999 and 90000 test limits that come from the stock or the total.
        const QList<Case> cases{
            {counted, QStringLiteral("line quantity (counted)"), kTwentyNines, QStringLiteral("1")},
            {counted, QStringLiteral("line quantity (counted), above the stock of 40"),
             QStringLiteral("41"), QStringLiteral("1")},
            {weighed, QStringLiteral("line quantity (weighed)"), kTwentyNines, QStringLiteral("1")},
            {panel->offField(), QStringLiteral("invoice discount"), kTwentyNines, QString()},
            {panel->cashPaidField(), QStringLiteral("cash part"), kTwentyNines, QString()},
            {panel->cashPaidField(), QStringLiteral("cash part, above the total"),
             QStringLiteral("90000"), QString()},
            {counted, QStringLiteral("«تغییر تعداد کالا» above the stock"), QStringLiteral("999"),
             QStringLiteral("1"), [&state] { state.applyQuantityDialogText(0, "999"); }},
            {weighed, QStringLiteral("«تغییر وزن کالا» above the stock"), QStringLiteral("999"),
             QStringLiteral("1"), [&state] { state.applyQuantityDialogText(1, "999"); }},
            {counted, QStringLiteral("«افزودن با تعداد دلخواه...» above the stock"),
             QStringLiteral("999"), QStringLiteral("1"),
             [&state, espresso] { state._addProductWithCustomQty(espresso, 999); }},
            {counted, QStringLiteral("plus past the stock"), QStringLiteral("+"),
             QStringLiteral("1"), atTheStockThen(plusOfLine)},
            {counted, QStringLiteral("the same product scanned past the stock"),
             QStringLiteral("scan"), QStringLiteral("1"),
             atTheStockThen([counter] { counter->handOverCode(kEspressoCode, false); })},
        };
        for (const Case& c : cases) {
            const bool cash = c.field == panel->cashPaidField();
            // The credit switch has to be on for the cash cases and off for the others. A click
            // toggles it, so it is clicked only when it stands the wrong way.
            if (panel->creditSwitch()->isChecked() != cash) {
                panel->creditSwitch()->click();
            }
            const QString field = QStringLiteral("%1 \"%2\"").arg(c.name, c.typed.left(8));
            // Both ways of closing the sale are tried, and the bad entry is made again before each
            // press, so the second button does not depend on what the first press left behind.
            for (QPushButton* button : {counter->approveButton(), counter->cardReaderButton()}) {
                if (c.enter) {
                    c.enter();
                    // Entries that go through the state reach the field by way of updates, so
                    // pending events are handled before the hold is looked at.
                    QCoreApplication::processEvents();
                } else {
                    typeInto(c.field, c.typed);
                }
                QVERIFY2(_heldAction(devices, shown, screen, c.field, field, button->text(),
                                     [button] { QTest::mouseClick(button, Qt::LeftButton); }),
                         qPrintable(field));
            }
            // A sound entry ends the hold. Were it left in place, the next case would press the
            // button with two spoiled fields and could not tell which one stopped the sale.
            typeInto(c.field, c.settled);
            QVERIFY2(!NumberEntry::isRefused(c.field), qPrintable(field));
        }
        if (panel->creditSwitch()->isChecked()) {
            panel->creditSwitch()->click();
        }

        // A burst of the scanner into whichever field has the focus leaves it as it was, adds
        // the cake once and leaves no digit of its code in the invoice's tab.
        const auto cakes = [counter] {
            for (const StoreProducts& line : counter->state().cartItems()) {
                if (line.id == kCake) {
                    return line.pSaleCount;
                }
            }
            return 0.0;
        };
        // Keys go to the native window and not to a widget, so they travel the way of real key
        // presses and whatever watches the keyboard sees them before the focused field does.
        QWindow* window = shownCounter.window.windowHandle();
        // Each field is given a plausible text first, so a burst that replaces, clears or extends
        // it can be told from one that leaves it alone. Two of the fields hold names or search
        // text and not numbers.
        const QList<std::pair<QLineEdit*, QString>> bursts{
            {panel->customerPhoneField(), QStringLiteral("0912")},
            {panel->customerNameField(), QStringLiteral("مریم")},
            {panel->productSearchField(), QStringLiteral("کی")},
            {panel->offField(), QStringLiteral("500")},
            {counted, QStringLiteral("2")},
            {panel->cashPaidField(), QStringLiteral("1000")},
        };
        for (const auto& [field, before] : bursts) {
            const bool cash = field == panel->cashPaidField();
            if (panel->creditSwitch()->isChecked() != cash) {
                panel->creditSwitch()->click();
            }
            typeInto(field, before);
            QTest::qWait(CounterKeyHandler::kPauseMs + 50);  // the person's typing has ended
            const double cakesBefore = cakes();
            // The keys follow the focus, so without this check a burst could miss the field and
            // the test would still pass.
            QVERIFY(field->hasFocus());
            for (const QChar c : kCakeCode) {
                QTest::keyClick(window, c.toLatin1());
            }
            // Return ends the burst as a scanner does; it must neither press a button nor change
            // the field.
            QTest::keyClick(window, Qt::Key_Return);
            QCoreApplication::processEvents();
            const QString where = QStringLiteral("burst into %1").arg(field->objectName());
            _pressed[screen] << where;
            QVERIFY2(field->text() == before,
                     qPrintable(where + QStringLiteral(": ") + field->text()));
            QVERIFY2(!NumberEntry::isRefused(field), qPrintable(where));
            QVERIFY2(cakes() == cakesBefore + 1, qPrintable(where));
            CounterTabs* tabs = counter->tabs();
            // Writes what the screen now shows into the active tab, so the values checked next are
            // the current ones and not those of the last change of tab.
            tabs->_saveCurrentScreenToTab(tabs->activeTabIndex());
            const HeldInvoiceData& tab = tabs->invoiceTabs().at(tabs->activeTabIndex());
            // The customer, the amounts and both forms of every line's quantity are collected.
            // They are joined with blanks, so digits of neighbouring values cannot run together
            // into the sought "6260" by accident.
            QStringList kept{tab.customerName, tab.customerPhone, QString::number(tab.invoiceOff),
                             QString::number(tab.invoiceDebt)};
            for (const StoreProducts& line : tab.items) {
                kept << line.quantityText << QString::number(line.pSaleCount);
            }
            QVERIFY2(!kept.join(u' ').contains(QStringLiteral("6260")),
                     qPrintable(where + QStringLiteral(": ") + kept.join(u' ')));
        }
        if (panel->creditSwitch()->isChecked()) {
            panel->creditSwitch()->click();
        }

        // The discount of 500 stayed through its burst: the sale goes with it, to both devices
        // (to no customer: the phone typed before its burst is half a number).
        typeInto(panel->customerPhoneField(), QString());
        typeInto(panel->customerNameField(), QString());
        typeInto(panel->offField(), QStringLiteral("500"));
        // Broadcasts are counted from here, so exactly one more must appear for the sale.
        const qsizetype before = devices.server().storedBroadcasts(TwoDevices::kStore).size();
        QTest::mouseClick(counter->approveButton(), Qt::LeftButton);
        // The print sheet appears when the sale has gone through, which takes a round trip to the
        // server, hence the longer limit of ten seconds. On a failure the end of the recorded
        // errors is shown as the likely reason.
        QTRY_VERIFY2_WITH_TIMEOUT(
            counter->printSheet(),
            qPrintable(shown.texts(QStringLiteral("error")).join(u'|').right(300)), 10000);
        const auto broadcasts = devices.server().storedBroadcasts(TwoDevices::kStore);
        QCOMPARE(broadcasts.size(), before + 1);
        // Both devices must have applied the broadcast before the other one's table is read, or
        // the query could come before the row.
        QVERIFY(devices.waitAppliedHere(broadcasts.last().id));
        QVERIFY2(devices.waitAppliedOnOther(broadcasts.last().id),
                 qPrintable(devices.otherOutput()));
        // One row in all, with the discount of 500, shows two things: the sound sale arrived
        // complete, and none of the held presses before it had left an invoice.
        const auto sold = devices.otherRows(QStringLiteral("SELECT off FROM StoreMainInvoices"));
        QCOMPARE(sold.size(), 1);
        QCOMPARE(sold.first().value(QStringLiteral("off")).toLongLong(), qint64(500));
        counter->printSheet()->closeWith();
    }

    // The formula forms: the beans' amount typed as twenty nines, the save pressed.
    void _formulaActions(TwoDevices& devices, RecordingMessages& shown) {
        QWidget window;
        auto* link = new ConnectingState(&window);  // the forms find the link in their window
        link->setTextMain(ConnectingState::onlineText());
        window.resize(1000, 900);
        window.show();
        NotifierStoreProducts products;
        // The products are loaded by hand because this test builds the forms without the page that
        // would supply them; the new formula's form is given this object.
        products.setProducts(ProductStore(DB::instance()).getProducts(500));
        auto* list = new AddInitStoreProductFormula(DB::instance(), nullptr, &window);
        list->resize(900, 800);
        list->show();
        // The seeded store has one formula, the one that is opened for editing as row 0.
        QTRY_COMPARE(list->rows().size(), 1);

        list->openEditFormula(0);
        auto* edit = openForm<EditFormula>(&window);
        QVERIFY(edit);
        typeInto(edit->materials()->amountFields().at(0), kTwentyNines);
        QVERIFY(_heldAction(
            devices, shown, QStringLiteral("EditFormula"), edit->materials()->amountFields().at(0),
            QStringLiteral("amount of the beans \"99999999\""), edit->saveButton()->text(),
            [edit] { QTest::mouseClick(edit->saveButton(), Qt::LeftButton); }));
        // The edit sheet is closed and its pending events are handled before the next form opens,
        // so that openForm() finds the new form in the last sheet.
        for (CustomModalBottomSheet* sheet : CustomModalBottomSheet::openSheets(&window)) {
            sheet->closeWith();
        }
        QCoreApplication::processEvents();

        customModalBottomSheet(&window, new AddNewFormula(DB::instance(), &products),
                               [list](const QVariant& r) { list->onNewFormula(r); });
        auto* form = openForm<AddNewFormula>(&window);
        QVERIFY(form);
        // A product and a material are chosen as a person would, so the amount is the only spoiled
        // part of the form and its message is the one that the press has to repeat.
        form->onSelectMainProduct(*products.findProduct(kCake));
        form->materials()->onSelectInitProduct(form->materials()->materials().at(0));
        typeInto(form->materials()->amountFields().at(0), kTwentyNines);
        QVERIFY(_heldAction(devices, shown, QStringLiteral("AddNewFormula"),
                            form->materials()->amountFields().at(0),
                            QStringLiteral("amount of the beans \"99999999\""),
                            form->saveButton()->text(),
                            [form] { QTest::mouseClick(form->saveButton(), Qt::LeftButton); }));
        for (CustomModalBottomSheet* sheet : CustomModalBottomSheet::openSheets(&window)) {
            sheet->closeWith();
        }
        QCoreApplication::processEvents();
    }

    // The table order sheet and the table checkout.
    void _tableActions(TwoDevices& devices, RecordingMessages& shown, ConnectingState& connection) {
        InvoiceState invoices;
        NotifierStoreProducts products;
        products.setProducts(ProductStore(DB::instance()).getProducts(500));
        // The services are given one table, "5", which the order below selects.
        TableOrderServices services =
            tableOrderServices(connection, invoices, products, {QStringLiteral("5")});

        // A count typed past the bound and one "+" after it: never a count no table is served.
        {
            // The inner block destroys the order sheet before the checkout is built, so the two do
            // not exist side by side.
            AddStoreNewInvoice sheet(DB::instance(), services);
            sheet.resize(1000, 800);
            sheet.show();
            sheet.selectTable(QStringLiteral("5"));
            // Selecting the espresso adds its line, and with it the one quantity field looked up
            // next.
            sheet._toggleSelection(kEspresso);
            const auto fields = sheet.findChildren<QLineEdit*>(QStringLiteral("lineQuantity"));
            QCOMPARE(fields.size(), 1);
            typeInto(fields.first(), kTwentyNines);
            auto* plus = sheet.findChild<QToolButton*>(QStringLiteral("linePlus"));
            QVERIFY(plus);
            QVERIFY(_heldAction(devices, shown, QStringLiteral("AddStoreNewInvoice"),
                                fields.first(), QStringLiteral("count \"99999999\""),
                                QStringLiteral("ثبت سفارش"), [&sheet] { sheet.submit(); }));
            // "+" is the person's next entry: the hold ends, and 1,000 is more than the 40 in
            // stock, so the order is refused as it stands now; nothing leaves.
            QTest::mouseClick(plus, Qt::LeftButton);
            QVERIFY(!NumberEntry::isRefused(fields.first()));
            // The bound applies to the plus button as well: stepping up from a refused entry must
            // not go past the most a line may hold.
            QVERIFY(sheet.cart().lines().at(0).pSaleCount <= TableCart::kMostPerLine);
            // _heldAction() cannot be used here. The plus has ended the hold, so there is no held
            // message to repeat, and the refusal now comes from the stock check with a message of
            // its own.
            const Mark before = markOf(devices);
            const qsizetype told = shown.texts(QStringLiteral("error")).size();
            sheet.submit();
            QTest::qWait(300);
            QVERIFY(markOf(devices) == before);
            QVERIFY(
                shown.texts(QStringLiteral("error")).mid(told).contains(cartmessage::aboveStock()));
            _pressed[QStringLiteral("AddStoreNewInvoice")]
                << QStringLiteral("count \"99999999\", then + → ثبت سفارش");
        }

        // The order is two espressos, which make the total of 3,000 that the cash part of 5,000
        // goes beyond.
        WaitingInvoicePayment checkout(
            DB::instance(),
            orderlines::parseAllOrders(orderlines::newOrderLinesText({{kEspresso, 2.0, 0}})),
            QStringLiteral("0"), QString(), true, 12, services);
        checkout.resize(1000, 800);
        checkout.show();
        // Called directly, so that the order's lines and their quantity fields exist before they
        // are looked up below.
        checkout._loadInitialOrders();
        StoreUser customer;
        customer.id = kCustomer;
        customer.name = QStringLiteral("مریم");
        customer.phone = QStringLiteral("09121111111");
        checkout.chooseCustomer(customer);
        checkout.customerField()->setText(customer.phone);  // a credit sale names its customer
        checkout.creditSwitch()->setChecked(true);
        const auto lines = checkout.findChildren<QLineEdit*>(QStringLiteral("lineQuantity"));
        QCOMPARE(lines.size(), 1);
        auto* submit = checkout.findChild<QPushButton*>(QStringLiteral("submitButton"));
        auto* pos = checkout.findChild<QPushButton*>(QStringLiteral("posButton"));
        QVERIFY(submit && pos);
        struct Case {
            QLineEdit* field;
            QString name;
            QString typed;
            QString settled;
        };
        // The last column is what the field is set to after the presses. The quantity returns to
        // the ordered 2, and the amounts return to nothing.
        const QList<Case> cases{
            {checkout.cashField(), QStringLiteral("cash part"), kTwentyNines, QString()},
            {checkout.cashField(), QStringLiteral("cash part, above the total of 3,000"),
             QStringLiteral("5000"), QString()},
            {checkout.offField(), QStringLiteral("invoice discount"), kTwentyNines, QString()},
            {lines.first(), QStringLiteral("line quantity"), kTwentyNines, QStringLiteral("2")},
        };
        // Unlike at the counter, the credit switch stays on for all the cases here. The entry is
        // again made anew for each of the two buttons and settled before the next case.
        for (const Case& c : cases) {
            const QString field = QStringLiteral("%1 \"%2\"").arg(c.name, c.typed.left(8));
            for (QPushButton* button : {submit, pos}) {
                typeInto(c.field, c.typed);
                QVERIFY2(_heldAction(devices, shown, QStringLiteral("WaitingInvoicePayment"),
                                     c.field, field, button->text(),
                                     [button] { QTest::mouseClick(button, Qt::LeftButton); }),
                         qPrintable(field));
            }
            typeInto(c.field, c.settled);
        }
    }

    // Runs after failures too, so the log shows how far the presses came. The map keeps the
    // screens in the order of their names.
    void _printPressed() {
        for (auto it = _pressed.cbegin(); it != _pressed.cend(); ++it) {
            qInfo().noquote() << it.key() + QStringLiteral(": ") +
                                     it.value().join(QStringLiteral("; "));
        }
    }

    bool _prepare() {
        if (!signedinstore::open(QStringLiteral("number_fields"))) {
            return false;
        }
        DB& db = DB::instance();
        // One product is sold by the piece and one by weight, so the walked views meet both kinds
        // of quantity. Their ids are the constants above, and viewsOpenedByName() opens the
        // counter with the weighed product's "222".
        const StoreProducts counted(kProductId, QStringLiteral("قهوه"), 5, QStringLiteral("عدد"),
                                    QString(), 15000, 9000, 0, 0, 0, 0.0, 0.0,
                                    QStringLiteral("111"), QString(), 0, QString());
        const StoreProducts weighed(kWeighedId, QStringLiteral("قند"), 12, QStringLiteral("کیلو"),
                                    QString(), 80000, 0, 0, 60000, 0, 0.0, 0.0,
                                    QStringLiteral("222"), QString(), 0, QString());
        StoreUser customer;
        customer.id = 31;
        customer.name = QStringLiteral("مریم");
        customer.phone = QStringLiteral("09121111111");
        // Stops at the first insert that fails, and initTestCase() then fails with it.
        return ProductStore(db).insertProduct(counted) && ProductStore(db).insertProduct(weighed) &&
               CustomerStore(db).insertStoreUser(customer);
    }

    // Types every entry into every number field of `view` and says how many fields it visited.
    void _walk(const QString& screen, QWidget* view) {
        // A view that cannot be built is logged and passed over and does not fail the test, so the
        // log has to be read to see which screens were covered.
        if (!view) {
            qInfo().noquote() << screen << ": not built";
            return;
        }
        QWidget window;
        window.resize(1280, 860);
        auto* layout = new QVBoxLayout(&window);
        // The layout makes the view a child of the local window, which deletes it when the walk
        // ends, also when a check leaves early. That is why callers may pass a bare new widget.
        layout->addWidget(view);
        window.show();
        QCoreApplication::processEvents();
        QStringList outside;
        int visited = 0;
        // The list is taken once before any typing, so fields that a form adds while it is being
        // filled in are not visited.
        for (QLineEdit* field : view->findChildren<QLineEdit*>()) {
            if (insideOtherControl(field)) {
                continue;
            }
            NumberEntry* entry = NumberEntry::of(field);
            if (!entry) {
                // A validator or a digit hint marks a field as numeric although it has no number
                // entry. Such names are collected and reported together at the end, so one run
                // lists all of them for the screen. A field with neither is plain text and is left
                // alone.
                const bool numeric =
                    field->validator() || (field->inputMethodHints() &
                                           (Qt::ImhDigitsOnly | Qt::ImhFormattedNumbersOnly)) != 0;
                if (numeric) {
                    outside << field->objectName();
                }
                continue;
            }
            // Comes after the check above on purpose: a disabled or read-only field cannot be
            // typed into, but it still has to belong to the number entry.
            if (!field->isEnabled() || field->isReadOnly()) {
                continue;
            }
            ++visited;
            const QString name =
                field->objectName().isEmpty() ? field->placeholderText() : field->objectName();
            for (const Entry& e : entries()) {
                // Every entry starts from an empty, focused field, so what is left afterwards
                // comes from this entry alone.
                field->clear();
                field->setFocus();
                if (e.pasted) {
                    // insert() offers the whole text at once, as a paste does, so the field must
                    // judge it in one piece and not character by character.
                    field->insert(e.text);
                } else {
                    typeText(field, e.text);
                }
                const numberentry::Rule& rule = entry->rule();
                const QString where = QStringLiteral("%1 / %2 / %3: \"%4\"")
                                          .arg(screen, name, QLatin1String(e.name), field->text());
                // What is left in the field is read back with the field's own rule. The three
                // checks after this hold for every entry: the text is one that may stand, it has
                // no minus sign, and an amount does not exceed its maximum.
                const numberentry::Reading reading = numberentry::read(field->text(), rule);
                QVERIFY2(numberentry::mayStand(reading.verdict), qPrintable(where));
                QVERIFY2(!field->text().contains(QLatin1Char('-')), qPrintable(where));
                QVERIFY2(rule.code || !(reading.value > rule.max), qPrintable(where));
                // The entry is normalised with the same rule as the field, so the comparison does
                // not depend on the script of the digits or on how the field displays them.
                const QString entered = numberentry::normalized(e.text, rule);
                // Letters and the empty entry must leave nothing behind. The entry "-5" matches
                // none of these branches, so only the general checks apply and the field may keep
                // the 5 or refuse it all.
                if (e.text.contains(QLatin1Char('a')) || e.text.isEmpty()) {
                    QVERIFY2(field->text().isEmpty(), qPrintable(where));
                } else if (entered == QLatin1String("123") && takes123(rule)) {
                    QVERIFY2(numberentry::normalized(field->text(), rule) == QLatin1String("123"),
                             qPrintable(where));
                } else if (!rule.code && entered.size() == 20) {
                    // Twenty digits that survive normalising are too many for an amount: the field
                    // must hold either something that is not yet valid or a value cut to the
                    // maximum.
                    QVERIFY2(
                        reading.verdict != numberentry::Verdict::Valid || reading.value <= rule.max,
                        qPrintable(where));
                }
            }
            // Emptied so that the last entry cannot influence the fields that follow in the same
            // form.
            field->clear();
        }
        QCoreApplication::processEvents();
        // Typing may have opened sheets over the window; they are closed before the window is
        // destroyed.
        for (CustomModalBottomSheet* sheet : CustomModalBottomSheet::openSheets(&window)) {
            sheet->closeWith();
        }
        qInfo().noquote() << QStringLiteral("%1: %2 number fields").arg(screen).arg(visited);
        _visitedTotal += visited;
        // Checked last, after the count has been logged. A failure here leaves only this method,
        // so the loops that call it ask currentTestFailed() themselves.
        QVERIFY2(outside.isEmpty(),
                 qPrintable(screen + QStringLiteral(": number fields outside the number entry: ") +
                            outside.join(QStringLiteral(", "))));
    }

private slots:
    void initTestCase() {
        // Every access question is answered with yes before any page is built, so a missing right
        // does not keep fields out of the walk.
        _gate.answer = [](AccessFlag) { return FlagAnswer::Granted; };
        QVERIFY(_prepare());
    }
    void cleanupTestCase() {
        // The total is reported and not checked, so a drop in the number of fields reached shows
        // only in the log.
        qInfo().noquote() << QStringLiteral("number fields visited in all: %1").arg(_visitedTotal);
        constants::clearUser();
    }

    void everyPageOfThePageTable() {
        // The loop takes its length from the page table, so a page added there is walked without a
        // change here. It stops at the first page that fails.
        for (int i = 0; i < entry_pages::kCount; ++i) {
            _walk(entry_pages::page(i).viewName, entry_pages::createPage(DB::instance(), i));
            if (QTest::currentTestFailed()) {
                return;
            }
        }
    }

    void viewsOpenedByName() {
        _walk(QStringLiteral("SearchedBarcode (a counted and a weighed line)"),
              viewfactory::create(DB::instance(), QStringLiteral("SearchedBarcode"),
                                  QStringLiteral("222")));
        _walk(QStringLiteral("AddStoreProduct"),
              viewfactory::create(DB::instance(), QStringLiteral("AddStoreProduct")));
        // The edit view needs an existing product, so it gets the id of the counted one stored by
        // _prepare().
        _walk(QStringLiteral("EditeStoreProduct"),
              viewfactory::create(DB::instance(), QStringLiteral("EditeStoreProduct"), kProductId));
        _walk(QStringLiteral("AddNewStoreFactor"),
              viewfactory::create(DB::instance(), QStringLiteral("AddNewStoreFactor")));
    }

    // The sign-in and sign-up screens come before any page: their phone fields are number
    // entries too.
    void signInScreens() {
        _walk(QStringLiteral("LoginScreen"), new LoginScreen(DB::instance()));
        _walk(QStringLiteral("SignUpScreen"), new SignUpScreen(DB::instance()));
    }

    // The one-time code's boxes keep one digit each, typed in any script; a letter or a paste
    // longer than the code is refused where it is typed.
    void oneTimeCodeBoxes() {
        OtpCodeField field;
        QStringList completed;
        connect(&field, &OtpCodeField::completed, this,
                [&completed](const QString& code) { completed << code; });
        field.show();
        // Focus works only in an active window, and the digits below are typed into whichever box
        // has the focus.
        QApplication::setActiveWindow(&field);
        QVERIFY(QTest::qWaitForWindowActive(&field));
        for (int i = 0; i < OtpCodeField::kLength; ++i) {
            QVERIFY2(NumberEntry::of(field.box(i)), qPrintable(QStringLiteral("box %1").arg(i)));
        }
        field.box(0)->setFocus();
        // All of this must be refused by the first box: a letter, a sign, and then a paste of
        // twenty digits, which is longer than the code. The code stays empty, so the real digits
        // start from a clean box.
        typeText(field.box(0), QStringLiteral("a-"));
        field.box(0)->insert(QStringLiteral("99999999999999999999"));
        QCOMPARE(field.code(), QString());
        // The four digits mix scripts: Persian 1, Arabic-Indic 2, ASCII 3 and Persian 4. The code
        // must come out as plain "1234".
        const QString typed = QStringLiteral("۱٢3۴");
        for (const QChar digit : typed) {
            // The box is asked for again before each digit, so the test passes only if the field
            // moves the focus on by itself after each one.
            QWidget* focused = QApplication::focusWidget();
            QVERIFY(focused);
            typeText(focused, QString(digit));
        }
        QCOMPARE(field.code(), QStringLiteral("1234"));
        // The signal must come exactly once, with the whole code, and not after each digit.
        QCOMPARE(completed, QStringList{QStringLiteral("1234")});
    }

    void sheetsOpenedFromThePages() {
        // One employee is enough for the salary and attendance forms to have someone to show; both
        // lambdas keep their own copy of the list.
        const QList<QVariantMap> staff{QVariantMap{{"id", 4},
                                                   {"name", QStringLiteral("رضا")},
                                                   {"baseSalary", 150000000},
                                                   {"isActive", 1}}};
        // The list holds functions and not widgets, so each form is built only when its turn comes
        // and _walk() takes it over at once. When the loop stops early, the remaining forms were
        // never created.
        const std::vector<std::pair<QString, std::function<QWidget*()>>> sheets{
            {QStringLiteral("BulkPriceSheet"), [] { return new BulkPriceSheet(2); }},
            {QStringLiteral("EmployeeForm"), [] { return new EmployeeForm(std::nullopt); }},
            {QStringLiteral("SalarySlipForm"), [staff] { return new SalarySlipForm(staff); }},
            {QStringLiteral("AttendanceForm"), [staff] { return new AttendanceForm(staff); }},
            {QStringLiteral("AddNewExpense"), [] { return new AddNewExpense; }},
            {QStringLiteral("DebtPaymentSheet"),
             [] { return new DebtPaymentSheet(100000, [] { return false; }); }},
            {QStringLiteral("AddProductCount"),
             [] {
                 return new AddProductCount(DB::instance(), kProductId, QStringLiteral("قهوه"),
                                            QStringLiteral("عدد"), 5, 15000, 9000);
             }},
            {QStringLiteral("MinusProductCount"),
             [] {
                 return new MinusProductCount(DB::instance(), kProductId, QStringLiteral("قهوه"),
                                              500, 9000);
             }},
            {QStringLiteral("AddStoreNewInvoice (a weighed line)"),
             [] {
                 // Both products are selected before the walk, since an order sheet without lines
                 // has no quantity fields to find.
                 auto* sheet = new AddStoreNewInvoice(DB::instance());
                 sheet->_toggleSelection(kWeighedId);
                 sheet->_toggleSelection(kProductId);
                 return sheet;
             }},
            {QStringLiteral("IncreaseMessageCount"), [] { return new IncreaseMessageCount; }},
            {QStringLiteral("Tables"), [] { return new Tables; }},
            {QStringLiteral("AddNewUser"), [] { return new AddNewUser(DB::instance()); }},
            {QStringLiteral("SelectProduct"), [] { return new SelectProduct; }},
            {QStringLiteral("AddAddress"), [] { return new AddAddress; }},
            {QStringLiteral("AddNewStoreProvider"),
             [] { return new AddNewStoreProvider(DB::instance()); }},
            {QStringLiteral("AddNewStoreInitFactor"),
             [] { return new AddNewStoreInitFactor(DB::instance()); }},
            {QStringLiteral("AddInitStoreProduct"), [] { return new AddInitStoreProduct; }},
            {QStringLiteral("LineEditDialog (price)"),
             [] {
                 // The dialog takes its rule from the caller, so it is opened here as a price
                 // dialog, with a price rule and a price already filled in.
                 LineEditDialog::Options o;
                 o.rule = numberentry::toman(false);
                 o.value = QStringLiteral("15000");
                 return new LineEditDialog(o);
             }},
        };
        for (const auto& [name, make] : sheets) {
            _walk(name, make());
            if (QTest::currentTestFailed()) {
                return;
            }
        }
    }

    // Each form's primary action, pressed after a refused entry (twenty nines) or one the form
    // replaces (above the stock, above the total), stores and sends nothing, on this device, the
    // double or the store's other device, and says why in Persian. A scanner's burst into any
    // of the counter's fields leaves it as it was, and a sound sale then goes to both devices.
    void actionsHeldAfterRefusedEntries() {
        TwoDevices devices;
        // The seeding function is run by the device pair, and without a started pair no later step
        // means anything, so the pair's own error is shown.
        QVERIFY2(devices.start(seedActionStore), qPrintable(devices.error()));
        // The server needs stocks that fit the cases: 40 espressos is the limit the counter cases
        // step over, while 100 cakes leave room for the six scanned in the bursts.
        devices.server().setStoreStock(TwoDevices::kStore,
                                       {{kEspresso, 40.0}, {kSugar, 11.75}, {kCake, 100.0}});
        RecordingMessages shown;
        ConnectingState connection;
        // The link is reported as online, so an offline state cannot be the reason why a press
        // does nothing.
        connection.setTextMain(ConnectingState::onlineText());
        _formulaActions(devices, shown);
        // A failed check leaves only its helper, so the result is asked for before each following
        // group. The counter comes last, and it ends with the one sale that is meant to go
        // through.
        if (!QTest::currentTestFailed()) {
            _tableActions(devices, shown, connection);
        }
        if (!QTest::currentTestFailed()) {
            _counterActions(devices, shown, connection);
        }
        _printPressed();
        if (QTest::currentTestFailed()) {
            return;
        }
        // The other device holds only the one sound sale.
        QVERIFY(devices.otherRows(QStringLiteral("SELECT id FROM WaitingInvoices")).isEmpty());
        // The formula on the other device still has its seeded amount of 0.018, so neither the
        // held edit nor the held new formula reached it.
        QCOMPARE(devices.otherValue(
                     QStringLiteral("SELECT allInitProduct FROM StoreInitProductFormula")),
                 QStringLiteral(R"([{"initProductId":7,"count":0.018}])"));
    }
};

// Creates the application object that widgets, focus and key events need, and runs the private
// slots in the order in which they are declared.
QTEST_MAIN(NumberFieldsTest)
#include "number_fields_test.moc"
