/*
 * Takes a print request from another device through to the text of the printed page. The test
 * chooses one of two print services, stores the printer name and paper size, then injects a
 * broadcast at the server double and waits until this device has applied it. The PDF bytes come
 * from whichever service kept them, and their text rows are matched in order against the expected
 * invoice. The service, the settings and the InvoiceState listener have to be in place before the
 * broadcast, because the print starts from it.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include "components/invoice_pdf_helper.h"
#include "constants.h"
#include "db/db.h"
#include "platform/print_service.h"
#include "providers/invoice_state.h"
#include "support/printed_pdf.h"
#include "support/test_env.h"
#include "support/two_devices.h"
#include "ui/qt_print_service.h"
#include "db/settings_store.h"

// Another device asks this computer to print an invoice: the server relays its "printInPc" to
// every device of the store; this device's link hands it to InvoiceState, which prints the
// invoice document on this computer's printers. Where a CUPS-PDF queue exists the real print
// service prints into a PDF file; elsewhere the recording printer keeps the PDF it was given.
class PrintInPcTwoDevicesTest : public QObject {
    Q_OBJECT
private slots:
    void anotherDevicesRequestPrintsHere() {
        TwoDevices devices;
        QVERIFY2(devices.start(), qPrintable(devices.error()));
        DB& db = DB::instance();
        const printedpdf::CupsPdf cups = printedpdf::findCupsPdf();
        std::shared_ptr<RecordingPrintService> recording;
        std::shared_ptr<printedpdf::KeepingPrintService> keeping;
        if (cups.present) {
            qInfo().noquote() << "printing through the CUPS-PDF queue" << cups.queue.name;
            keeping = std::make_shared<printedpdf::KeepingPrintService>();
            PrintService::setInstance(keeping);
            QCOMPARE(SettingsStore(db).updateFirstPrinterName(cups.queue.name),
                     WriteResult::Written);
            // Has to come before the request: the wait further down looks for a file by this same
            // job name, so one left by an earlier run could be taken for the new print.
            printedpdf::forgetJob(cups, QStringLiteral("invoice_4821.pdf"));
        } else {
            qInfo() << "no CUPS-PDF queue here: printing through the recording printer";
            recording = std::make_shared<RecordingPrintService>();
            recording->printers = {{"Kitchen 2", "Kitchen 2", false}, {"Office", "Office", true}};
            PrintService::setInstance(recording);
            // The stored name is only the beginning of "Kitchen 2". The job is expected on that
            // printer all the same, and not on "Office", the one flagged true in the list.
            QCOMPARE(SettingsStore(db).updateFirstPrinterName("Kitchen"), WriteResult::Written);
        }
        QCOMPARE(SettingsStore(db).updatePrinterPaperSize("80mm"), WriteResult::Written);

        InvoiceState state;  // listens on the process's bus, which the link raises on
        state.setDocumentBuilder(invoiceDocumentBuilder());

        // Amounts come both as text and as numbers, and both have to print. The first line is 2 x
        // 15,000 = 30,000 less 10%, so 27,000; with the second line's 30,000 that makes the 57,000
        // sent as finalPrice.
        const QVariantMap request{
            {"type", "printInPc"},
            {"deviceId", TwoDevices::kOtherDevice},
            {"data",
             QVariantMap{
                 {"factorId", 4821},
                 {"turn", 7},
                 {"allOrders",
                  QVariantList{
                      QVariantMap{{"name", "چای"}, {"price", "15000"}, {"count", 2}, {"off", "10"}},
                      QVariantMap{{"name", "کیک"}, {"price", 30000}, {"count", 1}}}},
                 {"finalPrice", 57000},
                 {"invoiceOff", 2000},
                 {"userName", "سارا"},
                 {"userPhone", "09121234567"},
                 {"date", "1403/7/9"},
                 {"time", "9:05"}}}};
        const qint64 number = devices.server().injectBroadcast(TwoDevices::kStore, request);
        // Applied means this device has processed the broadcast. The print job may still be on its
        // way, so both branches below wait for it separately.
        QVERIFY(devices.waitAppliedHere(number));

        QByteArray printed;
        if (cups.present) {
            const QByteArray fromQueue =
                printedpdf::waitForJob(cups, QStringLiteral("invoice_4821.pdf"));
            QVERIFY2(!fromQueue.isEmpty(), "the queue wrote no file for this job");
            QCOMPARE(keeping->jobs.size(), 1);
            QCOMPARE(keeping->jobs[0].jobName, QString("invoice_4821.pdf"));
            // The queue's own file is checked only for being a PDF. The rows are read from the
            // bytes handed to the print service, so both branches compare the same kind of
            // document.
            QVERIFY(fromQueue.startsWith("%PDF-"));
            printed = keeping->jobs[0].pdf;
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(recording->jobs.size(), 1, 10000);
            QCOMPARE(recording->jobs[0].kind, QString("direct"));
            QCOMPARE(recording->jobs[0].printerName, QString("Kitchen 2"));
            QCOMPARE(recording->jobs[0].jobName, QString("invoice_4821.pdf"));
            printed = recording->jobs[0].pdf;
        }
        // The local shared pointers still own the services, so the recorded jobs outlive this
        // reset.
        PrintService::setInstance(nullptr);

        const QStringList rows = printedpdf::rowsOf(printed);
        // Expected rows are written without spaces, so the store's name loses its spaces too. An
        // account with no name, or an empty one, prints the fallback word instead.
        const QString store = constants::user().name.value_or(QString()).isEmpty()
                                  ? QStringLiteral("فروشگاه")
                                  : constants::user().name.value_or(QString()).remove(' ');
        // Row by row as the printed page reads (the closing rows of the table and totals).
        const QStringList expected{
            store,
            QStringLiteral("نوبت7شمارهفاکتور4821"),
            QStringLiteral("مشتریسارا09121234567"),
            // The header words stay whole on 80 mm paper ("تخفیف" is not broken).
            QStringLiteral("قیمتکلتتخفیفتعدادفیتنامکالا"),
            QStringLiteral("27,000210%15,000چای"),
            QStringLiteral("30,0001-30,000کیک"),
            QStringLiteral("2تعداداقلام"),
            QStringLiteral("2,000تومانتخفیففاکتور"),
            QStringLiteral("سارا"),
            QStringLiteral("57,000تومانجمعکلفاکتور"),
        };
        // Index of the next expected row. It moves only on a match, so other printed rows may
        // stand in between, but the expected ones must come in this order and each needs a printed
        // row of its own.
        int at = 0;
        for (const QString& row : rows) {
            // The bound is tested first, since at equals the list's size once everything has been
            // found.
            if (at < expected.size() && row.contains(expected[at])) {
                ++at;
            }
        }
        // If the third row were missing, at would stay 2 and the message would name that row,
        // followed by the whole printout. With nothing missing, value() gives an empty string
        // instead of reading past the end.
        QVERIFY2(at == expected.size(), qPrintable(QStringLiteral("missing from the printout: ") +
                                                   expected.value(at) + "\n" + rows.join('\n')));
        QVERIFY(devices.otherRunning());
    }
};

QTEST_MAIN(PrintInPcTwoDevicesTest)
#include "print_in_pc_two_devices_test.moc"
