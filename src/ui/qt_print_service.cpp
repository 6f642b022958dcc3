#include "ui/qt_print_service.h"

#include "components/background_work.h"
#include "components/modal_loop.h"
#include "constants.h"
#include "platform/documents_folder.h"
#include "ui/print_route.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPointer>

namespace {

void prepare(QPrinter& printer, const PrintDocument& document, const QString& jobName) {
    printer.setDocName(jobName);
    printer.setPageSize(document.pageSize);
    printer.setPageMargins(document.marginsMm, QPageLayout::Millimeter);
    printer.setFullPage(false);
}

// What the person chose in a print or save dialog is the store's: none is printed or written
// once the store has left (its sign-out closes the dialog; a page still finishing asks after).
bool storeHeld() {
    return constants::hasUser();
}

// The print dialog, waited for in place; false when cancelled or the store left meanwhile.
bool choosePrinter(QPrinter& printer) {
    QPrintDialog dialog(&printer);
    return storeHeld() && ModalLoop::exec(dialog) == QDialog::Accepted && storeHeld();
}

}  // namespace

bool QtPrintService::printChosen(const PrintDocument& document, QPrinter& printer,
                                 QWidget* window) {
    const printroute::Route route = printroute::routeFor(document, printer);
    const auto print = [&document, &printer, route] {
        return route == printroute::Route::paint
                   ? document.paintOn(printer)
                   : printroute::sendWritten(document, printer, route);
    };
    if (!document.progress) {
        return print();
    }
    // A long document is painted or written on a worker while the window goes on, with its
    // progress shown past a second and a cancel that stops it; QPainter may paint a QPrinter off
    // the UI thread.
    BackgroundWork work(window, QStringLiteral("در حال ساخت PDF…"), document.progress);
    return work.run(print);
}

QList<PrinterInfo> QtPrintService::listPrinters() {
    QList<PrinterInfo> printers;
    const QString defaultName = QPrinterInfo::defaultPrinterName();
    for (const QPrinterInfo& info : QPrinterInfo::availablePrinters()) {
        printers.append({info.printerName(), info.printerName(),
                         info.isDefault() || info.printerName() == defaultName});
    }
    return printers;
}

bool QtPrintService::directPrint(const PrinterInfo& printer, const PrintDocument& document,
                                 const QString& jobName) {
    if (!document.isValid()) {
        return false;
    }
    const QPrinterInfo info =
        QPrinterInfo::printerInfo(printer.url.isEmpty() ? printer.name : printer.url);
    if (info.isNull()) {
        qWarning() << "Printer not found:" << printer.name;
        return false;
    }
    QPrinter qprinter(info, QPrinter::HighResolution);
    prepare(qprinter, document, jobName);
    if (!qprinter.isValid()) {
        return false;
    }
    return document.paintOn(qprinter);
}

bool QtPrintService::printWithDialog(const PrintDocument& document, const QString& jobName) {
    if (!document.isValid()) {
        return false;
    }
    // The window the dialog was opened over shows the progress (the dialog is gone by then).
    const QPointer<QWidget> window = QApplication::activeWindow();
    QPrinter qprinter(QPrinter::HighResolution);
    prepare(qprinter, document, jobName);
    if (!choosePrinter(qprinter)) {
        return false;
    }
    return printChosen(document, qprinter, window);
}

bool QtPrintService::printWithDialog(const LayoutForPage& layout, const QString& jobName) {
    const QPointer<QWidget> window = QApplication::activeWindow();
    QPrinter qprinter(QPrinter::HighResolution);
    qprinter.setDocName(jobName);
    if (!choosePrinter(qprinter)) {
        return false;
    }
    const PrintDocument document = layout(qprinter.pageLayout());
    if (!document.isValid()) {
        return false;
    }
    // The page is the one chosen in the dialog; the document was laid out for it.
    qprinter.setPageMargins(document.marginsMm, QPageLayout::Millimeter);
    return printChosen(document, qprinter, window);
}

bool QtPrintService::savePdf(const PrintDocument& document, const QString& filePath) {
    const QByteArray pdf = document.toPdf(filePath);
    if (pdf.isEmpty()) {
        return false;
    }
    QFile file(filePath);
    return file.open(QIODevice::WriteOnly) && file.write(pdf) == pdf.size();
}

ShareOutcome QtPrintService::sharePdf(const QByteArray& pdf, const QString& fileName) {
    if (pdf.isEmpty()) {
        return ShareOutcome::failed;
    }
    if (!storeHeld()) {
        return ShareOutcome::cancelled;
    }
    const QString folder = DocumentsFolder::path();
    const QString suggested = folder.isEmpty() ? fileName : QDir(folder).filePath(fileName);
    QString path;
    {
        const ModalLoop held;
        path = QFileDialog::getSaveFileName(QApplication::activeWindow(), fileName, suggested,
                                            QStringLiteral("PDF (*.pdf)"));
    }
    if (path.isEmpty() || !storeHeld()) {
        return ShareOutcome::cancelled;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size()) {
        qWarning() << "Could not write the shared PDF";
        return ShareOutcome::failed;
    }
    return ShareOutcome::shared;
}
