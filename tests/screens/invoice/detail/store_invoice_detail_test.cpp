/*
 * Checks the detail sheet of one sale and the edit sheet opened from it: the figures shown, the
 * actions offered, the messages sent, the events that close a sheet, printing, the right to change
 * invoices, and refused input. Fixture replaces the process-wide message recorder, refusal
 * presenter, print service and user, and undoes this in its destructor. A test usually stores a
 * sale, opens its sheet and answers a question sheet by closing the top one with a result map. It
 * then emits the confirming event on the local bus and waits for the detail to close with its
 * result.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

#include "bus/bus_events.h"
#include "bus/safe_background_service.h"
#include "components/custom_modal_bottom_sheet.h"
#include "components/message_recorder.h"
#include "components/number_entry.h"
#include "constants.h"
#include "db/db.h"
#include "models/waiting_invoice.h"
#include "platform/print_service.h"
#include "providers/access_gate.h"
#include "providers/connecting_state.h"
#include "screens/invoice/detail/edit_store_invoice.h"
#include "screens/invoice/detail/invoice_cards.h"
#include "screens/invoice/detail/store_invoice_detail.h"
#include "support/invoice_builder.h"
#include "support/test_env.h"
#include "db/customer_store.h"
#include "db/product_store.h"
#include "db/sale_invoice_store.h"
#include "db/settings_store.h"
#include "db/table_order_store.h"

namespace {

// Used as the id of sales kept offline. The sheet shows database id 0 for such a sale, and its
// print job is named after the sequence number.
constexpr qint64 kLocalId = 12'345'678'901;
// The sums below rest on these lines: 15,000 x 2 = 30,000, and 20,000 less 10 percent = 18,000,
// together 48,000. editRoundTrip cuts the text after the first object, so that object must stay
// first and be followed by a comma.
const QString kLines = QStringLiteral(
    R"([{"productId":1,"name":"چای","basePrice":15000,"productionPrice":9000,"count":2,"off":0},)"
    R"({"productId":2,"name":"کیک","basePrice":20000,"productionPrice":12000,"count":1,"off":10}])");

struct Notice {
    MessageType type;
    QString text;
    int seconds;
    // The widget the message was raised for. Access refusals are recorded without it and leave it
    // null.
    QWidget* from = nullptr;
};

// One window, one database, a recording bus, printer and link state; the detail opens in a
// bottom sheet as its callers open it.
struct Fixture {
    // PrintService is given this same object, so a test can name failing printers before a print
    // and read the recorded jobs after it.
    std::shared_ptr<RecordingPrintService> printer = std::make_shared<RecordingPrintService>();
    SafeBackgroundService bus;
    ConnectingState connection;
    QList<Notice> notices;
    QStringList sent;
    BusSubscription listening;
    // Declared after the bus and the link state, so it is destroyed before them and its widgets do
    // not outlive what they point to.
    QWidget window;
    StoreInvoiceDetail* detail = nullptr;
    accessgate::RefusalPresenter previousRefusals;
    // Counts the closings of detail sheets over the fixture's whole life; open() does not reset
    // it. A test that opens three sheets in turn waits for 1, then 2, then 3.
    int closedCount = 0;
    // What the detail closed last handed back, or empty when it closed without a result.
    std::optional<QVariantMap> result;

    explicit Fixture(const QString& name, int width = 1280) {
        DB& db = DB::instance();
        // The DB instance is shared by the tests, so the database of the test before is closed
        // before this one gets its own directory.
        db.close();
        db.open(testenv::freshDir(name));
        QVERIFY(SettingsStore(db).insertDefaultSettings());
        userModel account;
        account.id = 7;
        account.userName = QStringLiteral("09125550000");
        account.name = QStringLiteral("کافه نمونه");
        // The signed-in user is process-wide; the destructor clears it so that it does not carry
        // over into the next test.
        constants::setUser(account);
        PrintService::setInstance(printer);
        // Office is the entry whose last value is true, and it is where a print without a printer
        // name goes in reprint().
        printer->printers = {{"Kitchen 2", "Kitchen 2", false}, {"Office", "Office", true}};
        // Messages are kept as the raw text that was sent, which lets tests compare the exact
        // JSON.
        listening = bus.on(QStringLiteral("sendMessage"), [this](const QVariantMap& data) {
            sent.append(data.value(QStringLiteral("message")).toString());
        });
        // Access refusals are recorded with the sheet's own messages.
        previousRefusals =
            accessgate::setRefusalPresenter([this](QObject*, const QString& text, int seconds) {
                notices.append({MessageType::error, text, seconds});
            });
        // The recorder holds a pointer to this fixture, so it must be removed before the fixture
        // is gone.
        setMessageRecorder(
            [this](QWidget* context, MessageType type, const QString& text, int seconds) {
                notices.append({type, text, seconds, context});
            });
        window.resize(width, 800);
        window.show();
    }
    ~Fixture() {
        accessgate::setRefusalPresenter(previousRefusals);
        // Closing a detail runs the callback that writes closedCount and result, so it has to
        // happen while the members still exist. The recorder is removed only afterwards, so a
        // message raised by the closing is still caught here.
        for (CustomModalBottomSheet* sheet : CustomModalBottomSheet::openSheets(&window)) {
            sheet->closeWith();
        }
        setMessageRecorder({});
        PrintService::setInstance(nullptr);
        constants::clearUser();
    }
    // These are plain pointers into the fixture: a widget built with them must be destroyed first.
    // Tests that create EditStoreInvoice on the stack get this order by declaring it after the
    // fixture.
    InvoiceScreenServices services() {
        InvoiceScreenServices s;
        s.bus = &bus;
        s.connection = &connection;
        return s;
    }
    StoreInvoiceDetail& open(const InvoiceDetailInput& input) {
        CustomModalBottomSheet* sheet = openStoreInvoiceDetail(
            DB::instance(), &window, input, 0.95,
            [this](std::optional<QVariantMap> r) {
                ++closedCount;
                result = r;
            },
            services());
        // The sheet is open before its data has been read, so the next step runs the event loop
        // until loading ends. A timeout is not reported there; it shows in the checks of the test
        // that follow.
        detail = qobject_cast<StoreInvoiceDetail*>(sheet->view());
        (void)QTest::qWaitFor([this] { return !detail->isLoading(); });
        return *detail;
    }
    StoreInvoiceDetail& openStored(const StoreMainInvoice& invoice) {
        // On failure QVERIFY returns without a value, which a function returning a reference
        // cannot do, so the lambda takes that return. The row is stored before the sheet opens
        // because loading looks for it.
        [&] { QVERIFY(SaleInvoiceStore(DB::instance()).insertStoreMainInvoice(invoice)); }();
        return open(InvoiceDetailInput::fromInvoice(invoice));
    }
    // The link state is carried by its text: setting the online text is what makes the sheets
    // treat the link as up.
    void goOnline() { connection.setTextMain(ConnectingState::onlineText()); }
    // The last open sheet is the top one. While a question lies over the detail this is the
    // question, and once that is answered it is the detail again.
    CustomModalBottomSheet* topSheet() {
        const auto sheets = CustomModalBottomSheet::openSheets(&window);
        return sheets.isEmpty() ? nullptr : sheets.last();
    }
    // Keeps the order in which the messages came, which linkDown needs to compare three errors at
    // once.
    QStringList texts(MessageType type) const {
        QStringList list;
        for (const Notice& n : notices) {
            if (n.type == type) {
                list.append(n.text);
            }
        }
        return list;
    }
    // Speaks for the first detail only: after one closing it stays false, even when another sheet
    // is open. Tests with several sheets compare closedCount instead.
    bool isOpen() const { return closedCount == 0; }
    // The bus hands requests over on the event loop.
    QString lastSent() {
        // Without this turn of the loop, a request made just before would not be in the list yet.
        QCoreApplication::processEvents();
        return sent.isEmpty() ? QString() : sent.last();
    }
    // Looks back over the whole test, since sent is not emptied between steps. It is of use only
    // until the first message goes out.
    bool nothingSent() {
        QCoreApplication::processEvents();
        return sent.isEmpty();
    }
};

// Rows are told apart by the rowLabel property, as the amounts share one object name. A row that
// is not there gives an empty string, so the comparison in the test fails instead of following a
// null pointer.
QString priceRow(const StoreInvoiceDetail& detail, const QString& label) {
    for (QLabel* value : detail.findChildren<QLabel*>(QStringLiteral("priceValue"))) {
        if (value->property("rowLabel").toString() == label) {
            return value->text();
        }
    }
    return QString();
}

// The texts include their labels, so callers look for the full text or filter by the label.
QStringList infoRows(const StoreInvoiceDetail& detail) {
    QStringList rows;
    for (QLabel* row : detail.findChildren<QLabel*>(QStringLiteral("infoRow"))) {
        rows.append(row->text());
    }
    return rows;
}

}  // namespace

class StoreInvoiceDetailTest : public QObject {
    Q_OBJECT
private slots:
    // Loading reads only; every value the sheet shows comes out as the rules say.
    void loadsWithoutWriting() {
        Fixture f(QStringLiteral("detail_load"));
        DB& db = DB::instance();
        StoreMainInvoice invoice =
            InvoiceBuilder(41).lines(kLines).phone(QStringLiteral("0")).date("2024-10-01").seq(9);
        invoice.off = 1000;
        invoice.clubOff = 5000;
        QVERIFY(SaleInvoiceStore(db).insertStoreMainInvoice(invoice));
        // The table order has the same id as the sale, 41, which is how the sheet comes to its
        // turn.
        WaitingInvoice order;
        order.id = 41;
        order.allOrders = QStringLiteral("[]");
        order.turn = 7;
        QVERIFY(TableOrderStore(db).insertInvoice(order));
        // total_changes() counts the rows inserted, updated or deleted on this SQLite connection
        // since it was opened. It is read after the test's own inserts, so an equal value later
        // means that opening the sheet wrote no row.
        const qint64 before = db.selectValue(QStringLiteral("SELECT total_changes()")).toLongLong();

        StoreInvoiceDetail& detail = f.open(InvoiceDetailInput::fromInvoice(invoice));
        QCOMPARE(db.selectValue(QStringLiteral("SELECT total_changes()")).toLongLong(), before);
        // 2024-10-01 in the Persian solar calendar, with no leading zero in the month.
        QCOMPARE(detail.date(), QStringLiteral("1403-7-10"));
        QCOMPARE(detail.turn(), qint64(7));       // from the table order, its turn stored as text
        QCOMPARE(detail.total(), qint64(48000));  // 30,000 + 18,000
        // 48,000 - 1,000 - 5,000: both the sale's discount and the club discount come off.
        QCOMPARE(detail.payableAmount(), qint64(42000));
        // The deduction's minus kept before its digits, left to right, in the Persian row.
        QCOMPARE(priceRow(detail, QStringLiteral("تخفیف قرعه کشی")),
                 QStringLiteral("\u2066- 5,000\u2069 تومان"));
        // The phone "0" counts as no buyer, so the heading is left out.
        QVERIFY(!detail.findChild<QLabel*>(QStringLiteral("buyerHeading")));
        QCOMPARE(detail.findChild<QLabel*>(QStringLiteral("headerTurn"))->text(),
                 QStringLiteral("نوبت: 7"));
        QCOMPARE(detail.findChild<QLabel*>(QStringLiteral("invoiceNumberChip"))->text(),
                 QStringLiteral("شماره فاکتور: D1-9"));
        QVERIFY(infoRows(detail).contains(QStringLiteral("شناسه دیتابیس: 41")));
        QVERIFY(detail.form().isEmpty());  // "{}" holds no entry
        auto* table = detail.findChild<QTableWidget*>(QStringLiteral("linesTable"));
        QCOMPARE(table->rowCount(), 2);
        QVERIFY(table->minimumWidth() >= 900);
        // Row 1 is the second line: 20,000 less 10 percent gives the 18,000 checked next.
        QCOMPARE(table->item(1, 4)->text(), QStringLiteral("10 %"));
        QCOMPARE(table->item(1, 6)->text(), QStringLiteral("18,000"));
        // Neither product is stored: both rows show the pink badge.
        for (ProductBadge* badge : detail.findChildren<ProductBadge*>()) {
            QVERIFY(badge->showsFallback());
        }
    }

    // A stored sale that cannot be found, a buyer found by phone, and lines that stop early.
    void missingRowsAndBadLines() {
        Fixture f(QStringLiteral("detail_missing"));
        StoreUser customer;
        customer.phone = QStringLiteral("09121112222");
        customer.name = QStringLiteral("مریم");
        customer.address = QStringLiteral("تهران");
        QVERIFY(CustomerStore(DB::instance()).insertStoreUser(customer));
        // Describes a registered sale that is not in the database. The sheet then shows a dash for
        // the invoice number and the database id, although the input carries sequence 3 and id 77.
        InvoiceDetailInput input;
        input.id = 77;
        input.seqId = 3;
        input.isRegistered = true;
        // The customer is stored without the blanks, so the lookup has to trim them.
        input.phone = QStringLiteral(" 09121112222 ");
        input.clubOff = 500;
        // The first line names its product under id instead of productId and is still read. The
        // second has no id at all, which ends the reading: the line before it is kept, 100 x 2 =
        // 200, and a single error is shown.
        input.allOrders = QStringLiteral(
            R"([{"id":1,"name":"a","price":100,"count":2},{"name":"no id","price":1,"count":1}])");
        StoreInvoiceDetail& detail = f.open(input);
        QCOMPARE(detail.findChild<QLabel*>(QStringLiteral("invoiceNumberChip"))->text(),
                 QStringLiteral("شماره فاکتور: -"));
        QVERIFY(infoRows(detail).contains(QStringLiteral("شناسه دیتابیس: -")));
        QCOMPARE(detail.customerName(), QStringLiteral("مریم"));
        QCOMPARE(detail.address(), QStringLiteral("تهران"));
        QCOMPARE(detail.orders().size(), 1);
        QCOMPARE(detail.total(), qint64(200));
        // 200 - 500 would be negative; the payable stops at 0.
        QCOMPARE(detail.payableAmount(), qint64(0));
        QCOMPARE(f.notices.size(), 1);
        QCOMPARE(f.notices.first().type, MessageType::error);
        QCOMPARE(f.notices.first().seconds, 5);
    }

    void wideAndNarrow_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wide");
        QTest::newRow("1280") << 1280 << true;
        QTest::newRow("901") << 901 << true;
        // The limit itself belongs to the narrow layout; wide starts at 901.
        QTest::newRow("900 is narrow") << 900 << false;
    }
    void wideAndNarrow() {
        QFETCH(int, width);
        QFETCH(bool, wide);
        Fixture f(QStringLiteral("detail_width"), width);
        StoreInvoiceDetail& detail = f.openStored(InvoiceBuilder(5).lines(kLines));
        QCOMPARE(detail.isWide(), wide);
        // Each width has one place for the actions: the bottom card when narrow, the side panel
        // when wide.
        QCOMPARE(detail.findChild<QWidget*>(QStringLiteral("bottomActionCard")) != nullptr, !wide);
        QCOMPARE(detail.findChild<QScrollArea*>(QStringLiteral("sidePanelScroll")) != nullptr,
                 wide);
    }

    // What each card offers: registered sales can be paid (on credit), deleted and edited; a sale
    // kept offline can only be registered.
    void actionsByState() {
        Fixture f(QStringLiteral("detail_actions"));
        StoreInvoiceDetail& credit = f.openStored(InvoiceBuilder(5).lines(kLines).debt(1000));
        QVERIFY(credit.findChild<QPushButton*>(QStringLiteral("payDebtButton")));
        QVERIFY(credit.findChild<QPushButton*>(QStringLiteral("deleteButton")));
        QVERIFY(credit.findChild<QToolButton*>(QStringLiteral("editButton")));
        // Closed before the next sheet opens, so that topSheet() below can only mean the offline
        // sale.
        f.topSheet()->closeWith();

        StoreInvoiceDetail& offline =
            f.openStored(InvoiceBuilder(kLocalId).lines(kLines).offline(QStringLiteral("pay-9")));
        QVERIFY(offline.findChild<QPushButton*>(QStringLiteral("registerButton")));
        QVERIFY(!offline.findChild<QPushButton*>(QStringLiteral("deleteButton")));
        QVERIFY(!offline.findChild<QPushButton*>(QStringLiteral("payDebtButton")));
        QVERIFY(!offline.findChild<QToolButton*>(QStringLiteral("editButton")));
        // The missing pencil is not enough: the gate itself must also open nothing for an offline
        // sale when it is called directly.
        offline.openEditGate();
        QVERIFY(!f.topSheet()->view()->inherits("EditStoreInvoice"));
        QCOMPARE(infoRows(offline).filter(QStringLiteral("شناسه دیتابیس")).first(),
                 QStringLiteral("شناسه دیتابیس: 0"));
    }

    // A sheet takes only the echo of its own waiting request: another invoice's payment or
    // deletion, a deletion naming id 0 and another sale's registration leave it open. (The
    // deletion of its own sale, by whoever, closes it.)
    void acceptsOnlyItsOwnEvents() {
        Fixture f(QStringLiteral("detail_events"));
        f.goOnline();
        StoreInvoiceDetail& detail = f.openStored(InvoiceBuilder(5).lines(kLines).debt(1000));

        // Nothing waits yet: its own payment event does not close it either.
        f.bus.emitLocal(busevent::approvedPayMainStoreInvoice, {{"invoiceId", 5}});
        // Delivers the event now, before payDebt() starts to wait. If it had closed the sheet, the
        // isOpen() check further down would fail.
        QCoreApplication::processEvents();
        detail.payDebt();
        // Acts as the person confirming the payment. Each form entry is a pair of label and value,
        // and the pair becomes one member of paymentItems in the message.
        f.topSheet()->closeWith(
            QVariantMap{{"approve", true}, {"form", QVariantList{QStringList{"رسید", "88"}}}});
        QVERIFY(detail.isPaying());
        QCOMPARE(f.lastSent(), QStringLiteral(R"({"invoiceId":5,"paymentItems":{"رسید":"88"},)"
                                              R"("type":"payMainStoreInvoice"})"));
        f.bus.emitLocal(busevent::approvedPayMainStoreInvoice, {{"invoiceId", 6}});
        f.bus.emitLocal(busevent::approvedDeleteMainStoreInvoice, {{"invoiceId", 0}});
        f.bus.emitLocal(busevent::approvedDeleteMainStoreInvoice, {{"invoiceId", 7}});
        // An ignored event leaves no change to wait for, so the loop is run once and the state is
        // checked straight after.
        QCoreApplication::processEvents();
        QVERIFY(f.isOpen());
        f.bus.emitLocal(busevent::approvedPayMainStoreInvoice,
                        {{"invoiceId", 5}, {"paymentItems", QVariantMap{{"رسید", "88"}}}});
        QTRY_COMPARE(f.closedCount, 1);
        QCOMPARE(f.result->value("type"), QVariant("pay"));
        QCOMPARE(f.result->value("invoiceId"), QVariant(5));

        StoreInvoiceDetail& second = f.openStored(InvoiceBuilder(8).lines(kLines));
        second.deleteInvoice();
        f.topSheet()->closeWith(QVariantMap{{"delete", true}});
        QVERIFY(second.isDeleting());
        QCOMPARE(f.lastSent(),
                 QStringLiteral(R"({"invoiceId":8,"type":"deleteMainStoreInvoice"})"));
        // Ids may arrive as text too: "0" and 9 must not match this sale, while "8" further down
        // must be read as 8 and close the sheet.
        f.bus.emitLocal(busevent::approvedDeleteMainStoreInvoice, {{"invoiceId", "0"}});
        f.bus.emitLocal(busevent::approvedDeleteMainStoreInvoice, {{"invoiceId", 9}});
        QCoreApplication::processEvents();
        QCOMPARE(f.closedCount, 1);
        f.bus.emitLocal(busevent::approvedDeleteMainStoreInvoice, {{"invoiceId", "8"}});
        QTRY_COMPARE(f.closedCount, 2);
        QCOMPARE(*f.result, invoicedetail::deleteResult(8));

        // A registration is matched by payment id, because the sale has no registered id yet.
        // Event 900 carries pay-2 and is passed over; event 901 carries pay-1, and its 901 goes
        // into the result in place of the local id.
        StoreInvoiceDetail& offline =
            f.openStored(InvoiceBuilder(kLocalId).lines(kLines).seq(57).offline("pay-1"));
        offline.registerInvoice();
        QVERIFY(offline.isRegistering());
        QVERIFY(f.lastSent().contains(QStringLiteral(R"("payId":"pay-1")")));
        f.bus.emitLocal(busevent::approveAddPreMainInvoiceToMainInvoices,
                        {{"invoiceId", 900}, {"payId", "pay-2"}});
        QCoreApplication::processEvents();
        QCOMPARE(f.closedCount, 2);
        f.bus.emitLocal(busevent::approveAddPreMainInvoiceToMainInvoices,
                        {{"invoiceId", 901}, {"payId", "pay-1"}});
        QTRY_COMPARE(f.closedCount, 3);
        QCOMPARE(*f.result, invoicedetail::approvedResult(901, "pay-1"));
    }

    // With the link down: payment and registration are refused, the card reader gets its own
    // text, and a deletion removes this device's row only, sending nothing.
    void linkDown() {
        Fixture f(QStringLiteral("detail_offline"));
        StoreInvoiceDetail& detail = f.openStored(InvoiceBuilder(5).lines(kLines).debt(1000));
        detail.payDebt();
        // The question still opens with the link down; the refusal comes only after it has been
        // confirmed.
        f.topSheet()->closeWith(QVariantMap{{"approve", true}, {"form", QVariantList{}}});
        QVERIFY(!detail.isPaying());
        detail.printInPos();
        detail.sendToPos();
        // The first text comes from the payment, the other two from the card reader calls, in the
        // order they were made.
        QCOMPARE(f.texts(MessageType::error),
                 (QStringList{"ارتباط با سرور قطع می باشد", "ارتباط به سرور برقرار نیس",
                              "ارتباط به سرور برقرار نیس"}));
        detail.deleteInvoice();
        f.topSheet()->closeWith(QVariantMap{{"delete", true}});
        QTRY_COMPARE(f.closedCount, 1);
        QCOMPARE(*f.result, invoicedetail::deleteResult(5));
        QVERIFY(!SaleInvoiceStore(DB::instance()).getStoreMainInvoiceById(5));
        // Covers everything so far at once: the payment, both card reader calls and the deletion.
        QVERIFY(f.nothingSent());

        StoreInvoiceDetail& offline =
            f.openStored(InvoiceBuilder(kLocalId).lines(kLines).offline("pay-1"));
        offline.registerInvoice();
        QVERIFY(!offline.isRegistering());
        QCOMPARE(f.texts(MessageType::error).last(), QStringLiteral("ارتباط با سرور قطع می باشد"));
        QVERIFY(f.nothingSent());
    }

    // The card reader asks for what is due now and prints the payable with the club discount off.
    void cardReaderAmounts() {
        Fixture f(QStringLiteral("detail_pos"));
        f.goOnline();
        StoreMainInvoice invoice = InvoiceBuilder(5).lines(kLines);  // 48,000
        invoice.off = 1000;
        invoice.clubOff = 5000;
        StoreInvoiceDetail& detail = f.openStored(invoice);
        detail.sendToPos();
        // 48,000 - 1,000 - 5,000 = 42,000. The sale carries no debt, so the whole payable is asked
        // for.
        QCOMPARE(f.lastSent(), QStringLiteral(R"({"price":42000,"type":"sendToPos"})"));
        detail.printInPos();
        QVERIFY(f.lastSent().contains(QStringLiteral(R"("remindPrice":42000,"clubOf":5000})")));
        // finalPrice is the sum of the lines before discounts, and factorCode is the invoice id.
        QVERIFY(f.lastSent().contains(QStringLiteral(R"("finalPrice":48000,"factorCode":5,)")));
    }

    void reprint_data() {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QStringList>("failing");
        QTest::addColumn<QString>("job");
        QTest::addColumn<bool>("success");
        // Both rows have sequence 57. The offline sale's job takes its name from it, while the
        // registered sale's job would use its id, 5.
        QTest::newRow("offline id prints the sequence")
            << kLocalId << QStringList() << "invoice_57.pdf" << true;
        // With the refusal no job is recorded, so the job name in this row is not compared.
        QTest::newRow("main printer refuses")
            << qint64(5) << QStringList{"Office"} << "invoice_5.pdf" << false;
    }
    void reprint() {
        QFETCH(qint64, id);
        QFETCH(QStringList, failing);
        QFETCH(QString, job);
        QFETCH(bool, success);
        Fixture f(QStringLiteral("detail_print"));
        f.printer->failingPrinters = failing;
        InvoiceBuilder invoice = InvoiceBuilder(id).lines(kLines).seq(57);
        if (id == kLocalId) {
            invoice.offline("pay-3");
        }
        StoreInvoiceDetail& detail = f.openStored(invoice);
        // The spy must be connected before printing starts, or a signal sent early would be
        // missed. The signal comes after a refused print as well as after a good one.
        QSignalSpy done(&detail, &StoreInvoiceDetail::printFinished);
        // A name of blanks counts as no name, so the job goes to Office.
        detail._printInvoice(QStringLiteral("   "));
        QTRY_COMPARE(done.count(), 1);
        QVERIFY(!detail.isPrinting());
        // A refused job is not recorded: only a printed one is.
        QCOMPARE(f.printer->jobs.size(), success ? 1 : 0);
        if (success) {
            QCOMPARE(f.printer->jobs.first().printerName, QStringLiteral("Office"));
            QCOMPARE(f.printer->jobs.first().jobName, job);
        }
        QCOMPARE(f.texts(MessageType::success).contains("فاکتور مستقیماً به چاپگر ارسال شد"),
                 success);
        // An error is shown exactly when the print failed, as the success text is shown exactly
        // when it worked.
        QCOMPARE(f.texts(MessageType::error).isEmpty(), success);
    }

    // The edit gate, the edit message (the sale's own club discount kept) and its confirmation,
    // taken only for this invoice.
    void editRoundTrip() {
        Fixture f(QStringLiteral("detail_edit"));
        f.goOnline();
        StoreProducts tea(1, QStringLiteral("چای"), 50, QString(), QString(), 15000, 0, 0, 9000, 0,
                          0, 0, QString(), QString());
        QVERIFY(ProductStore(DB::instance()).insertProduct(tea));
        // indexOf finds the brace that ends the first object. One character more keeps that brace,
        // and the added bracket closes the array, leaving the tea line alone.
        StoreMainInvoice invoice =
            InvoiceBuilder(5).lines(kLines.left(kLines.indexOf("},") + 1) + "]");
        invoice.clubOff = 3000;
        StoreInvoiceDetail& detail = f.openStored(invoice);
        // The setting changes twice while the same detail stays open. The gate has to read it at
        // each call, since a value remembered from loading would give the wrong answer one of the
        // times.
        QVERIFY(SettingsStore(DB::instance()).updateUpdateInvoice(false) == WriteResult::Written);
        detail.openEditGate();
        QCOMPARE(f.texts(MessageType::error).last(),
                 QStringLiteral("دسترسی شما به بخش ویرایش فاکتور محدود شده است."));
        QVERIFY(SettingsStore(DB::instance()).updateUpdateInvoice(true) == WriteResult::Written);
        detail.openEditGate();
        // The cast gives null when another kind of sheet is on top, so the check after it proves
        // that the gate opened the edit sheet.
        auto* edit = qobject_cast<EditStoreInvoice*>(f.topSheet()->view());
        QVERIFY(edit);
        edit->plus(0);
        edit->submit();
        // Submitting only sends the change; the sheet stays in this state until the confirming
        // event arrives.
        QVERIFY(edit->isLoading());
        // The full text is compared, so the order of the keys and the way numbers are written are
        // part of what is checked.
        QCOMPARE(
            f.lastSent(),
            QStringLiteral(R"({"invoiceId":5,"allOrders":[{"count":3.0,"name":"چای",)"
                           R"("productId":1,"basePrice":15000,"off":0,"productionPrice":9000}],)"
                           R"("off":0,"clubOff":3000,"debt":0,"hasDept":false,)"
                           R"("type":"editMainOrder"})"));
        const QVariantMap echo{{"allOrders", "[]"},   {"off", 0},  {"clubOff", 3000},
                               {"phone", ""},         {"debt", 0}, {"hasDebt", false},
                               {"paymentItems", "{}"}};
        QVariantMap other = echo;
        other.insert("invoiceId", 6);
        f.bus.emitLocal(busevent::editMainProductSalesApprove, echo);   // no id: not ours
        f.bus.emitLocal(busevent::editMainProductSalesApprove, other);  // another sale
        QCoreApplication::processEvents();
        QVERIFY(f.isOpen());
        QVariantMap own = echo;
        own.insert("invoiceId", 5);
        f.bus.emitLocal(busevent::editMainProductSalesApprove, own);
        // closedCount counts details, so this shows that the confirmation closes the detail and
        // not just the edit sheet above it.
        QTRY_COMPARE(f.closedCount, 1);
        QCOMPARE(f.result->value("type"), QVariant("edit"));
        // An edit result names the sale under id, where the payment result uses invoiceId.
        QCOMPARE(f.result->value("id"), QVariant(qint64(5)));
        QCOMPARE(f.result->value("clubOff"), QVariant(3000));
    }

    // Every change of a registered sale asks the right to change invoices: with it off, the
    // pencil, the debt payment and the deletion (link up or down) open nothing, send nothing
    // and keep the row; with it on, each opens its sheet.
    void changesNeedTheInvoiceRight_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("online");
        for (const bool online : {true, false}) {
            const char* link = online ? " link up" : " link down";
            for (const char* action : {"edit", "pay", "delete"}) {
                // newRow() makes its own copy of the tag, so the temporary QByteArray may go at
                // the end of the statement.
                QTest::newRow((QByteArray(action) + link).constData()) << action << online;
            }
        }
    }
    void changesNeedTheInvoiceRight() {
        QFETCH(QString, action);
        QFETCH(bool, online);
        Fixture f(QStringLiteral("detail_right"));
        if (online) {
            f.goOnline();
        }
        StoreInvoiceDetail& detail = f.openStored(InvoiceBuilder(5).lines(kLines).debt(1000));
        auto run = [&] {
            if (action == "edit") {
                detail.openEditGate();
            } else if (action == "pay") {
                detail.payDebt();
            } else {
                detail.deleteInvoice();
            }
        };
        const QString refusal = QStringLiteral("دسترسی شما به بخش ویرایش فاکتور محدود شده است.");
        // Switched off after the sheet has loaded, so the right must be looked up when the action
        // runs.
        QVERIFY(SettingsStore(DB::instance()).updateUpdateInvoice(false) == WriteResult::Written);
        run();
        QCOMPARE(f.texts(MessageType::error), QStringList{refusal});
        QCOMPARE(f.notices.last().seconds, 5);
        // The detail is still on top, which means that no question or edit sheet was opened over
        // it.
        QVERIFY(f.topSheet()->view() == &detail);
        QVERIFY(!detail.isDeleting() && !detail.isPaying());
        QVERIFY(f.nothingSent());
        // Matters above all with the link down, where an allowed deletion removes the row without
        // waiting for an answer.
        QVERIFY(SaleInvoiceStore(DB::instance()).getStoreMainInvoiceById(5));
        QVERIFY(f.isOpen());

        QVERIFY(SettingsStore(DB::instance()).updateUpdateInvoice(true) == WriteResult::Written);
        run();
        // Holds with the link down as well, because payment and deletion ask their question before
        // they look at the link.
        QVERIFY(f.topSheet()->view() != &detail);
        // Still the one from the first run: the second added no refusal.
        QCOMPARE(f.texts(MessageType::error).count(refusal), 1);
    }

    // The edit sheet's fields take digits only and a bad weight is refused before anything goes.
    void editSheetRefusesBadInput() {
        Fixture f(QStringLiteral("detail_edit_input"));
        // With the link up, a submit that sends nothing was stopped by the input and not by the
        // connection.
        f.goOnline();
        // Rice is sold by the kilo, and its line has the weight field this test types into.
        StoreProducts rice(2, QStringLiteral("برنج"), 2, QStringLiteral("کیلو"), QString(), 80000,
                           0, 0, 60000, 0, 0, 0, QString(), QString());
        QVERIFY(ProductStore(DB::instance()).insertProduct(rice));
        StoreMainInvoice invoice = InvoiceBuilder(5).lines(
            R"([{"productId":2,"name":"برنج","basePrice":80000,"productionPrice":60000,"count":3,"off":0}])");
        EditStoreInvoice edit(DB::instance(), invoice, f.services());
        auto* discount = edit.findChild<QLineEdit*>(QStringLiteral("discountField"));
        // The field holds 0 at first and the keys land behind it. The letter and the minus are
        // dropped one by one, which leaves 0123.
        QTest::keyClicks(discount, QStringLiteral("12a-3"));
        QCOMPARE(discount->text(), QStringLiteral("0123"));
        auto* weight = edit.findChild<QLineEdit*>(QStringLiteral("weightField"));
        QTest::keyClicks(weight, QStringLiteral("-"));  // a sign is refused as typed
        QVERIFY(!weight->text().contains(QLatin1Char('-')));
        weight->clear();
        // A zero can be typed, since it may be the start of 0.5; it is refused only when the edit
        // is submitted.
        QTest::keyClicks(weight, QStringLiteral("0"));
        edit.submit();
        // No weight at all is refused with the field's own message, never sold as before.
        QCOMPARE(f.texts(MessageType::error).last(),
                 QStringLiteral("مقدار باید بیشتر از صفر باشد"));
        QVERIFY(f.nothingSent());
        QVERIFY(!edit.isLoading());
    }

    // A weighed line opens with its weight in the field ("0.5", not empty). A weight refused as
    // typed stays held when the lines are made again (another line's count raised): the edit
    // waits for the person's next entry in the field, then goes with it.
    void editSheetWeightHeldThroughRebuilds() {
        Fixture f(QStringLiteral("detail_edit_weight_held"));
        f.goOnline();
        for (const StoreProducts& product :
             {StoreProducts(2, QStringLiteral("برنج"), 2, QStringLiteral("کیلو"), QString(), 80000,
                            0, 0, 60000, 0, 0, 0, QString(), QString()),
              StoreProducts(3, QStringLiteral("کیک"), 5, QStringLiteral("عدد"), QString(), 20000, 0,
                            0, 12000, 0, 0, 0, QString(), QString())}) {
            QVERIFY(ProductStore(DB::instance()).insertProduct(product));
        }
        StoreMainInvoice invoice = InvoiceBuilder(5).lines(
            R"([{"productId":2,"name":"برنج","basePrice":80000,"productionPrice":60000,"count":0.5,"off":0},)"
            R"({"productId":3,"name":"کیک","basePrice":20000,"productionPrice":12000,"count":1,"off":0}])");
        QVERIFY(SaleInvoiceStore(DB::instance()).insertStoreMainInvoice(invoice));
        EditStoreInvoice edit(DB::instance(), invoice, f.services());
        // Raising a count makes the cards anew, and the old ones go only when the event loop runs.
        // Without the wait, findChild() could return a field of the old cards, so a pointer got
        // before a rebuild must not be used after it.
        const auto weightField = [&edit] {
            QTest::qWait(20);  // the cards of the lines before are gone
            return edit.findChild<QLineEdit*>(QStringLiteral("weightField"));
        };
        QCOMPARE(weightField()->text(), QStringLiteral("0.5"));

        QLineEdit* weight = weightField();
        weight->selectAll();
        // insert() hands over all 20 digits at once, as a paste does, so the figure is judged as a
        // whole.
        weight->insert(QStringLiteral("99999999999999999999"));
        // Kept as a copy, because the field it was read from is replaced in the next step. The
        // same text is expected again from submit().
        const std::optional<QString> held = NumberEntry::heldMessage(weight);
        QVERIFY(held);
        // Changes the other line, not the weighed one, to show that a rebuild from elsewhere does
        // not lift the refusal.
        edit.plus(1);
        QVERIFY(NumberEntry::isRefused(weightField()));
        edit.submit();
        QVERIFY(f.nothingSent());
        QCOMPARE(f.texts(MessageType::error).last(), *held);

        weight = weightField();
        weight->selectAll();
        // Replaces the selected text with an entry by the person, which lifts the refusal and lets
        // the edit go out with 1.5.
        QTest::keyClicks(weight, QStringLiteral("1.5"));
        edit.submit();
        // The recorded errors are joined into the failure text, so a submit that was refused says
        // why.
        QVERIFY2(!f.nothingSent(), qPrintable(f.texts(MessageType::error).join('|')));
        QVERIFY(f.lastSent().contains(QStringLiteral("1.5")));
    }

    // A figure beyond the largest amount in the edit sheet's discount or cash field is refused
    // with the money fields' message; the field keeps its amount and the edit goes out with it
    // (20 pasted digits used to stand in the field while 0 went out).
    void editSheetRefusesAmountsBeyondTheBound_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("kept");
        // The first figure is typed and accepted, then the paste lands behind it. 12 followed by
        // the 20 digits is far above the limit of 1,000,000,000,000, so the whole paste is refused
        // and 12 stays.
        QTest::newRow("cash: 20 digits pasted") << "cashField"
                                                << "12"
                                                << "12345678901234567890"
                                                << "12";
        QTest::newRow("cash: one toman beyond") << "cashField"
                                                << "5"
                                                << "000000000001"
                                                << "5";
        QTest::newRow("discount: 20 digits pasted") << "discountField"
                                                    << "12"
                                                    << "12345678901234567890"
                                                    << "12";
    }
    void editSheetRefusesAmountsBeyondTheBound() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, pasted);
        QFETCH(QString, kept);
        Fixture f(QStringLiteral("detail_edit_bound"));
        f.goOnline();
        QVERIFY(ProductStore(DB::instance())
                    .insertProduct(StoreProducts(2, QStringLiteral("کیک"), 5, QStringLiteral("عدد"),
                                                 QString(), 20000, 0, 0, 12000, 0, 0, 0, QString(),
                                                 QString())));
        StoreMainInvoice invoice =
            InvoiceBuilder(5)
                .lines(
                    R"([{"productId":2,"name":"کیک","basePrice":20000,"productionPrice":12000,"count":1,"off":0}])")
                .phone(QStringLiteral("09120000000"))
                .debt(1000);
        QVERIFY(SaleInvoiceStore(DB::instance()).insertStoreMainInvoice(invoice));
        EditStoreInvoice edit(DB::instance(), invoice, f.services());
        auto* amount = edit.findChild<QLineEdit*>(field);
        QVERIFY(amount);
        // Messages from opening the sheet are left out of the count: only what comes after this
        // point is looked at.
        const qsizetype before = f.notices.size();
        // Selecting first makes the typed figure replace the amount the field opened with instead
        // of being added to it.
        amount->selectAll();
        QTest::keyClicks(amount, typed);
        amount->insert(pasted);
        QCOMPARE(amount->text(), kept);
        // Said once, beside the field, by the number entry, as every number field says it.
        const QList<Notice> said = f.notices.mid(before);
        QCOMPARE(said.size(), 1);
        QCOMPARE(said.first().type, MessageType::error);
        QCOMPARE(
            said.first().text,
            QStringLiteral(
                "مبلغ نمی‌تواند بیشتر از ۱,۰۰۰,۰۰۰,۰۰۰,۰۰۰ تومان باشد"));
        // The message must name the field itself as its source, so that it can be shown beside it.
        QCOMPARE(said.first().from, static_cast<QWidget*>(amount));
        QVERIFY(f.nothingSent());
        // The kept figure is not what was pasted: the edit is refused until the person edits the
        // field again.
        edit.submit();
        QVERIFY(f.nothingSent());
        // Takes off the last digit and types it again: 12 becomes 1 and then 12. The figure ends
        // up the same, so it is the editing that lifts the refusal and not a new value.
        QTest::keyClick(amount, Qt::Key_End);
        QTest::keyClick(amount, Qt::Key_Backspace);
        QTest::keyClicks(amount, kept.right(1));
        QCOMPARE(amount->text(), kept);
        edit.submit();
        QVERIFY2(!f.nothingSent(), qPrintable(f.texts(MessageType::error).join('|')));
        const QJsonObject sent = QJsonDocument::fromJson(f.lastSent().toUtf8()).object();
        // The cash field goes out under the key debt, the discount under off. toInteger() gives 0
        // for a missing key, which differs from each kept figure, so a key left out fails here
        // too.
        QCOMPARE(sent.value(field == QLatin1String("cashField") ? QStringLiteral("debt")
                                                                : QStringLiteral("off"))
                     .toInteger(),
                 kept.toLongLong());
    }

    // The edit sheet's total and payable read as figures, as on the detail sheet, words under.
    void editSheetShowsTheFigures() {
        Fixture f(QStringLiteral("detail_edit_figures"));
        // 80,000 x 3 with no discount is 240,000, so the sum and the payable show the same figure.
        // The product is not stored here: the line alone is enough for both.
        StoreMainInvoice invoice = InvoiceBuilder(6).lines(
            R"([{"productId":2,"name":"برنج","basePrice":80000,"productionPrice":60000,"count":3,"off":0}])");
        EditStoreInvoice edit(DB::instance(), invoice, f.services());
        for (const char* name : {"sumWords", "payableWords"}) {
            auto* value = edit.findChild<QLabel*>(QString::fromLatin1(name));
            QVERIFY(value);
            // Only the beginning is compared, because the amount in words follows in the same
            // label.
            QVERIFY2(value->text().startsWith(QStringLiteral("240,000 تومان")),
                     qPrintable(value->text()));
        }
    }
};

// The test class is declared in this .cpp file, so the moc output for its Q_OBJECT has to be
// included below.
QTEST_MAIN(StoreInvoiceDetailTest)
#include "store_invoice_detail_test.moc"
