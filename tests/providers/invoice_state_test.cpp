/*
 * Takes InvoiceState through the life of a table order: receiving it, approving it, removing it
 * with stock given back, and printing it. Tests that send events over the bus wait for them or
 * flush posted events before comparing, while those that call the state directly compare at once.
 * A print goes from the broadcast map to an InvoicePrintRequest, through the document builder, to
 * the PrintService instance, which a recorder replaces here. The database, that instance and the
 * signed-in account are shared by the whole process, so tests that set them reset them.
 */
#include <QSignalSpy>
#include <QtTest>

#include "components/invoice_pdf_helper.h"
#include "constants.h"
#include "db/db.h"
#include "providers/invoice_state.h"
#include "providers/notifier_store_products.h"
#include "providers/statistics_provider.h"
#include "bus/safe_background_service.h"
#include "support/product_builder.h"
#include "support/test_env.h"
#include "db/settings_store.h"
#include "db/table_order_store.h"

namespace {
// Builds an order through fromJson, with the approval given as 1 or 0. The lines go in as raw
// text, so a test can also hand over text that is not valid JSON.
WaitingInvoice order(qint64 id, const QString& lines, bool approved = false, qint64 turn = 0) {
    WaitingInvoice o = WaitingInvoice::fromJson({{"id", id},
                                                 {"allOrders", lines},
                                                 {"approved", approved ? 1 : 0},
                                                 {"turn", turn},
                                                 {"tableNumber", "4"}});
    return o;
}

// One line: 2 pieces of product 5. The stock tests count on it, for example 10 held + 2 given back
// = 12.
const QString kLines = QStringLiteral(R"({"0":{"productId":5,"count":2}})");

// Installs a recording printer for as long as the fixture lives and takes it out in the
// destructor. The functions handed over in attach capture this object, so declare the fixture
// before the InvoiceState: locals are destroyed in reverse order, and the state then goes first.
struct PrintFixture {
    std::shared_ptr<RecordingPrintService> printer = std::make_shared<RecordingPrintService>();
    PrintSettings settings;
    QString deviceId = QStringLiteral("WIN_FRONT_cashier");

    PrintFixture() { PrintService::setInstance(printer); }
    ~PrintFixture() { PrintService::setInstance(nullptr); }

    void attach(InvoiceState& state) {
        // Settings, store and device id are given as functions, so the state reads the fixture's
        // values when it calls them and needs neither a database nor a signed-in user.
        state.setPrintSources([this] { return settings; },
                              [] {
                                  return PrintStore{QStringLiteral("کافه"), {}, {}, {}};
                              },
                              [this] { return deviceId; });
        state.setDocumentBuilder(layoutAtOnce());
    }

    // The printed invoice without the logo request, so the print happens within the call.
    static InvoiceState::DocumentBuilder layoutAtOnce() {
        return [](const InvoicePrintRequest& request, const PrintStore& store,
                  const QString& paperSize, std::function<void(const PrintDocument&)> done) {
            // Calling done before returning is what lets the tests look at the recorded jobs
            // straight after PCP, without waiting.
            done(InvoicePdfHelper::layoutInvoice(invoicePdfArgsFor(request, store, paperSize),
                                                 QImage(), QDateTime::currentDateTime()));
        };
    }
};
}  // namespace

class InvoiceStateTest : public QObject {
    Q_OBJECT
private slots:
    void addOrderPutsNewOrdersFirstAndReplacesLines() {
        SafeBackgroundService bus;
        InvoiceState state(bus);
        state.setInvoices({order(1, "{}", true, 4), order(2, "{}")});
        QSignalSpy spy(&state, &InvoiceState::changed);

        // Id 3 is not held yet, so it goes in front of 1 and 2. Order 1 therefore sits at index 1
        // in the checks that follow.
        state.addOrder(order(3, kLines), true);
        QCOMPARE(state.invoices().size(), 3);
        QCOMPARE(state.invoices()[0].id, qint64(3));

        // Id 1 is already held, so its lines are replaced where it stands. The incoming copy says
        // not approved and turn 0, and neither may overwrite the held approval and number 4.
        state.addOrder(order(1, kLines, false, 0), true);
        QCOMPARE(state.invoices().size(), 3);
        QCOMPARE(state.invoices()[1].allOrders, kLines);
        QVERIFY(state.invoices()[1].approved);          // approval kept
        QCOMPARE(state.invoices()[1].turn, qint64(4));  // queue number kept

        // Lines in the relaxed form are not JSON: the order is not taken, listeners still told.
        state.addOrder(order(9, "{0: {productId: 5}}"), true);
        QCOMPARE(state.invoices().size(), 3);
        QCOMPARE(spy.count(), 3);
    }

    void addSomeOrderCarriesTheQueueNumberGiven() {
        SafeBackgroundService bus;
        InvoiceState state(bus);
        bus.emitLocal(
            "addSomeOrder",
            {{"order",
              QVariantMap{{"id", 8}, {"allOrders", kLines}, {"turn", 17}, {"approved", 0}}},
             {"editCount", true}});
        // Emitting only queues the event, so the check retries while the event loop runs. The
        // comparisons after it can then be made directly.
        QTRY_COMPARE(state.invoices().size(), 1);
        QCOMPARE(state.invoices()[0].turn, qint64(17));
        // The count is already 1 before delivery, so a retrying check would pass without the event
        // having arrived. Flushing the posted events first makes the comparison mean something.
        bus.emitLocal("addSomeOrder", {{"editCount", true}});  // no order: nothing
        QCoreApplication::sendPostedEvents();  // the bus delivers through queued calls
        QCOMPARE(state.invoices().size(), 1);
    }

    // The order event of a new table order carries no queue number: the row the broadcast stored
    // just before has it, and the held order shows it at once.
    void addSomeOrderTakesTheQueueNumberFromTheStoredRow_data() {
        QTest::addColumn<QVariantMap>("order");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<qint64>("turn");
        const QVariantMap bare{{"id", 31}, {"allOrders", kLines}, {"approved", 0}};
        // A missing number and a 0 are separate cases with the same outcome: both count as no
        // number and give way to the stored 12. A real number such as 5 is kept even though the
        // stored row says 12.
        QVariantMap zero = bare;
        zero.insert("turn", 0);
        QVariantMap own = bare;
        own.insert("turn", 5);
        QVariantMap asText = bare;
        // The stored row has the number 31 as its id, so the text "31" must be read as a number
        // for the look-up to find it.
        asText.insert("id", "31");
        QTest::newRow("no number, stored row") << bare << true << qint64(12);
        QTest::newRow("number 0, stored row") << zero << true << qint64(12);
        QTest::newRow("id as text, stored row") << asText << true << qint64(12);
        QTest::newRow("own number wins") << own << true << qint64(5);
        QTest::newRow("no stored row") << bare << false << qint64(0);
    }
    void addSomeOrderTakesTheQueueNumberFromTheStoredRow() {
        QFETCH(QVariantMap, order);
        QFETCH(bool, stored);
        QFETCH(qint64, turn);
        DB& db = DB::instance();
        // A fresh directory for each data row keeps an order stored by an earlier row from being
        // found in the "no stored row" case.
        QVERIFY(db.open(testenv::freshDir(QStringLiteral("invoice_state_turn"))));
        if (stored) {
            WaitingInvoice row = WaitingInvoice::fromJson(
                {{"id", 31}, {"allOrders", kLines}, {"tableNumber", "2"}, {"turn", 12}});
            // The row has to be stored before the event is sent, since the state looks for the
            // queue number when it handles the event.
            QVERIFY(TableOrderStore(db).insertInvoice(row));
        }
        SafeBackgroundService bus;
        InvoiceState state(bus);
        bus.emitLocal("addSomeOrder", {{"order", order}, {"editCount", false}});
        QTRY_COMPARE(state.invoices().size(), 1);
        QCOMPARE(state.invoices()[0].id, qint64(31));
        QCOMPARE(qint64(state.invoices()[0].turn), turn);
        db.close();
    }

    void approveInvoiceMarksTheHeldOrder() {
        SafeBackgroundService bus;
        InvoiceState state(bus);
        StatisticsProvider statistics;
        state.setStatistics(&statistics);
        state.setInvoices({order(1, "{}"), order(2, "{}")});
        bus.emitLocal("approveInvoice", {{"invoiceId", 2}});
        // Only the order with the given id changes. Order 1 stays unapproved, and the statistics
        // are refreshed once for the event.
        QTRY_VERIFY(state.invoices()[1].approved);
        QVERIFY(!state.invoices()[0].approved);
        QCOMPARE(statistics.refreshCount(), 1);
    }

    void removeInvoiceGivesStockBack_data() {
        QTest::addColumn<bool>("decreaseCount");
        QTest::addColumn<double>("stock");
        QTest::addColumn<int>("productNotices");
        // Product 5 starts at 10 and the removed order holds 2 of it. Deleting the order gives 10
        // + 2 = 12 with one notice from the product list. When the order was sold, the pieces are
        // gone for good, so the stock stays at 10 and the product list stays silent.
        QTest::newRow("order deleted: stock back") << false << 12.0 << 1;
        QTest::newRow("order sold: stock stays") << true << 10.0 << 0;
    }
    void removeInvoiceGivesStockBack() {
        QFETCH(bool, decreaseCount);
        QFETCH(double, stock);
        QFETCH(int, productNotices);
        SafeBackgroundService bus;
        InvoiceState state(bus);
        NotifierStoreProducts products(bus);
        StatisticsProvider statistics;
        // Stock is given back through this holder, so the state has to be linked to it before the
        // event arrives.
        state.setProductHolder(&products);
        state.setStatistics(&statistics);
        products.setProducts({ProductBuilder(5).count(10)});
        state.setInvoices({order(1, kLines), order(2, "{}")});
        QSignalSpy productSpy(&products, &NotifierStoreProducts::changed);
        bus.emitLocal(
            "removeInvoice",
            {{"invoiceId", 1}, {"decreaseCount", decreaseCount}, {"deleteWaitingInvoice", true}});
        QTRY_COMPARE(state.invoices().size(), 1);
        QCOMPARE(state.invoices()[0].id, qint64(2));
        QCOMPARE(products.productList()[0].count, stock);
        QCOMPARE(productSpy.count(), productNotices);
        // The statistics are refreshed once in both cases, whether or not any stock moved.
        QCOMPARE(statistics.refreshCount(), 1);
    }

    void removeInvoiceOfAnUnheldProductStillRemovesTheOrder() {
        SafeBackgroundService bus;
        InvoiceState state(bus);
        NotifierStoreProducts products(bus);
        state.setProductHolder(&products);
        products.setProducts({ProductBuilder(6).count(1)});
        // Two held orders share id 1, and one removal takes both. Their product 5 is not in the
        // list, which holds only product 6, so no stock changes and no product notice is sent.
        state.setInvoices({order(1, kLines), order(1, kLines)});
        QSignalSpy productSpy(&products, &NotifierStoreProducts::changed);
        state.removeInvoiceSocket(1, false);
        QVERIFY(state.invoices().isEmpty());
        QCOMPARE(productSpy.count(), 0);
    }

    void removeInvoiceReadsRelaxedLines() {
        SafeBackgroundService bus;
        InvoiceState state(bus);
        NotifierStoreProducts products(bus);
        state.setProductHolder(&products);
        products.setProducts({ProductBuilder(5).count(1)});
        // Bare keys and single quotes: addOrder turns such lines down, but removal still has to
        // read them, or the stock of an order already held would be lost. The count is text here,
        // and 1 + 3 gives 4.
        state.setInvoices({order(1, "{0: {productId: 5, count: '3'}}")});
        state.removeInvoiceSocket(1, false);
        QVERIFY(state.invoices().isEmpty());
        QCOMPARE(products.productList()[0].count, 4.0);
    }

    void printRequestReading_data() {
        QTest::addColumn<QVariantMap>("broadcast");
        QTest::addColumn<int>("lines");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("factorId");
        QTest::addColumn<qint64>("turn");
        QTest::addColumn<qint64>("debt");
        QTest::addColumn<bool>("credit");
        // The order's values sit inside "data" while the queue number sits beside it, and both
        // places are read. There is no factorId, so invoiceId 77 takes its place as text.
        QTest::newRow("allOrders as JSON text, total as text")
            << QVariantMap{{"data", QVariantMap{{"allOrders", R"([{"name":"a"},{"name":"b"}])"},
                                                {"finalPrice", "45000"},
                                                {"invoiceId", 77}}},
                           {"turn", 5}}
            << 2 << qint64(45000) << "77" << qint64(5) << qint64(0) << false;
        // Without "data" the values are read from the broadcast itself. The total 10.5 is rounded
        // to 11, and a queue number that cannot be read becomes 0.
        QTest::newRow("neither list: no lines")
            << QVariantMap{{"factorId", "A1"}, {"allOrdersFinalPrice", 10.5}, {"turn", "x"}} << 0
            << qint64(11) << "A1" << qint64(0) << qint64(0) << false;
        // With no invoiceDebt the plain "debt" is used, read from text. The missing total becomes
        // 0, as does the unreadable "abc" discount, which is checked for every row at the end of
        // the test.
        QTest::newRow("list lines, debt fallback, credit")
            << QVariantMap{{"inSaleStoreProducts", QVariantList{QVariantMap{{"name", "c"}}}},
                           {"debt", "2000"},
                           {"hasDebt", true},
                           {"invoiceOff", "abc"}}
            << 1 << qint64(0) << "" << qint64(0) << qint64(2000) << true;
    }
    void printRequestReading() {
        QFETCH(QVariantMap, broadcast);
        const InvoicePrintRequest request = InvoicePrintRequest::fromBroadcast(broadcast);
        // QTEST compares with the column of that name in the current row, so the names here have
        // to match those given to addColumn.
        QTEST(int(request.lines.size()), "lines");
        QTEST(request.total, "total");
        QTEST(request.factorId, "factorId");
        QTEST(request.turn, "turn");
        QTEST(request.debt, "debt");
        QTEST(request.credit, "credit");
        QCOMPARE(request.invoiceOff, qint64(0));
    }

    void printerChoice_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("hasDefault");
        QTest::addColumn<QStringList>("printedOn");
        QTest::addColumn<QStringList>("failing");  // printers that refuse the job
        // The installed printers are Kitchen, Office and POS XP-80C, with Office as the default
        // where hasDefault is set. "XP-80" is contained in the third name, so that printer is
        // chosen over the default.
        QTest::newRow("part of a name beats the default")
            << "XP-80"
            << "" << true << QStringList{"POS XP-80C"} << QStringList{};
        QTest::newRow("no match: the default")
            << "Laser"
            << "" << true << QStringList{"Office"} << QStringList{};
        QTest::newRow("no default: the first")
            << ""
            << "" << false << QStringList{"Kitchen"} << QStringList{};
        QTest::newRow("second printer too")
            << "XP-80"
            << "Kitchen" << true << QStringList{"POS XP-80C", "Kitchen"} << QStringList{};
        // An empty main name also leads to the default. The second printer has no such fallback:
        // "Bar" matches nothing, so there is one job and not a second copy on Office.
        QTest::newRow("second without match: once")
            << ""
            << "Bar" << true << QStringList{"Office"} << QStringList{};
        // The two choices are not compared with each other, so naming one printer twice gives two
        // copies on it.
        QTest::newRow("second equal to main: twice there")
            << "Kitchen"
            << "Kitchen" << true << QStringList{"Kitchen", "Kitchen"} << QStringList{};
        // A refused job is not taken for printed (each failure is logged with its printer),
        // and the second printer is tried on its own whatever became of the first.
        QTest::newRow("first refuses: second still tried")
            << "XP-80"
            << "Kitchen" << true << QStringList{"Kitchen"} << QStringList{"POS XP-80C"};
        QTest::newRow("second refuses: first printed")
            << "XP-80"
            << "Kitchen" << true << QStringList{"POS XP-80C"} << QStringList{"Kitchen"};
    }
    void printerChoice() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, hasDefault);
        QFETCH(QStringList, printedOn);
        QFETCH(QStringList, failing);
        PrintFixture fixture;
        // Kitchen is listed first on purpose: without a default, the first printer in the list is
        // taken.
        fixture.printer->printers = {{"Kitchen", "Kitchen", false},
                                     {"Office", "Office", hasDefault},
                                     {"POS XP-80C", "POS XP-80C", false}};
        fixture.settings.printerName = first;
        fixture.settings.secondPrinterName = second;
        fixture.printer->failingPrinters = failing;
        SafeBackgroundService bus;
        InvoiceState state(bus);
        fixture.attach(state);
        state.PCP({{"factorId", 31}, {"allOrders", QVariantList{}}});
        QStringList printed;
        // The recorder holds only the jobs that were accepted, in the order sent. Comparing the
        // whole list therefore checks the choice, the number of copies and the order together.
        for (const auto& job : fixture.printer->jobs) {
            printed.append(job.printerName);
            QCOMPARE(job.jobName, QString("invoice_31.pdf"));
            QVERIFY(job.pdf.startsWith("%PDF"));
        }
        QCOMPARE(printed, printedOn);
    }

    // A print that fails is never passed over: each failure is logged with its printer, and
    // the second printer is tried whatever became of the first.
    void failedPrintsAreLoggedAndTheSecondStillTried() {
        PrintFixture fixture;
        // No main printer is named, so the first copy goes to the default, Office. The second name
        // "Kitchen" is part of "Kitchen 2" and finds it.
        fixture.printer->printers = {{"Kitchen 2", "Kitchen 2", false}, {"Office", "Office", true}};
        fixture.settings.secondPrinterName = QStringLiteral("Kitchen");
        SafeBackgroundService bus;
        InvoiceState state(bus);
        fixture.attach(state);

        fixture.printer->failingPrinters = {QStringLiteral("Office")};
        // Has to stand before the call that logs. It also works as a check, because QtTest fails
        // the test if an expected message never comes.
        QTest::ignoreMessage(QtWarningMsg, "❌ Error in PCP print: printing failed on Office");
        state.PCP({{"factorId", 5}});
        QCOMPARE(fixture.printer->jobs.size(), 1);
        QCOMPARE(fixture.printer->jobs[0].printerName, QString("Kitchen 2"));

        fixture.printer->failingPrinters = {QStringLiteral("Office"), QStringLiteral("Kitchen 2")};
        QTest::ignoreMessage(QtWarningMsg, "❌ Error in PCP print: printing failed on Office");
        QTest::ignoreMessage(QtWarningMsg, "❌ Error in PCP print: printing failed on Kitchen 2");
        state.PCP({{"factorId", 6}});
        // Still the one job from the first call, since both printers refused the second invoice.
        QCOMPARE(fixture.printer->jobs.size(), 1);
    }

    // The request's values reach the printed invoice as the print-on-PC mapping says.
    void requestBecomesTheInvoiceArguments() {
        // The second line is a bare 7 and not an object. It is kept as a line with an empty name,
        // so the count stays 2 and the invoice does not silently lose a row.
        const InvoicePrintRequest request = InvoicePrintRequest::fromBroadcast(
            {{"data", QVariantMap{{"allOrders", R"([{"name":"a","price":"100"},7])"},
                                  {"factorId", 9},
                                  {"clubOff", "500"},
                                  {"invoiceDebt", 300},
                                  {"hasDebt", true},
                                  {"remindPrice", 1200.5}}},
             {"turn", "4"},
             {"userName", "سارا"}});
        const InvoicePdfArgs args =
            invoicePdfArgsFor(request, PrintStore{"کافه", "تهران", "021", "media/logo.png"}, "a5");
        QCOMPARE(args.orders.size(), 2);
        QCOMPARE(InvoicePdfHelper::readLine(args.orders[0]).unitPrice, QString("100"));
        QCOMPARE(InvoicePdfHelper::readLine(args.orders[1]).name, QString());
        QCOMPARE(args.factorId, QString("9"));
        QCOMPARE(args.clubOff, qint64(500));
        // Taken from invoiceDebt, while hasDebt arrives separately as the deptPricing flag.
        QCOMPARE(args.debt, qint64(300));
        QVERIFY(args.deptPricing);
        QCOMPARE(args.remindPrice, qint64(1201));  // made whole once, halves away from zero
        QCOMPARE(args.turn.toLongLong(), 4);
        QCOMPARE(args.userName, QStringLiteral("سارا"));
        QCOMPARE(args.logoUrl, QString("media/logo.png"));
        QCOMPARE(args.paperSize, QString("a5"));
        // No date or time in the request: "" for both, so the invoice shows today and no time.
        QCOMPARE(args.date, std::optional<QString>(QString()));
        QCOMPARE(args.time, std::optional<QString>(QString()));
        QVERIFY(!args.customPageFormat);
    }

    void noPrinterPrintsNothing() {
        PrintFixture fixture;
        SafeBackgroundService bus;
        InvoiceState state(bus);
        fixture.attach(state);
        state.PCP({{"factorId", 1}});
        // With an empty printer list there is neither a match nor a default nor a first entry to
        // fall back on, so the request ends without a job.
        QVERIFY(fixture.printer->jobs.isEmpty());
    }

    // Where the request names the device that should print, only that device prints.
    // With the stored settings and the signed-in store: the printer named in Settings, and the
    // store's name, address and phone on the printout.
    void printsWithStoredSettingsAndTheSignedInStore() {
        DB& db = DB::instance();
        QVERIFY(db.open(testenv::freshDir(QStringLiteral("invoice_state_print"))));
        QVERIFY(SettingsStore(db).insertDefaultSettings());
        // Part of a name again: "Kitchen" has to lead to Kitchen-1, although Front is the default
        // printer.
        QCOMPARE(SettingsStore(db).updateFirstPrinterName(QStringLiteral("Kitchen")),
                 WriteResult::Written);
        userModel account;
        account.id = 3;
        account.userName = QStringLiteral("09125550000");
        account.name = QStringLiteral("کافه نمونه");
        account.address = QStringLiteral("تهران");
        constants::setUser(account);

        auto printer = std::make_shared<RecordingPrintService>();
        printer->printers = {{"Front", "Front", true}, {"Kitchen-1", "Kitchen-1", false}};
        PrintService::setInstance(printer);
        SafeBackgroundService bus;
        InvoiceState state(bus);
        PrintStore printed;
        // Only the builder is replaced here. The print sources are left alone, so the settings
        // come from the database and the store from the signed-in account. The builder notes the
        // store it was given and then lays the invoice out within the call.
        state.setDocumentBuilder([&](const InvoicePrintRequest& request, const PrintStore& store,
                                     const QString& paperSize,
                                     std::function<void(const PrintDocument&)> done) {
            printed = store;
            PrintFixture::layoutAtOnce()(request, store, paperSize, done);
        });
        state.PCP({{"factorId", 12}});
        // Everything shared is put back before the first comparison on the result: a failing
        // QCOMPARE returns from the test at once and would skip any reset placed after it.
        PrintService::setInstance(nullptr);
        constants::clearUser();
        db.close();

        QCOMPARE(printer->jobs.size(), 1);
        QCOMPARE(printer->jobs[0].printerName, QString("Kitchen-1"));
        QCOMPARE(printer->jobs[0].jobName, QString("invoice_12.pdf"));
        QCOMPARE(printed.name, QStringLiteral("کافه نمونه"));
        QCOMPARE(printed.address, QStringLiteral("تهران"));
        // The account's user name is what gets printed as the store's phone.
        QCOMPARE(printed.phone, QStringLiteral("09125550000"));
    }

    void onlyTheNamedDevicePrints_data() {
        QTest::addColumn<QVariantMap>("broadcast");
        QTest::addColumn<int>("jobs");
        // This device is WIN_FRONT_cashier, as set in PrintFixture. A request prints here if it
        // names no target or names exactly this id, and the target counts inside "data" as well as
        // beside it.
        QTest::newRow("names no device") << QVariantMap{{"factorId", 1}} << 1;
        QTest::newRow("names this device")
            << QVariantMap{{"factorId", 1}, {"targetDeviceId", "WIN_FRONT_cashier"}} << 1;
        QTest::newRow("names another device")
            << QVariantMap{{"factorId", 1}, {"targetDeviceId", "WIN_KITCHEN_pc"}} << 0;
        QTest::newRow("named inside data")
            << QVariantMap{{"data", QVariantMap{{"targetDeviceId", "WIN_KITCHEN_pc"}}}} << 0;
        QTest::newRow("sender's id is not a target")
            << QVariantMap{{"factorId", 1}, {"deviceId", "WIN_KITCHEN_pc"}} << 1;
    }
    void onlyTheNamedDevicePrints() {
        QFETCH(QVariantMap, broadcast);
        QFETCH(int, jobs);
        PrintFixture fixture;
        fixture.printer->printers = {{"POS", "POS", true}};
        SafeBackgroundService bus;
        InvoiceState state(bus);
        fixture.attach(state);
        // Sent over the bus and not by calling PCP, because the check on the target device is part
        // of what is tested. The flush after it matters for the rows expecting 0 jobs, which would
        // otherwise pass before the event was delivered.
        bus.emitLocal("printInPc", broadcast);
        QCoreApplication::sendPostedEvents();  // the bus delivers through queued calls
        QCOMPARE(int(fixture.printer->jobs.size()), jobs);
    }
};

QTEST_MAIN(InvoiceStateTest)
#include "invoice_state_test.moc"
