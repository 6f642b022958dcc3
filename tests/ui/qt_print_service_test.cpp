/*
 * Saves a small painted document as PDF through QtPrintService and checks the file, then checks
 * that impossible requests are refused. invoicePages supplies the document, whose paint callback
 * draws two pages or gives up after the first. Its return value tells the service whether painting
 * succeeded, and savePdf must pass a failure on. No printer is needed, since the directPrint calls
 * are all expected to fail.
 */
#include "support/test_env.h"
#include "ui/qt_print_service.h"

#include <QFile>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QtTest>

namespace {

// Two pages of Persian text, or a paint that fails half-way.
PrintDocument invoicePages(bool failOnSecondPage = false) {
    PrintDocument document;
    document.pageSize = QPageSize(QPageSize::A5);
    document.marginsMm = QMarginsF(5, 5, 5, 5);
    document.paint = [failOnSecondPage](QPagedPaintDevice& device) {
        QPainter painter(&device);
        // The painter stays inactive when it cannot begin on the device, and drawing would then
        // have no effect.
        if (!painter.isActive()) {
            return false;
        }
        painter.drawText(QPointF(100, 200), QStringLiteral("فاکتور فروش شماره ۱۲"));
        // Fails after page one is drawn, so the service has already produced output that it must
        // not leave behind.
        if (failOnSecondPage) {
            return false;
        }
        device.newPage();
        painter.drawText(QPointF(100, 200), QStringLiteral("جمع کل: ۱۵٬۰۰۰ تومان"));
        return true;
    };
    return document;
}

}  // namespace

// Printing through the system, offscreen: the PDF file it keeps, and its refusals.
class QtPrintServiceTest : public QObject {
    Q_OBJECT
private slots:
    void savesTheDocumentAsAPdfFile_data() {
        QTest::addColumn<bool>("failingPaint");
        QTest::addColumn<bool>("writableFolder");
        QTest::addColumn<bool>("saved");
        QTest::newRow("two pages") << false << true << true;
        QTest::newRow("painting fails") << true << true << false;
        QTest::newRow("folder missing") << false << false << false;
    }
    void savesTheDocumentAsAPdfFile() {
        QFETCH(bool, failingPaint);
        QFETCH(bool, writableFolder);
        QFETCH(bool, saved);
        const QString folder = testenv::freshDir(QStringLiteral("qt_print"));
        // The "missing" subfolder is never created, so the path cannot be opened for writing.
        const QString path =
            writableFolder ? folder + "/invoice.pdf" : folder + "/missing/invoice.pdf";
        QtPrintService service;
        QCOMPARE(service.savePdf(invoicePages(failingPaint), path), saved);
        // A failed save must leave no file at all, not even a partial one.
        QCOMPARE(QFile::exists(path), saved);
        if (!saved) {
            return;
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray pdf = file.readAll();
        QVERIFY(pdf.startsWith("%PDF-"));
        // The line end after "/Page" keeps the page tree's "/Type /Pages" out of the count.
        QCOMPARE(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r"), 2);
        QVERIFY(pdf.contains("/MediaBox"));
        // Text is drawn as text: the Persian font is embedded in the file.
        QVERIFY(pdf.contains("/FontFile"));
    }

    void refusesWhatItCannotPrint() {
        QtPrintService service;
        QVERIFY(!service.directPrint(PrinterInfo{QStringLiteral("no such printer"), {}, false},
                                     invoicePages(), QStringLiteral("invoice")));
        // A default PrintDocument has no paint callback set here, so there is nothing to print or,
        // below, to save, even in a writable folder.
        QVERIFY(!service.directPrint(PrinterInfo{}, PrintDocument{}, QStringLiteral("invoice")));
        QVERIFY(!service.savePdf(PrintDocument{}, testenv::freshDir("qt_print") + "/x.pdf"));
    }
};

QTEST_MAIN(QtPrintServiceTest)
#include "qt_print_service_test.moc"
