/*
 * Drives the new-customer sheet and the customer profile sheet against a real store in a fresh
 * directory, with an in-process bus standing where the server link would be. Each test builds its
 * own Fixture, opens a sheet in the fixture's window, then works its fields and methods directly.
 * What the sheet sends is caught from the bus, approvals are put back on the same bus, and the
 * value a sheet closes with lands in a result list. An empty result list therefore means that no
 * sheet has reported back yet. The fixture must be built before anything is stored, because it
 * reopens the one shared DB.
 */
#include "bus/bus_events.h"
#include "bus/safe_background_service.h"
#include "components/custom_modal_bottom_sheet.h"
#include "db/db.h"
#include "providers/connecting_state.h"
#include "screens/store_users/add_new_user.h"
#include "screens/store_users/edite_store_user.h"
#include "support/invoice_builder.h"
#include "support/recording_messages.h"
#include "screens/store_users/customer_test_support.h"
#include "support/test_env.h"
#include "db/customer_store.h"
#include "db/sale_invoice_store.h"
#include "db/settings_store.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

using customertest::customer;

namespace {

// One line paid in full: what a customer's figures count.
const QString kOneLineOf1000 = QStringLiteral(R"([{"productId":1,"count":1,"basePrice":1000}])");
// Small round amount for the deletion test: 60 such invoices make 6,000, so losing one must show
// as 5,900.
const QString kOneLineOf100 = QStringLiteral(R"([{"productId":1,"count":1,"basePrice":100}])");

// One store, a bus, a link and the messages a sheet sent and showed.
struct Fixture {
    // Sheets get raw pointers to the bus and the link, so both are declared before the window:
    // members are destroyed in reverse order, and the window with its sheets goes first.
    SafeBackgroundService bus;
    ConnectingState link;
    // Texts from every source, in order of showing; use shownBy() when only one widget's messages
    // matter.
    QStringList shown;
    RecordingMessages messages;
    QStringList sent;
    // Declared after the list its handler appends to, so it is destroyed before that list.
    BusSubscription sending;
    // Before the window: a sheet still open when the window goes reports into it.
    QList<QVariant> results;
    QWidget window;

    // DB is a single instance shared by all tests. Closing it and opening a fresh directory keeps
    // one test's customers and invoices out of the next.
    explicit Fixture(const QString& name) {
        DB& db = DB::instance();
        db.close();
        // QVERIFY returns from the function it stands in. The lambda confines that return, so a
        // failure is recorded while the rest of the set-up still runs.
        [&] { QVERIFY(db.open(testenv::freshDir(name))); }();
        [&] { QVERIFY(SettingsStore(db).insertDefaultSettings()); }();
        // The link counts as up by its text: tests take it down by setting an empty string and
        // bring it back with onlineText().
        link.setTextMain(ConnectingState::onlineText());
        sending = bus.on(busevent::sendMessage, [this](const QVariantMap& data) {
            sent.append(data.value("message").toString());
        });
        messages.onShown = [this](const ShownMessage& message) { shown.append(message.text); };
        window.resize(1100, 900);
        window.show();
    }
    // The pointers lead into this fixture, so it must outlive every sheet given these services.
    InvoiceScreenServices services() {
        InvoiceScreenServices s;
        s.bus = &bus;
        s.connection = &link;
        return s;
    }
    // What `from` itself showed, without what its number fields said beside them.
    QStringList shownBy(const QWidget* from) const {
        // The recorder keeps messages and their contexts in two parallel lists, so entry i of one
        // belongs to entry i of the other.
        QStringList texts;
        for (qsizetype i = 0; i < messages.shown.size(); ++i) {
            if (messages.contexts.at(i) == from) {
                texts << messages.shown.at(i).text;
            }
        }
        return texts;
    }
    // The callback runs with the sheet's result, which is how a test sees that a sheet has closed
    // and with what.
    void open(QWidget* sheet) {
        customModalBottomSheet(&window, sheet, [this](const QVariant& r) { results.append(r); });
    }
    // Plays the server's answer. Events are processed before returning, so a check that nothing
    // happened also covers work the handlers had queued.
    void approve(const QString& event, const QVariantMap& data) {
        bus.invoke(event, data);
        QCoreApplication::processEvents();
    }
};

}  // namespace

class CustomerSheetsTest : public QObject {
    Q_OBJECT
private slots:
    // The checks run in order, the look-up of the phone first; each refusal leaves the sheet.
    void newCustomerRefusals_data() {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("online");
        QTest::addColumn<QString>("message");
        // Both fields are wrong here, yet only the phone is complained of: the name is not looked
        // at until the phone passes.
        QTest::newRow("empty phone, empty name") << ""
                                                 << "" << true << "شماره تلفن را وارد کنید";
        // 10 and 12 digits stand on either side of the one accepted length, 11.
        QTest::newRow("10 digits") << "0912345678"
                                   << "علی" << true << "شماره تلفن باید 11 رقم باشد";
        QTest::newRow("12 digits") << "091234567890"
                                   << "علی" << true << "شماره تلفن باید 11 رقم باشد";
        // The name is empty too, but the duplicate is what gets reported, which pins the look-up
        // ahead of the name check.
        QTest::newRow("stored phone, empty name")
            << "09121111111"
            << "" << true << "این شماره تلفن قبلا ثبت شده است";
        QTest::newRow("empty name") << "09122222222"
                                    << "" << true << "نام مشتری را وارد کنید";
        // Everything typed is valid, so the link is the only thing left to refuse.
        QTest::newRow("link down") << "09122222222"
                                   << "علی" << false << "ارتباط با سرور قطع می باشد";
    }
    void newCustomerRefusals() {
        QFETCH(QString, phone);
        QFETCH(QString, name);
        QFETCH(bool, online);
        QFETCH(QString, message);
        Fixture f(QStringLiteral("new-customer-refusals"));
        // Stored for every row, but only the row using this same number runs into it.
        QVERIFY(CustomerStore(DB::instance()).insertStoreUser(customer(1, "09121111111")));
        if (!online) {
            f.link.setTextMain(QString());
        }
        auto* sheet = new AddNewUser(DB::instance(), f.services());
        f.open(sheet);
        sheet->phoneField()->setText(phone);
        sheet->nameField()->setText(name);
        sheet->submit();
        // Comparing the whole list also proves that the checks stop at the first refusal: a second
        // message would fail here.
        QCOMPARE(f.shownBy(sheet), QStringList{message});
        // Lets any queued send reach the bus first; otherwise the empty list would prove nothing.
        QCoreApplication::processEvents();
        QVERIFY(f.sent.isEmpty());
        QVERIFY(!sheet->isSending());
    }

    // Persian and Arabic-Indic digits are taken as the ASCII digits they stand for; anything
    // else is refused.
    void phoneFieldTakesDigitsInEveryForm() {
        Fixture f(QStringLiteral("new-customer-digits"));
        auto* sheet = new AddNewUser(DB::instance(), f.services());
        f.open(sheet);
        // Typed key by key, as a keyboard in any layout sends them.
        for (const QChar c : QStringLiteral("۰۹۱2a-3٤")) {
            // The key code is unknown on purpose, so the field can go only by the event's text.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(sheet->phoneField(), &press);
        }
        // The three Persian digits give 091, then 2 is kept, the letter and the dash are dropped,
        // 3 is kept and the Arabic-Indic digit becomes 4.
        QCOMPARE(sheet->phoneField()->text(), QStringLiteral("091234"));
    }

    // The message goes as typed; another device's new customer never closes the sheet.
    void newCustomerWaitsForItsOwnPhone() {
        Fixture f(QStringLiteral("new-customer-approval"));
        auto* sheet = new AddNewUser(DB::instance(), f.services());
        f.open(sheet);
        sheet->phoneField()->setText(QStringLiteral("09123334444"));
        sheet->nameField()->setText(QStringLiteral("  "));  // blanks pass and go as typed
        sheet->addressField()->setText(QStringLiteral(" تهران "));
        sheet->submit();
        QVERIFY(sheet->isSending());
        QTRY_COMPARE(
            f.sent,
            QStringList{QStringLiteral(
                R"({"name":"  ","address":" تهران ","phone":"09123334444","type":"addNewStoreUser"})")});
        // A second press while the first is still waiting must not send again, or the customer
        // could be added twice.
        sheet->submit();
        QCoreApplication::processEvents();
        QCOMPARE(f.sent.size(), 1);
        // Same event, different phone: the phone is what ties an approval to this sheet, since the
        // id is not known until the server gives it.
        f.approve(busevent::approvedAddNewStoreUser,
                  {{"id", 70}, {"name", "x"}, {"phone", "09129999999"}, {"address", ""}});
        QVERIFY(f.results.isEmpty());
        // The phone matches now, so the sheet closes and hands on the approved record, including
        // the new id 71.
        f.approve(busevent::approvedAddNewStoreUser,
                  {{"id", 71}, {"name", "  "}, {"phone", "09123334444"}, {"address", " تهران "}});
        QTRY_COMPARE(f.results.size(), 1);
        QCOMPARE(
            f.results.first().toMap(),
            (QVariantMap{
                {"id", 71}, {"name", "  "}, {"phone", "09123334444"}, {"address", " تهران "}}));
        QCOMPARE(f.shown.last(), QStringLiteral("مشتری جدید اضافه شد"));
    }

    // 120 invoices: 50, 100, 120, then no more reads; the figures count all 120 from the start;
    // rows show the number (id when seqId is 0) and the Jalali date.
    void profilePagesAndFigures() {
        Fixture f(QStringLiteral("profile-pages"));
        DB& db = DB::instance();
        QVERIFY(CustomerStore(db).insertStoreUser(customer(5, "09125555555")));
        // 121 inserts in one transaction; the first one that fails returns false and so fails the
        // QVERIFY.
        QVERIFY(db.transaction([&db] {
            for (int i = 1; i <= 120; ++i) {
                if (!SaleInvoiceStore(db).insertStoreMainInvoice(InvoiceBuilder(i)
                                                                     .phone("09125555555")
                                                                     .seq(i == 120 ? 0 : 1000 + i)
                                                                     .date("2024-03-20")
                                                                     .lines(kOneLineOf1000)
                                                                     .finalPrice(1000))) {
                    return false;
                }
            }
            return SaleInvoiceStore(db).insertStoreMainInvoice(
                InvoiceBuilder(500).phone("0912").finalPrice(7));
        }));
        // The phone is passed with blanks around it, while the invoices are stored without them;
        // they must still be found.
        auto* sheet =
            new EditeStoreUser(DB::instance(), QStringLiteral("سارا"),
                               QStringLiteral(" 09125555555 "), QString(), 5, f.services());
        f.open(sheet);
        QVERIFY(!sheet->isUserLoading());
        // The first page is there as soon as the sheet is open, while the two figures already
        // cover the whole history: 120 × 1,000 = 120,000. Invoice 500 is left out, although its
        // phone is the start of this customer's.
        QCOMPARE(sheet->invoices().size(), 50);
        QCOMPARE(sheet->invoiceCount(), 120);
        QCOMPARE(sheet->totalPurchase(), 120000);
        // Newest first. Invoice 120 has seqId 0 and falls back to its id; the next, id 119, shows
        // its seqId, 1000 + 119 = 1119.
        QCOMPARE(sheet->invoices().first().id, 120);
        QCOMPARE(EditeStoreUser::invoiceNumberText(sheet->invoices().first()),
                 QStringLiteral("فاکتور #120"));
        QCOMPARE(EditeStoreUser::invoiceNumberText(sheet->invoices().at(1)),
                 QStringLiteral("فاکتور #1119"));
        // 20 March 2024 is the first day of Jalali year 1403; month and day are written without
        // leading zeros.
        QCOMPARE(EditeStoreUser::invoiceDateText(QStringLiteral("2024-03-20")),
                 QStringLiteral("1403-1-1"));
        sheet->loadInvoices();
        QCOMPARE(sheet->invoices().size(), 100);
        sheet->loadInvoices();
        QCOMPARE(sheet->invoices().size(), 120);
        QVERIFY(!sheet->hasMore());
        // With hasMore() false a further call must leave the list alone, neither repeating rows
        // nor adding any.
        sheet->loadInvoices();
        QCOMPARE(sheet->invoices().size(), 120);
    }

    // The purchases total and each invoice's row give what the customer paid: the lines after
    // their discounts, less the invoice and club discounts, not the list prices stored beside.
    void profileFiguresArePaidAmounts() {
        Fixture f(QStringLiteral("profile-paid"));
        DB& db = DB::instance();
        QVERIFY(CustomerStore(db).insertStoreUser(customer(6, "09126666666")));
        // The first line is 2 × 1,500 = 3,000, less 10 percent = 2,700; the second is 0.375 ×
        // 48,000 = 18,000. The final price holds the undiscounted 21,000, so a total read from it
        // would be told apart.
        StoreMainInvoice sale =
            InvoiceBuilder(1)
                .phone("09126666666")
                .lines(R"([{"productId":1,"count":2,"basePrice":1500,"off":10},)"
                       R"({"productId":2,"count":0.375,"basePrice":48000}])")
                .finalPrice(3000 + 18000);
        // These two are amounts taken off the whole invoice, unlike the line's off, which is a
        // percentage.
        sale.off = 200;
        sale.clubOff = 100;
        QVERIFY(SaleInvoiceStore(db).insertStoreMainInvoice(sale));
        auto* sheet = new EditeStoreUser(DB::instance(), QStringLiteral("مینا"),
                                         QStringLiteral("09126666666"), QString(), 6, f.services());
        f.open(sheet);
        // 2,700 + 18,000 − 200 − 100.
        QCOMPARE(sheet->totalPurchase(), 20400);
        // Guards the first() below, which must not be called on an empty list.
        QVERIFY(!sheet->invoiceRows().isEmpty());
        QStringList shown;
        // Searches labels at any depth, so the row's layout can change without breaking the test.
        for (const QLabel* label : sheet->invoiceRows().first()->findChildren<QLabel*>()) {
            shown.append(label->text());
        }
        QVERIFY2(shown.contains(QStringLiteral("20,400 تومان")), qPrintable(shown.join(" | ")));
    }

    // The detail's results: a deletion lowers the offset (the next page skips nothing) and the
    // figures; a payment settles the row; an edit keeps the row; a bad result is reported.
    void profileAppliesDetailResults() {
        Fixture f(QStringLiteral("profile-detail"));
        DB& db = DB::instance();
        // Only invoice 60 carries a debt, and as the newest it is the first row. No customer
        // record is stored: the profile finds the invoices by the phone it is given.
        QVERIFY(db.transaction([&db] {
            for (int i = 1; i <= 60; ++i) {
                if (!SaleInvoiceStore(db).insertStoreMainInvoice(InvoiceBuilder(i)
                                                                     .phone("0915")
                                                                     .seq(i)
                                                                     .lines(kOneLineOf100)
                                                                     .finalPrice(100)
                                                                     .debt(i == 60 ? 5 : 0))) {
                    return false;
                }
            }
            return true;
        }));
        auto* sheet = new EditeStoreUser(DB::instance(), QStringLiteral("رضا"),
                                         QStringLiteral("0915"), QString(), 9, f.services());
        f.open(sheet);
        QCOMPARE(sheet->invoices().size(), 50);
        QVERIFY(sheet->invoices().first().hasDebt);
        // Paying clears the debt mark and replaces the stored payment items with the map written
        // as compact JSON.
        sheet->applyDetailResult(
            {{"type", "pay"}, {"invoiceId", 60}, {"paymentItems", QVariantMap{{"cash", 5}}}});
        QVERIFY(!sheet->invoices().first().hasDebt);
        QCOMPARE(sheet->invoices().first().paymentItems, QStringLiteral(R"({"cash":5})"));
        // The server's delete ran before the detail closed: the row goes too.
        QVERIFY(SaleInvoiceStore(db).deleteStoreMainInvoiceById(40) != WriteResult::Failed);
        sheet->applyDetailResult({{"type", "delete"}, {"invoiceId", 40}});
        QCOMPARE(sheet->invoices().size(), 49);
        // Rows 60 to 11 were loaded and 40 is gone, leaving 49. The store has lost it too, so
        // invoice 10 now sits at position 49; an offset still at 50 would step over it.
        QCOMPARE(sheet->offset(), 49);
        QCOMPARE(sheet->invoiceCount(), 59);
        QCOMPARE(sheet->totalPurchase(), 5900);
        // Brings in the remaining ten, 10 down to 1.
        sheet->loadInvoices();
        QCOMPARE(sheet->invoices().size(), 59);
        QCOMPARE(sheet->invoices().at(49).id, 10);  // the first older one is not skipped
        // An edit names its invoice under "id", where payment and deletion use "invoiceId".
        sheet->applyDetailResult({{"type", "edit"}, {"id", 10}, {"allOrders", "[]"}});
        QCOMPARE(sheet->invoices().at(49).allOrders, QStringLiteral("[]"));
        QCOMPARE(f.shown.last(), QStringLiteral("فاکتور ویرایش شد"));
        const int before = f.shown.size();
        // One result has no type, the other an id that is not a number. Each must show one message
        // and leave the rows as they are.
        sheet->applyDetailResult({{"invoiceId", 10}});
        sheet->applyDetailResult({{"type", "delete"}, {"invoiceId", "x"}});
        QCOMPARE(f.shown.size(), before + 2);
        QCOMPARE(sheet->invoices().size(), 59);
    }

    // Saving: the refusals, the message, and the close on the approval of this very save only.
    void profileSaveWaitsForItsOwnApproval() {
        Fixture f(QStringLiteral("profile-save"));
        // A four-digit phone is enough here: saving does not apply the 11-digit rule of the
        // new-customer sheet.
        QVERIFY(CustomerStore(DB::instance()).insertStoreUser(customer(7, "0917")));
        auto* sheet =
            new EditeStoreUser(DB::instance(), QStringLiteral("سارا"), QStringLiteral("0917"),
                               QStringLiteral("قم"), 7, f.services());
        f.open(sheet);
        sheet->nameField()->clear();
        sheet->save();
        QCOMPARE(f.shown.last(), QStringLiteral("شماره تلفن یا نام خالی است"));
        sheet->nameField()->setText(QStringLiteral("سارا نیک"));
        f.link.setTextMain(QString());
        sheet->save();
        QCOMPARE(f.shown.last(), QStringLiteral("ارتباط با سرور بر قرار نیست"));
        QCoreApplication::processEvents();
        QVERIFY(f.sent.isEmpty());
        f.link.setTextMain(ConnectingState::onlineText());
        sheet->save();
        // Exactly one message in the list also shows that the two refused saves sent nothing. The
        // phone is not part of an edit.
        QTRY_COMPARE(
            f.sent,
            QStringList{QStringLiteral(
                R"({"userId":7,"name":"سارا نیک","address":"قم","type":"editStoreUser"})")});
        // The saving state ends once the message is out, though the sheet stays open until its
        // approval comes.
        QVERIFY(!sheet->isSaving());
        // Another customer's edit, and this customer's edit with other values, are not ours.
        f.approve(busevent::approvedUpdateStoreUser,
                  {{"userId", 8}, {"name", "سارا نیک"}, {"address", "قم"}});
        // The id alone is not enough: an approval with the right id but another name must not
        // close the sheet, as the user's own values would not be the ones approved.
        f.approve(busevent::approvedUpdateStoreUser,
                  {{"userId", 7}, {"name", "دیگری"}, {"address", "قم"}});
        QVERIFY(f.results.isEmpty());
        // Id, name and address all match what was sent, so this one closes the sheet.
        f.approve(busevent::approvedUpdateStoreUser,
                  {{"userId", 7}, {"name", "سارا نیک"}, {"address", "قم"}});
        QTRY_COMPARE(f.results.size(), 1);
        QCOMPARE(f.results.first().toMap(),
                 (QVariantMap{{"userId", 7}, {"name", "سارا نیک"}, {"address", "قم"}}));
    }
};

// Supplies main() and runs every private slot. The moc file is included after the class because
// Q_OBJECT is used in a source file, and the generated code needs the full definition.
QTEST_MAIN(CustomerSheetsTest)
#include "customer_sheets_test.moc"
