// A long report printed as the print dialog left the printer: its own PDF goes to the CUPS queue
// or the chosen file as it is, with the dialog's choices; what it cannot honour is painted.
#include "screens/reports/tax_report_pdf.h"
#include "support/printed_pdf.h"
#include "support/profit_report_fixture.h"
#include "support/test_env.h"
#include "ui/print_route.h"
#include "ui/qt_print_service.h"
#include "util/work_progress.h"

#include <QFile>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>
#include <QtTest>

namespace {

using printroute::Route;

// Invoices enough for several pages of the profit report.
PrintDocument profitReport(int invoiceCount) {
    // The lambda ignores its argument, so every invoice holds the same two items. The second has a
    // half count and odd prices (0.5 of 2001), so its amounts are not whole numbers. The report's
    // length therefore depends on invoiceCount alone: the tests use 3 where only the route matters
    // and 40 where they need more than three pages.
    const taxreportpdf::Input input = profitReportFixture(invoiceCount, [](int) {
        return QStringLiteral(
            R"([{"name":"نوشابه خانواده","count":1,"productionPrice":800,"basePrice":1200},)"
            R"({"name":"کیک شکلاتی","count":0.5,"productionPrice":1001,"basePrice":2001}])");
    });
    // A new WorkProgress is made on each call, so cancelling one test's report cannot stop
    // another's.
    return taxreportpdf::document(input, nullptr, nullptr, std::make_shared<WorkProgress>());
}

// The printer the report's print dialog starts from.
void prepare(QPrinter& printer, const QString& jobName) {
    // The document name doubles as the job name. queueGetsTheChosenPages waits for its output
    // under this name, and printedToAFileIsTheWrittenPdf passes the same name to writePdf to get
    // matching bytes.
    printer.setDocName(jobName);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setFullPage(false);
}

// Joins each pair as name=value and keeps the order, so comparing the result checks the order of
// the options too. An empty value leaves a bare "landscape=".
QStringList namesAndValues(const QList<cupsqueue::JobOption>& options) {
    QStringList texts;
    for (const auto& [name, value] : options) {
        texts << QString::fromLatin1(name + '=' + value);
    }
    return texts;
}

// The queue options the dialog's properties leave on a CUPS printer.
void setDialogOptions(QPrinter& printer, const QStringList& options) {
    // The list is flat, with each name followed by its value: {"number-up", "2"} is one option.
    // choicesAreReadFromTheQueue expects the same flat list back in choices.queueOptions.
    printer.printEngine()->setProperty(QPrintEngine::PrintEnginePropertyKey(0xfe00), options);
}

}  // namespace

// Follows a print from decision to output: which route is picked, which options the queue is
// given, how they are read off a QPrinter, and what printChosen finally writes. Cases that need a
// CUPS-PDF queue skip themselves when there is none, while the file and option cases run on any
// machine.
class PrintRouteTest : public QObject {
    Q_OBJECT
private slots:
    // Another paper size, a turned page or a document without writePdf is painted on both targets.
    // A page range is where the targets differ: the queue can pick the pages from the whole PDF,
    // but a file would receive all of them, so "file, pages 2-3" must be painted.
    void routeFollowsTheChoice_data() {
        QTest::addColumn<bool>("writesOwnPdf");
        QTest::addColumn<bool>("toQueue");  // else "print to file"
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<int>("firstPage");  // 0: all pages
        QTest::addColumn<int>("route");
        const int a4 = QPageSize::A4;
        const int letter = QPageSize::Letter;
        QTest::newRow("queue, A4") << true << true << a4 << false << 0 << int(Route::queue);
        QTest::newRow("queue, pages 2-3") << true << true << a4 << false << 2 << int(Route::queue);
        QTest::newRow("queue, Letter") << true << true << letter << false << 0 << int(Route::paint);
        QTest::newRow("queue, turned") << true << true << a4 << true << 0 << int(Route::paint);
        QTest::newRow("queue, painted document")
            << false << true << a4 << false << 0 << int(Route::paint);
        QTest::newRow("file, A4") << true << false << a4 << false << 0 << int(Route::file);
        QTest::newRow("file, pages 2-3") << true << false << a4 << false << 2 << int(Route::paint);
        QTest::newRow("file, Letter") << true << false << letter << false << 0 << int(Route::paint);
        QTest::newRow("file, painted document")
            << false << false << a4 << false << 0 << int(Route::paint);
    }
    void routeFollowsTheChoice() {
        QFETCH(bool, writesOwnPdf);
        QFETCH(bool, toQueue);
        QFETCH(int, pageSize);
        QFETCH(bool, landscape);
        QFETCH(int, firstPage);
        QFETCH(int, route);
        const printedpdf::CupsPdf cups = printedpdf::findCupsPdf();
        // Only the rows that go to the queue are skipped; the file rows need no printer.
        if (toQueue && !cups.present) {
            QSKIP("no CUPS-PDF queue on this machine");
        }
        PrintDocument document = profitReport(3);
        // Without writePdf the document has no PDF of its own to pass on, which leaves painting as
        // the one possible route.
        if (!writesOwnPdf) {
            document.writePdf = nullptr;
        }
        // QPrinter cannot be copied. Both branches are temporaries, so the chosen one is built
        // directly in the variable.
        QPrinter printer = toQueue ? QPrinter(QPrinterInfo::printerInfo(cups.queue.name))
                                   : QPrinter(QPrinter::HighResolution);
        // The output file name is what turns this printer into "print to file".
        if (!toQueue) {
            printer.setOutputFileName(testenv::freshDir(QStringLiteral("print_route")) +
                                      QStringLiteral("/report.pdf"));
        }
        // This sets A4, so it has to run before the row's own page size is applied, or the Letter
        // rows would be tested as A4.
        prepare(printer, QStringLiteral("report"));
        printer.setPageSize(QPageSize(QPageSize::PageSizeId(pageSize)));
        printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        // The range always covers two pages: firstPage 2 selects pages 2 to 3.
        if (firstPage > 0) {
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(firstPage, firstPage + 1);
        }
        QCOMPARE(int(printroute::routeFor(document, printer)), route);
    }

    // The expected lists fix the order as well as the content: media and copies come before sides,
    // and the queue's own options come last. Values that say nothing new are left out, so a single
    // copy gives neither "copies" nor "Collate", even with collate set.
    void queueOptionsAreTheDialogsChoices_data() {
        QTest::addColumn<int>("copies");
        QTest::addColumn<bool>("collate");
        QTest::addColumn<int>("duplex");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<QByteArray>("pages");
        QTest::addColumn<QStringList>("dialogOptions");
        QTest::addColumn<QStringList>("expected");
        const QStringList none;
        const int one = QPrinter::DuplexNone;
        QTest::newRow("as the dialog opens") << 1 << true << one << false << QByteArray() << none
                                             << QStringList{"media=A4", "sides=one-sided"};
        QTest::newRow("three copies, collated")
            << 3 << true << one << false << QByteArray() << none
            << QStringList{"media=A4", "copies=3", "Collate=True", "sides=one-sided"};
        // Turning collation off is expressed by leaving "Collate" out, not by sending
        // "Collate=False".
        QTest::newRow("three copies, not collated")
            << 3 << false << one << false << QByteArray() << none
            << QStringList{"media=A4", "copies=3", "sides=one-sided"};
        QTest::newRow("both sides, long edge")
            << 1 << true << int(QPrinter::DuplexLongSide) << false << QByteArray() << none
            << QStringList{"media=A4", "sides=two-sided-long-edge"};
        QTest::newRow("both sides, short edge")
            << 1 << true << int(QPrinter::DuplexShortSide) << false << QByteArray() << none
            << QStringList{"media=A4", "sides=two-sided-short-edge"};
        // DuplexAuto is settled by orientation: an upright page turns on its long edge, and a
        // landscape page, in the next row, on its short edge.
        QTest::newRow("both sides as the printer does, upright")
            << 1 << true << int(QPrinter::DuplexAuto) << false << QByteArray() << none
            << QStringList{"media=A4", "sides=two-sided-long-edge"};
        QTest::newRow("both sides as the printer does, turned")
            << 1 << true << int(QPrinter::DuplexAuto) << true << QByteArray() << none
            << QStringList{"media=A4", "sides=two-sided-short-edge", "landscape="};
        QTest::newRow("pages 4 to 9")
            << 1 << true << one << false << QByteArray("4-9") << none
            << QStringList{"media=A4", "sides=one-sided", "page-ranges=4-9"};
        QTest::newRow("one page") << 1 << true << one << false << QByteArray("7") << none
                                  << QStringList{"media=A4", "sides=one-sided", "page-ranges=7"};
        QTest::newRow("pages here and there")
            << 1 << true << one << false << QByteArray("1-3,5,9-12") << none
            << QStringList{"media=A4", "sides=one-sided", "page-ranges=1-3,5,9-12"};
        // Six strings make three options. The empty string after "job-billing" is a value and must
        // be kept as "job-billing="; dropping it would break the pairing of names and values.
        QTest::newRow("the queue's own options")
            << 2 << true << one << false << QByteArray()
            << QStringList{"number-up", "2", "job-priority", "50", "job-billing", ""}
            << QStringList{"media=A4",    "copies=2",        "Collate=True", "sides=one-sided",
                           "number-up=2", "job-priority=50", "job-billing="};
        // The range arrives twice, in pages and in the dialog's options, but must be sent once.
        QTest::newRow("pages the dialog already gave the queue")
            << 1 << true << one << false << QByteArray("2-3") << QStringList{"page-ranges", "2-3"}
            << QStringList{"media=A4", "sides=one-sided", "page-ranges=2-3"};
    }
    void queueOptionsAreTheDialogsChoices() {
        QFETCH(int, copies);
        QFETCH(bool, collate);
        QFETCH(int, duplex);
        QFETCH(bool, landscape);
        QFETCH(QByteArray, pages);
        QFETCH(QStringList, dialogOptions);
        QFETCH(QStringList, expected);
        // A plain struct is filled by hand, so no printer is needed. media is not set here, yet
        // every row expects "media=A4".
        printroute::JobChoices choices;
        choices.copies = copies;
        choices.collate = collate;
        choices.duplex = QPrinter::DuplexMode(duplex);
        choices.landscape = landscape;
        choices.pageRanges = pages;
        choices.queueOptions = dialogOptions;
        QCOMPARE(namesAndValues(printroute::queueOptions(choices)), expected);
    }

    // The choices are read from the printer as the dialog left it.
    void choicesAreReadFromTheQueue() {
        const printedpdf::CupsPdf cups = printedpdf::findCupsPdf();
        if (!cups.present) {
            QSKIP("no CUPS-PDF queue on this machine");
        }
        QPrinter printer(QPrinterInfo::printerInfo(cups.queue.name));
        prepare(printer, QStringLiteral("report"));
        printer.setCopyCount(2);
        printer.setCollateCopies(false);
        printer.setPrintRange(QPrinter::PageRange);
        // A range and a single page together check the joining: 3 to 5 plus 8 must read "3-5,8".
        QPageRanges ranges;
        ranges.addRange(3, 5);
        ranges.addPage(8);
        printer.setPageRanges(ranges);
        // The value "none,none" contains a comma and must come back as one string, not split in
        // two.
        setDialogOptions(printer, {"number-up", "2", "job-sheets", "none,none"});
        const printroute::JobChoices choices = printroute::choicesOf(printer);
        QCOMPARE(choices.media, QByteArray("A4"));
        QCOMPARE(choices.copies, 2);
        QCOMPARE(choices.collate, false);
        QCOMPARE(choices.landscape, false);
        QCOMPARE(choices.pageRanges, QByteArray("3-5,8"));
        QCOMPARE(choices.queueOptions, (QStringList{"number-up", "2", "job-sheets", "none,none"}));
    }

    // Printed to a file, the file holds the report's own PDF byte for byte.
    void printedToAFileIsTheWrittenPdf() {
        const PrintDocument document = profitReport(40);
        QPrinter printer(QPrinter::HighResolution);
        prepare(printer, QStringLiteral("report"));
        const QString path =
            testenv::freshDir(QStringLiteral("print_route")) + QStringLiteral("/report.pdf");
        printer.setOutputFileName(path);
        QVERIFY(QtPrintService::printChosen(document, printer, nullptr));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray printed = file.readAll();
        // Confirms that the bytes compared below came by the file route and not from painting.
        QVERIFY(printroute::routeFor(document, printer) == Route::file);
        // Sizes are compared first because QCOMPARE reports both numbers on a mismatch. The byte
        // comparison after it relies on writePdf giving identical output each time it is called
        // with the same name.
        QCOMPARE(printed.size(), document.writePdf(QStringLiteral("report")).size());
        QVERIFY(printed == document.writePdf(QStringLiteral("report")));
        QVERIFY(printedpdf::pageCount(printed) > 3);
    }

    // Through the queue: the chosen pages only, and the job is the report's (its text).
    void queueGetsTheChosenPages() {
        const printedpdf::CupsPdf cups = printedpdf::findCupsPdf();
        if (!cups.present) {
            QSKIP("no CUPS-PDF queue on this machine");
        }
        const PrintDocument document = profitReport(40);
        const QByteArray whole = document.toPdf();
        const int pages = printedpdf::pageCount(whole);
        // The report must be longer than the range asked for; otherwise two printed pages would
        // not prove that the others were left out.
        QVERIFY2(pages > 3, qPrintable(QString::number(pages)));
        const QString jobName = QStringLiteral("print_route_pages");
        // Must come before printing, so that output left by an earlier run under this name is not
        // taken for the new job.
        printedpdf::forgetJob(cups, jobName);
        QPrinter printer(QPrinterInfo::printerInfo(cups.queue.name));
        prepare(printer, jobName);
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(2, 3);
        QVERIFY(QtPrintService::printChosen(document, printer, nullptr));
        // The queue works on its own after printChosen returns, so the file has to be waited for.
        // An empty result means that none came.
        const QByteArray printed = printedpdf::waitForJob(cups, jobName);
        QVERIFY2(!printed.isEmpty(), "the queue wrote no file");
        QCOMPARE(printedpdf::pageCount(printed), 2);
    }

    // A cancelled report sends nothing: no job, no file.
    void cancelledReportSendsNothing() {
        PrintDocument document = profitReport(40);
        // Cancelled before printing starts, so printChosen meets a report that is already stopped
        // and must return false.
        document.progress->cancel();
        QPrinter printer(QPrinter::HighResolution);
        prepare(printer, QStringLiteral("report"));
        const QString path =
            testenv::freshDir(QStringLiteral("print_route")) + QStringLiteral("/cancelled.pdf");
        printer.setOutputFileName(path);
        QVERIFY(!QtPrintService::printChosen(document, printer, nullptr));
        // The folder is fresh, so a file here could only come from this call.
        QVERIFY(!QFile::exists(path));
    }
};

QTEST_MAIN(PrintRouteTest)
#include "print_route_test.moc"
