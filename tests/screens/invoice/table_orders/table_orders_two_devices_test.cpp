/*
 * Drives one long scenario through the order sheet, the orders page and the checkout sheet, and
 * after each stage compares this process's database with rows queried from the other device. The
 * sheets get their collaborators from one services object, whose two sheet-opening hooks the test
 * replaces so that it can hold the opened views and print without a dialog. Each change travels as
 * a numbered broadcast, so a stage waits until both devices have applied the newest number before
 * it reads any rows. The printed PDF is checked last, against the sale id and prices the earlier
 * stages produced.
 */
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include "constants.h"
#include "db/db.h"
#include "platform/print_service.h"
#include "providers/connecting_state.h"
#include "providers/invoice_state.h"
#include "providers/notifier_store_products.h"
#include "screens/invoice/table_orders/add_table_order.h"
#include "screens/invoice/printing/print_factor.h"
#include "screens/invoice/table_orders/tables_orders.h"
#include "screens/invoice/table_orders/waiting_invoice_payment.h"
#include "support/broadcast_fixture.h"
#include "support/printed_pdf.h"
#include "support/recording_messages.h"
#include "support/table_order_services.h"
#include "support/test_env.h"
#include "support/two_devices.h"
#include "ui/qt_print_service.h"
#include "db/product_store.h"
#include "db/settings_store.h"
#include "db/table_order_store.h"

// A table order from start to sale through the real link, the server double and the real
// broadcast handler: taken on this device (the test process), stored with its queue number on
// the store's second device (the real program with its own database), approved, settled with
// one quantity raised and one line deleted, and printed; both devices end with the sale once,
// its sold lines, and equal stock.
namespace {

// The && chain stops at the first write that fails, and the false result makes the start of the
// devices fail. The second argument is the stock and the third the sale price, which the printout
// checks rely on. The stocks 10, 5 and 9 must equal those given to the server double in the test.
bool seedStore() {
    return DB::instance().exec(
               QStringLiteral("UPDATE Users SET deviceCode = 'D1', status = 'کافه'")) &&
           bfix::seedProduct(1, 10, 15000, 7000, QStringLiteral("قهوه")) &&
           bfix::seedProduct(2, 5, 20000, 9000, QStringLiteral("کیک")) &&
           bfix::seedProduct(3, 9, 8000, 3000, QStringLiteral("چای"));
}

}  // namespace

class TableOrdersTwoDevicesTest : public QObject {
    Q_OBJECT

private slots:
    // The stages share one order and cannot be reordered: approval needs the stored order,
    // checkout needs the orders page, and the printout needs the sale's id. A failed check returns
    // from the function, so later stages do not run on a broken state.
    void orderTakenApprovedSoldAndPrinted() {
        TwoDevices devices;
        QVERIFY2(devices.start(seedStore), qPrintable(devices.error()));
        // The server keeps the store's stock too: its checkout names the counts after the sale.
        devices.server().setStoreStock(TwoDevices::kStore, {{1, 10.0}, {2, 5.0}, {3, 9.0}});
        // Needs at least one stored broadcast, as last() may not be called on an empty list.
        auto lastNumber = [&devices] {
            return devices.server().storedBroadcasts(TwoDevices::kStore).last().id;
        };
        // The number is read once, so both devices are held to the same broadcast even if another
        // arrives meanwhile. Call it only after the server has stored the change in question;
        // otherwise the newest number is an older one that both have already applied, and the wait
        // proves nothing.
        auto appliedOnBoth = [&] {
            const qint64 number = lastNumber();
            return devices.waitAppliedHere(number) && devices.waitAppliedOnOther(number);
        };

        ConnectingState connection;
        connection.setTextMain(ConnectingState::onlineText());
        InvoiceState invoices;  // on the process's bus, which the link raises on
        NotifierStoreProducts products;
        products.setProducts(ProductStore(DB::instance()).getProducts(500));
        QWidget window;
        window.resize(1200, 800);
        // QPointer turns null if a sheet is deleted, so the list never holds a dangling pointer.
        QList<QPointer<QWidget>> sheets;
        std::shared_ptr<RecordingPrintService> recording;
        std::shared_ptr<printedpdf::KeepingPrintService> keeping;
        const printedpdf::CupsPdf cups = printedpdf::findCupsPdf();
        if (cups.present) {
            qInfo().noquote() << "printing through the CUPS-PDF queue" << cups.queue.name;
            keeping = std::make_shared<printedpdf::KeepingPrintService>();
            PrintService::setInstance(keeping);
            QCOMPARE(SettingsStore(DB::instance()).updateFirstPrinterName(cups.queue.name),
                     WriteResult::Written);
            // The sale's number is known only once it is made: clear every earlier invoice job.
            printedpdf::forgetJob(cups, QStringLiteral("invoice_"));
        } else {
            qInfo() << "no CUPS-PDF queue here: printing through the recording printer";
            recording = std::make_shared<RecordingPrintService>();
            recording->printers = {{"Kitchen", "Kitchen", true}};
            PrintService::setInstance(recording);
        }
        QStringList messages;
        RecordingMessages recorded;
        recorded.onShown = [&messages](const ShownMessage& shown) { messages << shown.text; };

        TableOrderServices services = tableOrderServices(
            connection, invoices, products, {QStringLiteral("4"), QStringLiteral("5")});
        services.openSheet = [&](QWidget*, QWidget* view, double,
                                 std::function<void(const QVariant&)>) {
            // The window becomes the owner of the view. The result callback is dropped here; the
            // test reads the sheet's finished signal instead.
            view->setParent(&window);
            sheets.append(view);
        };
        // The print sheet prints at once on the main printer, then closes.
        services.openPrintSheet = [&](QWidget*, const PrintFactorData& data,
                                      std::function<void()> closed) {
            PrintFactorServices printServices;
            printServices.connection = &connection;
            auto* sheet = new PrintFactor(DB::instance(), data, printServices, &window);
            // The spy must exist before PCP() so that an emission during that call is counted.
            // wait() only sees signals that arrive while it runs, and the size check covers one
            // that came earlier.
            QSignalSpy done(sheet, &PrintFactor::quickPrintFinished);
            sheet->PCP();
            QVERIFY(done.wait(10000) || done.size() == 1);
            closed();
        };

        // ---- The order for table 5: coffee 2, cake 1, tea 1.
        AddStoreNewInvoice sheet(DB::instance(), services);
        QSignalSpy sheetClosed(&sheet, &AddStoreNewInvoice::finished);
        sheet.selectTable(QStringLiteral("5"));
        // The order of selection fixes the order of the lines: coffee is row 0, which the quantity
        // typed below and the later plus(0) address.
        for (const qint64 id : {1, 2, 3}) {
            sheet._toggleSelection(id);
        }
        sheet.typed(0, QStringLiteral("2"));
        sheet.submit();
        QTRY_COMPARE_WITH_TIMEOUT(sheetClosed.size(), 1, 10000);
        QVERIFY(appliedOnBoth());
        QCOMPARE(invoices.invoices().size(), 1);
        // A copy, so the id stays usable after the order has left the list.
        const WaitingInvoice order = invoices.invoices().first();
        QCOMPARE(order.tableNumber, QStringLiteral("5"));
        const auto otherOrders =
            devices.otherRows(QStringLiteral("SELECT id, tableNumber, turn FROM WaitingInvoices"));
        QCOMPARE(otherOrders.size(), 1);
        QCOMPARE(otherOrders.first().value("id").toLongLong(), order.id);
        QCOMPARE(otherOrders.first().value("tableNumber").toString(), QStringLiteral("5"));
        QCOMPARE(otherOrders.first().value("turn").toInt(), 1);
        QCOMPARE(TableOrderStore(DB::instance()).getInvoiceById(order.id)->turn, 1);

        // ---- Approved on the orders page.
        TablesOrder page(DB::instance(), services);
        QCOMPARE(page.cards().size(), 1);
        const auto broadcasts = [&devices] {
            return devices.server().storedBroadcasts(TwoDevices::kStore).size();
        };
        // Counted before approving, so that growth shows the approval has reached the server; only
        // then is the newest number the right one to wait for.
        const auto sentBefore = broadcasts();
        QVERIFY(page.approveNow(order.id));
        QTRY_VERIFY_WITH_TIMEOUT(broadcasts() > sentBefore, 10000);
        QVERIFY(appliedOnBoth());
        QCOMPARE(devices.otherRows(QStringLiteral("SELECT approved FROM WaitingInvoices"))
                     .first()
                     .value("approved")
                     .toInt(),
                 1);

        // ---- Settled: coffee raised to 3, tea deleted, sold and printed.
        page.registerOrder(order.id);
        // registerOrder opened this sheet through the openSheet hook, which appended it last. The
        // cast gives null for any other kind of view, hence the check before use.
        auto* checkout = qobject_cast<WaitingInvoicePayment*>(sheets.last().data());
        QVERIFY(checkout);
        QSignalSpy checkoutClosed(checkout, &WaitingInvoicePayment::finished);
        // Fills the cart with the order's three lines, which the two edits below work on.
        checkout->_loadInitialOrders();
        QCOMPARE(checkout->cart().lines().size(), 3);
        checkout->plus(0);
        // Here 3 is tea's product id, not a row: the three rows are 0 to 2.
        checkout->deleteLineNow(3);
        checkout->finalSubmit();
        QTRY_COMPARE_WITH_TIMEOUT(checkoutClosed.size(), 1, 15000);
        QCOMPARE(checkoutClosed.first().first().toMap(), (QVariantMap{{"edited", true}}));
        QVERIFY(appliedOnBoth());

        // ---- The order left both devices; each holds the sale once, with the sold lines.
        QTRY_VERIFY(page.cards().isEmpty());
        QVERIFY(TableOrderStore(DB::instance()).getInvoices().isEmpty());
        QVERIFY(devices.otherRows(QStringLiteral("SELECT id FROM WaitingInvoices")).isEmpty());
        const QString saleQuery =
            QStringLiteral("SELECT id, allOrders, finalPrice FROM StoreMainInvoices ORDER BY id");
        const auto otherSales = devices.otherRows(saleQuery);
        QCOMPARE(otherSales.size(), 1);
        // value(0) gives an empty map when there is no row, so the size check below reports the
        // failure.
        const QVariantMap here = DB::instance().selectRows(saleQuery).value(0);
        QCOMPARE(DB::instance().selectRows(saleQuery).size(), 1);
        QCOMPARE(here.value("id"), otherSales.first().value("id"));
        const QJsonArray sold =
            QJsonDocument::fromJson(here.value("allOrders").toString().toUtf8()).array();
        QCOMPARE(sold.size(), 2);
        QCOMPARE(sold[0]["productId"].toInt(), 1);
        // 2 ordered plus 1 added at checkout.
        QCOMPARE(sold[0]["count"].toDouble(), 3.0);
        QCOMPARE(sold[1]["productId"].toInt(), 2);
        QCOMPARE(otherSales.first().value("allOrders"), here.value("allOrders"));
        // Stock: coffee 10 - 3, cake 5 - 1, tea back to 9, alike on both devices.
        const QString stockQuery =
            QStringLiteral("SELECT id, count FROM StoreProducts ORDER BY id");
        const auto otherStock = devices.otherRows(stockQuery);
        const auto hereStock = DB::instance().selectRows(stockQuery);
        QCOMPARE(hereStock.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(hereStock[i].value("count").toDouble(),
                     otherStock[i].value("count").toDouble());
        }
        QCOMPARE(hereStock[0].value("count").toDouble(), 7.0);
        QCOMPARE(hereStock[1].value("count").toDouble(), 4.0);
        QCOMPARE(hereStock[2].value("count").toDouble(), 9.0);
        QCOMPARE(products.findProduct(3)->count, 9.0);

        // ---- The printout.
        QByteArray printed;
        if (cups.present) {
            const QString jobName =
                QStringLiteral("invoice_") + here.value("id").toString() + ".pdf";
            const QByteArray fromQueue = printedpdf::waitForJob(cups, jobName);
            QVERIFY2(!fromQueue.isEmpty(), "the queue wrote no file for this job");
            // The file from the queue is only checked to exist and to be a PDF; the text is read
            // from the copy the service kept, as in the other branch.
            QCOMPARE(keeping->jobs.size(), 1);
            QCOMPARE(keeping->jobs.first().jobName, jobName);
            QVERIFY(fromQueue.startsWith("%PDF-"));
            printed = keeping->jobs.first().pdf;
        } else {
            QCOMPARE(recording->jobs.size(), 1);
            QCOMPARE(recording->jobs.first().printerName, QStringLiteral("Kitchen"));
            printed = recording->jobs.first().pdf;
        }
        PrintService::setInstance(nullptr);
        // Each row's text comes without spaces, its cells run together: 45,000 then 3 then 15,000
        // is the coffee total, count and unit price. Cake adds 20,000, which gives the 65,000
        // total. The 1 in the first row is the queue number checked earlier.
        const QStringList rows = printedpdf::rowsOf(printed);
        const QStringList expected{
            QStringLiteral("نوبت1شمارهفاکتور") + here.value("id").toString(),
            QStringLiteral("45,000315,000قهوه"),
            QStringLiteral("20,000120,000کیک"),
            QStringLiteral("65,000تومانجمعکلفاکتور"),
        };
        // The index moves on only when the awaited text is found, so the expected rows must appear
        // in this order, with other rows allowed between them. On failure it points at the first
        // one missing.
        int at = 0;
        for (const QString& row : rows) {
            if (at < expected.size() && row.contains(expected[at])) {
                ++at;
            }
        }
        QVERIFY2(at == expected.size(), qPrintable(QStringLiteral("missing from the printout: ") +
                                                   expected.value(at) + "\n" + rows.join('\n')));
        // Shows that the second program has not exited along the way.
        QVERIFY(devices.otherRunning());
    }

    // Qt Test calls this after each test function, also after a failed one, so the user and the
    // open database do not outlive the test.
    void cleanup() {
        constants::clearUser();
        DB::instance().close();
    }
};

QTEST_MAIN(TableOrdersTwoDevicesTest)
#include "table_orders_two_devices_test.moc"
