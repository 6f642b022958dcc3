/*
 * Covers turning a print document into PDF bytes, picking a printer from a list, and the recording
 * print service that stands in for real printing. A document carries a paint callback that draws
 * on a paged device, and the same two-page sample feeds both the PDF test and the recorded jobs.
 * No test here needs a physical printer.
 */
#include <QPagedPaintDevice>
#include <QPainter>
#include <QtTest>

#include "platform/print_service.h"

namespace {
// The painter lives inside the callback, so painting has ended by the time the callback returns to
// its caller. Returning true reports success.
PrintDocument twoPages() {
    PrintDocument document;
    document.pageSize = QPageSize(QPageSize::A5);
    document.paint = [](QPagedPaintDevice& device) {
        QPainter painter(&device);
        painter.drawText(20, 20, QStringLiteral("فاکتور"));
        device.newPage();
        painter.drawText(20, 20, QStringLiteral("2"));
        return true;
    };
    return document;
}
}  // namespace

class PrintServiceTest : public QObject {
    Q_OBJECT
private slots:
    void documentGivesPdfBytes() {
        const QByteArray pdf = twoPages().toPdf(QStringLiteral("invoice_7.pdf"));
        QVERIFY(pdf.startsWith("%PDF"));
        // A document without a paint callback gives empty bytes, and so does one whose callback
        // returns false, so an empty result means failure.
        QVERIFY(PrintDocument().toPdf().isEmpty());
        PrintDocument failing;
        failing.paint = [](QPagedPaintDevice&) { return false; };
        QVERIFY(failing.toPdf().isEmpty());
    }

    void printerChoice_data() {
        QTest::addColumn<QString>("wanted");
        QTest::addColumn<QString>("found");
        // "XP-80" is contained in "POS XP-80C", so part of a name is enough.
        QTest::newRow("part of a name") << "XP-80"
                                        << "POS XP-80C";
        // The wanted text may also equal a printer's address; the test then expects that printer's
        // name, "Office".
        QTest::newRow("address") << "ipp://10.0.0.5/q"
                                 << "Office";
        QTest::newRow("no match") << "Laser"
                                  << "";
        // An empty text is contained in every name, so it needs its own handling to find nothing
        // instead of the first printer.
        QTest::newRow("empty") << ""
                               << "";
    }
    void printerChoice() {
        QFETCH(QString, wanted);
        QFETCH(QString, found);
        const QList<PrinterInfo> printers{{"Office", "ipp://10.0.0.5/q", true},
                                          {"POS XP-80C", "POS XP-80C", false}};
        // The result points into the list, so the list must outlive it; null means no match.
        const PrinterInfo* printer = findPrinterByName(printers, wanted);
        QCOMPARE(printer ? printer->name : QString(), found);
    }

    void defaultPrinterFallsBackToTheFirst() {
        QList<PrinterInfo> printers{{"A", "A", false}, {"B", "B", true}};
        QCOMPARE(defaultPrinter(printers)->name, QString("B"));
        // With no printer marked as default, the first one is taken, and an empty list gives null.
        printers[1].isDefault = false;
        QCOMPARE(defaultPrinter(printers)->name, QString("A"));
        QCOMPARE(defaultPrinter({}), nullptr);
    }

    void recordingServiceRemembersJobs() {
        auto fake = std::make_shared<RecordingPrintService>();
        fake->printers = {{"POS", "POS", true}};
        fake->failingPrinters = {"Broken"};
        PrintService::setInstance(fake);
        PrintService& service = PrintService::instance();
        QVERIFY(service.directPrint(fake->printers[0], twoPages(), "invoice_1.pdf"));
        QVERIFY(!service.directPrint({"Broken", "Broken", false}, twoPages(), "invoice_1.pdf"));
        fake->dialogAccepted = false;
        QVERIFY(!service.printWithDialog(twoPages(), "x"));
        // Of three calls only the first succeeded, so the failing printer and the declined dialog
        // leave no job behind.
        QCOMPARE(fake->jobs.size(), 1);
        QCOMPARE(fake->jobs[0].printerName, QString("POS"));
        QCOMPARE(fake->jobs[0].jobName, QString("invoice_1.pdf"));
        QVERIFY(fake->jobs[0].pdf.startsWith("%PDF"));
        // Passing null removes the fake, so later code does not print into it. The instance stays
        // usable and lists no printers.
        PrintService::setInstance(nullptr);
        QVERIFY(PrintService::instance().listPrinters().isEmpty());
    }
};

QTEST_MAIN(PrintServiceTest)
#include "print_service_test.moc"
