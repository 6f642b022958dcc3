/*
 * Drives five forms, one test row each, on a pair of linked devices and a test server. A row seeds
 * the store, opens its form, fills in what the form needs and describes the switched part as a
 * SwitchedPart; _switchedOff then works each form the same way through that description. Proof is
 * taken from what the server received, what it broadcast and the rows both databases hold
 * afterwards. The devices must be started and seeded before a form is built, since the forms work
 * on the seeded store.
 */
#include "components/custom_modal_bottom_sheet.h"
#include "components/number_entry.h"
#include "db/db.h"
#include "db/product_store.h"
#include "db/purchase_store.h"
#include "db/table_order_store.h"
#include "models/order_lines.h"
#include "models/waiting_invoice.h"
#include "providers/connecting_state.h"
#include "providers/invoice_state.h"
#include "providers/notifier_store_products.h"
#include "providers/statistics_provider.h"
#include "screens/init_store_product/add_new_store_init_factor.h"
#include "screens/invoice/counter/invoice_panel.h"
#include "screens/invoice/counter/searched_barcode.h"
#include "screens/invoice/table_orders/waiting_invoice_payment.h"
#include "screens/store_products/add_new_store_factor.h"
#include "screens/store_provider/edit_check.h"
#include "services/purchase_invoice.h"
#include "services/searched_barcode_state.h"
#include "support/action_store.h"
#include "support/purchase_two_devices.h"
#include "support/recording_access_gate.h"
#include "support/recording_messages.h"
#include "support/shown_counter.h"
#include "support/table_order_services.h"
#include "server/table_checkout_answers.h"
#include "support/two_devices.h"
#include "support/typing.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <functional>
#include <memory>

// Every form whose cheque, debt or cash part sits behind a switch: the part typed, then its
// switch turned off, then the form's action. While on, an amount typed past the field's bound
// holds the form; once off, the part neither holds the action nor goes with it: the record is
// stored on both devices with no amount, and the message the double took carries none.
namespace {

using namespace actionstore;

// What a form shows of its switched part, and how the person works it.
struct SwitchedPart {
    // Points into the form, and turn and act capture it by reference, so the form has to outlive
    // the use of this struct.
    QLineEdit* amount = nullptr;
    std::function<void(bool)> turn;
    std::function<void()> act;
    QString sentType;   // the message the action sends
    QString amountKey;  // where that message carries the part's amount
    QString stored;  // the stored record on both devices, its columns in the order of their names
};

StoreUser customer() {
    StoreUser user;
    user.id = kCustomer;
    user.name = QStringLiteral("مریم");
    user.phone = QStringLiteral("09121111111");
    return user;
}

// Takes the beans from the list the sheet itself loaded; without beans there, a default material
// goes back and no error is raised here.
StoreInitProduct beansOf(const AddNewStoreInitFactor& sheet) {
    for (const StoreInitProduct& material : sheet.materials()) {
        if (material.id == kBeans) {
            return material;
        }
    }
    return {};
}

// A product purchase of one espresso at 900, with a cheque switched on and filled but its amount.
void fillPurchase(AddNewStoreFactor& entry, const QString& factorCode) {
    // The lookup is dereferenced without a test, so the store must already hold espresso.
    entry.addProductToFactor(*ProductStore(DB::instance()).getProductById(kEspresso));
    // Index 0 is the line the product just made, so the product has to be added before its boxes
    // are filled.
    entry.buyPriceBox(0)->setText(QStringLiteral("900"));
    entry.salePriceBox(0)->setText(QStringLiteral("1500"));
    entry.factorCodeField()->setText(factorCode);
    entry.setHasCheck(true);
    entry.checkSerialField()->setText(QStringLiteral("CH-1"));
    entry.setDueDate(QDate(2027, 1, 10));
}

}  // namespace

// Qt Test runs the private slots; _switchedOff stays outside them so that it is a helper and not a
// test of its own.
class SwitchedOffSectionsTest : public QObject {
    Q_OBJECT

    RecordingAccessGate _gate;

    // Types `typed` into the part with its switch on; when that holds the field, the action
    // must send nothing. Then the switch goes off and the action must go, carrying no amount,
    // and both devices must store `expected` for the record.
    void _switchedOff(TwoDevices& devices, const SwitchedPart& part, const QString& typed,
                      const QString& expected) {
        part.turn(true);
        typeInto(part.amount, typed);
        // The nines are there to be refused, so the form is tried once while held and the action
        // runs twice in all. A sound amount such as 500 skips this block, and the action runs
        // once.
        if (NumberEntry::isRefused(part.amount)) {
            const Mark before = markOf(devices);
            part.act();
            // The absence of a message cannot be awaited by a condition, so a fixed pause gives a
            // wrongly sent one time to show in the second mark.
            QTest::qWait(300);
            QVERIFY2(markOf(devices) == before, "a held amount went with its switch on");
        }
        // The field is not cleared here, so an empty amount further down means the form itself
        // left the typed text out.
        part.turn(false);
        const auto broadcasts = [&devices] {
            return devices.server().storedBroadcasts(TwoDevices::kStore);
        };
        // Counted just before the action, so that an earlier broadcast, such as that of a booked
        // purchase, is not taken for this one.
        const qsizetype before = broadcasts().size();
        part.act();
        QTRY_VERIFY_WITH_TIMEOUT(broadcasts().size() > before, 10000);
        // Both devices must reach this id before their tables are read; sooner, the record might
        // not be applied yet.
        const qint64 last = broadcasts().last().id;
        QVERIFY(devices.waitAppliedHere(last));
        QVERIFY2(devices.waitAppliedOnOther(last), qPrintable(devices.otherOutput()));

        const QList<QVariantMap> sent = devices.server().receivedOfType(part.sentType);
        QVERIFY(!sent.isEmpty());
        // A message without the key yields an empty string, so leaving the amount out and sending
        // 0 both pass, while 500 would fail.
        const QString amount = sent.last().value(part.amountKey).toString();
        QVERIFY2(amount.isEmpty() || amount == QLatin1String("0"), qPrintable(amount));

        // QVariantMap iterates in key order, so the cells follow the column names whatever order
        // the SELECT gives. Rows run together without a mark of their own: one emptied cheque
        // gives "||0", two give "||0|||0" and no row gives an empty text, so a missing or doubled
        // record fails the comparison.
        const auto text = [](const QList<QVariantMap>& rows) {
            QStringList cells;
            for (const QVariantMap& row : rows) {
                for (const QVariant& value : row) {
                    cells << value.toString();
                }
            }
            return cells.join(u'|');
        };
        QCOMPARE(text(DB::instance().selectRows(part.stored)), expected);
        bool ok = false;
        QCOMPARE(text(devices.otherRows(part.stored, {}, &ok)), expected);
        QVERIFY(ok);
    }

private slots:
    void initTestCase() {
        // Each access question is granted, so a form that sends nothing is not being held by a
        // permission.
        _gate.answer = [](AccessFlag) { return FlagAnswer::Granted; };
    }

    void switchedOffPartHoldsAndSendsNothing_data() {
        QTest::addColumn<QString>("form");
        // Each name is both the row's tag and the text the branches below compare. The table
        // checkout is the final else, so a new name without a branch of its own would run as a
        // checkout.
        for (const char* form : {"product purchase", "purchase edit", "raw-material purchase",
                                 "counter credit", "table checkout credit"}) {
            QTest::newRow(form) << QString::fromUtf8(form);
        }
    }
    void switchedOffPartHoldsAndSendsNothing() {
        QFETCH(QString, form);
        TwoDevices devices;
        // The table checkout settles order 12, one espresso at table 5.
        WaitingInvoice order;
        order.id = 12;
        order.tableNumber = QStringLiteral("5");
        // The checkout later parses this same text, so the stored order and the one being settled
        // have the same line.
        order.allOrders = orderlines::newOrderLinesText({{kEspresso, 1.0, 0}});
        order.approved = true;
        const auto seed = [&order] {
            // Qualified because the lambda's own name hides the function inside its body. The
            // order is inserted only if the base seed worked.
            return actionstore::seed({10, false, false}) &&
                   TableOrderStore(DB::instance()).insertInvoice(order);
        };
        QVERIFY2(devices.start(seed), qPrintable(devices.error()));
        // The double holds the order open too, as if it had been placed through it.
        testserver::followTableOrders(devices.server().storeMemory(TwoDevices::kStore),
                                      {{"type", "addOrder"}, {"invoiceId", order.id}});
        devices.server().setStoreStock(TwoDevices::kStore,
                                       {{kEspresso, 40.0}, {kSugar, 11.75}, {kCake, 100.0}});
        RecordingMessages shown;
        ConnectingState connection;
        // Set online before any form is built; the raw-material sheet, the counter and the
        // checkout all share this object.
        connection.setTextMain(ConnectingState::onlineText());
        // Counted over the whole row, so the edit row sees 1 after the booking and 2 after the
        // edit. The ports hold it by reference, so it has to outlive the forms.
        int closes = 0;
        const PurchasePorts ports =
            purchasestore::ports([&closes](QWidget*, const QVariant&) { ++closes; });
        // The record a purchase stores: its serial, due date and amount.
        const auto purchaseRow = [](const QString& factorCode) {
            // "||0" reads as empty serial, empty due date, price 0. The WHERE clause stands last,
            // which lets the raw-material row append a condition.
            return QStringLiteral(
                       "SELECT code, date, price FROM StoreCheck WHERE factorCode = '%1'")
                .arg(factorCode);
        };

        if (form == QLatin1String("product purchase")) {
            AddNewStoreFactor entry(DB::instance(), QString(), 0, ports);
            fillPurchase(entry, QStringLiteral("F-1"));
            // fillPurchase typed serial CH-1 and a due date as well; the expected "||0" requires
            // that they are dropped along with the amount.
            _switchedOff(devices,
                         {entry.checkPriceField(), [&entry](bool on) { entry.setHasCheck(on); },
                          [&entry] { entry.submitFactor(); }, QStringLiteral("addFactorCheck"),
                          QStringLiteral("checkPrice"), purchaseRow(QStringLiteral("F-1"))},
                         kTwentyNines, QStringLiteral("||0"));
            // Exactly one close: a submit that was held must not have closed the form.
            QTRY_COMPARE(closes, 1);
        } else if (form == QLatin1String("purchase edit")) {
            // A purchase booked with a cheque of 2,700, then edited.
            {
                AddNewStoreFactor entry(DB::instance(), QString(), 0, ports);
                fillPurchase(entry, QStringLiteral("F-2"));
                entry.checkPriceField()->setText(QStringLiteral("2,700"));
                entry.submitFactor();
                QTRY_COMPARE_WITH_TIMEOUT(closes, 1, 15000);
            }
            const std::optional<StoreCheck> stored =
                PurchaseStore(DB::instance())
                    .getStoreCheckById(
                        DB::instance()
                            .selectValue(QStringLiteral(
                                "SELECT id FROM StoreCheck WHERE factorCode = 'F-2'"))
                            .toLongLong());
            // Guards the dereference below and proves there was an amount to lose; a cheque booked
            // without one would make the edit prove nothing.
            QVERIFY(stored && stored->price == 2700);
            EditCheck edit(DB::instance(), purchase::displayCopy(*stored), ports);
            // The row that held 2700 must now read "||0"; an edit stored as a second row would
            // give six cells and fail.
            _switchedOff(devices,
                         {edit.checkPriceField(), [&edit](bool on) { edit.flipCheckSwitch(on); },
                          [&edit] { edit.submit(); }, QStringLiteral("editFactorCheck"),
                          QStringLiteral("checkPrice"), purchaseRow(QStringLiteral("F-2"))},
                         kTwentyNines, QStringLiteral("||0"));
            QTRY_COMPARE(closes, 2);
        } else if (form == QLatin1String("raw-material purchase")) {
            AddNewStoreInitFactor sheet(DB::instance(), &connection);
            sheet.resize(900, 900);
            sheet.show();
            sheet.onSelectProduct(beansOf(sheet));
            // value(0) on an empty list returns a null pointer, so the line must exist before its
            // fields are typed into.
            QCOMPARE(sheet.lines().size(), 1);
            typeInto(sheet.countFields().value(0), QStringLiteral("2"));
            typeInto(sheet.priceFields().value(0), QStringLiteral("800"));
            sheet.factorCodeField()->setText(QStringLiteral("F-3"));
            sheet.chequeSwitch()->setChecked(true);
            sheet.checkSerialField()->setText(QStringLiteral("CH-3"));
            sheet.setDueDate(QDate(2027, 1, 10));
            // The added condition wants the cheque stored with isPassed at 0; any other value
            // would give no cells and fail.
            _switchedOff(devices,
                         {sheet.checkPriceField(),
                          [&sheet](bool on) { sheet.chequeSwitch()->setChecked(on); },
                          [&sheet] { QTest::mouseClick(sheet.saveButton(), Qt::LeftButton); },
                          QStringLiteral("addInitFactorCheck"), QStringLiteral("checkPrice"),
                          purchaseRow(QStringLiteral("F-3")) + QStringLiteral(" AND isPassed = 0")},
                         kTwentyNines, QStringLiteral("||0"));
        } else if (form == QLatin1String("counter credit")) {
            // The services carry pointers to these objects, so they are declared before the
            // counter and destroyed after it.
            StatisticsProvider statistics;
            CounterServices services;
            services.connection = &connection;
            services.statistics = &statistics;
            ShownCounter shownCounter(800, services);
            QVERIFY(shownCounter.waitUntilReady());
            SearchedBarcode* counter = shownCounter.counter;
            InvoicePanel* panel = counter->panel();
            counter->handOverCode(kEspressoCode, false);
            QTRY_COMPARE(panel->lineCards().size(), 1);
            counter->state().chooseCustomer(customer());
            // A sound cash part of 500 on 1,500: kept in its field, but a cash sale owes nothing.
            _switchedOff(
                devices,
                {panel->cashPaidField(),
                 [panel](bool on) {
                     // click() flips the switch, so it is pressed only when it stands the other
                     // way. Unlike setChecked it also emits clicked, as a person's press does.
                     if (panel->creditSwitch()->isChecked() != on) {
                         panel->creditSwitch()->click();
                     }
                 },
                 [counter] { QTest::mouseClick(counter->approveButton(), Qt::LeftButton); },
                 QStringLiteral("addMainOrder"), QStringLiteral("debt"),
                 QStringLiteral("SELECT debt, hasDebt, remindPrice FROM "
                                "StoreMainInvoices")},
                QStringLiteral("500"), QStringLiteral("0|0|0"));
            QTRY_VERIFY(counter->printSheet());
            counter->printSheet()->closeWith();
        } else {
            InvoiceState invoices;
            NotifierStoreProducts products;
            products.setProducts(ProductStore(DB::instance()).getProducts(500));
            TableOrderServices services =
                tableOrderServices(connection, invoices, products, {QStringLiteral("5")});
            // The print sheet is not what is tried here: it closes as it opens.
            services.openPrintSheet = [](QWidget*, const PrintFactorData&,
                                         std::function<void()> closed) { closed(); };
            WaitingInvoicePayment checkout(
                DB::instance(), orderlines::parseAllOrders(order.allOrders), QStringLiteral("0"),
                QString(), true, order.id, services);
            checkout.resize(1000, 800);
            checkout.show();
            // Connected before the submit, so the signal cannot be missed; the check at the end
            // wants it exactly once.
            QSignalSpy finished(&checkout, &WaitingInvoicePayment::finished);
            checkout._loadInitialOrders();
            checkout.chooseCustomer(customer());
            checkout.customerField()->setText(customer().phone);
            _switchedOff(devices,
                         {checkout.cashField(),
                          [&checkout](bool on) { checkout.creditSwitch()->setChecked(on); },
                          [&checkout] { checkout.finalSubmit(); },
                          QStringLiteral("addOrderToInvoices"), QStringLiteral("debt"),
                          QStringLiteral("SELECT debt, hasDebt, remindPrice FROM "
                                         "StoreMainInvoices")},
                         QStringLiteral("500"), QStringLiteral("0|0|0"));
            QTRY_VERIFY(finished.size() == 1);
        }
        // Only logged: the wording of the errors does not decide the result.
        const QStringList errors = shown.texts(QStringLiteral("error"));
        qInfo().noquote() << form + QStringLiteral(": said ") + errors.join(u'|');
    }
};

QTEST_MAIN(SwitchedOffSectionsTest)
#include "switched_off_sections_test.moc"
