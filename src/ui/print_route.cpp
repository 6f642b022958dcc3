#include "ui/print_route.h"

#include <QDebug>
#include <QPrintEngine>
#include <QPrinter>
#include <QSaveFile>
#include <QTemporaryFile>

namespace printroute {

namespace {

// The engine property under which Qt's CUPS printing keeps the queue options chosen in the
// dialog's properties: name and value, one after the other.
constexpr auto kCupsOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);

QStringList dialogCupsOptions(const QPrinter& printer) {
    QPrintEngine* engine = printer.printEngine();
    const QStringList options =
        engine ? engine->property(kCupsOptions).toStringList() : QStringList();
    return options.size() % 2 == 0 ? options : QStringList();
}

}  // namespace

Route routeFor(const PrintDocument& document, const QPrinter& printer) {
    if (!document.writePdf) {
        return Route::paint;
    }
    const QPageLayout layout = printer.pageLayout();
    if (!layout.pageSize().isEquivalentTo(document.pageSize) ||
        layout.orientation() != QPageLayout::Portrait) {
        return Route::paint;
    }
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        return printer.printRange() == QPrinter::AllPages && !printer.outputFileName().isEmpty()
                   ? Route::file
                   : Route::paint;
    }
    return cupsqueue::available() && !printer.printerName().isEmpty() ? Route::queue : Route::paint;
}

JobChoices choicesOf(const QPrinter& printer) {
    JobChoices choices;
    const QPageLayout layout = printer.pageLayout();
    choices.media = layout.pageSize().key().toLocal8Bit();
    choices.copies = printer.copyCount();
    choices.collate = printer.collateCopies();
    choices.duplex = printer.duplex();
    choices.landscape = layout.orientation() == QPageLayout::Landscape;
    // Qt writes page ranges as CUPS reads them: "1-3,5".
    if (printer.printRange() == QPrinter::PageRange && !printer.pageRanges().isEmpty()) {
        choices.pageRanges = printer.pageRanges().toString().toLatin1();
    }
    choices.queueOptions = dialogCupsOptions(printer);
    return choices;
}

QList<cupsqueue::JobOption> queueOptions(const JobChoices& choices) {
    QList<cupsqueue::JobOption> options;
    const auto add = [&options](QByteArray name, QByteArray value) {
        options.append(cupsqueue::JobOption(std::move(name), std::move(value)));
    };
    add("media", choices.media);
    if (choices.copies > 1) {
        add("copies", QByteArray::number(choices.copies));
        if (choices.collate) {
            add("Collate", "True");
        }
    }
    switch (choices.duplex) {
        case QPrinter::DuplexNone:
            add("sides", "one-sided");
            break;
        case QPrinter::DuplexAuto:
            add("sides", choices.landscape ? "two-sided-short-edge" : "two-sided-long-edge");
            break;
        case QPrinter::DuplexLongSide:
            add("sides", "two-sided-long-edge");
            break;
        case QPrinter::DuplexShortSide:
            add("sides", "two-sided-short-edge");
            break;
    }
    if (choices.landscape) {
        add("landscape", "");
    }
    // Painted, the pages chosen were the application's to leave out; a PDF sent whole leaves
    // them to the scheduler, unless the dialog already asked it to.
    if (!choices.pageRanges.isEmpty() &&
        !choices.queueOptions.contains(QStringLiteral("page-ranges"))) {
        add("page-ranges", choices.pageRanges);
    }
    for (qsizetype i = 0; i + 1 < choices.queueOptions.size(); i += 2) {
        add(choices.queueOptions[i].toLocal8Bit(), choices.queueOptions[i + 1].toLocal8Bit());
    }
    return options;
}

bool sendWritten(const PrintDocument& document, const QPrinter& printer, Route route) {
    if (route == Route::paint || !document.writePdf) {
        return false;
    }
    const QByteArray pdf = document.writePdf(printer.docName());
    if (pdf.isEmpty()) {
        return false;  // cancelled, or the writer failed
    }
    if (route == Route::file) {
        // Replaced only once whole: a failed write leaves an earlier file as it was.
        QSaveFile file(printer.outputFileName());
        if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size() || !file.commit()) {
            qWarning() << "Could not write the printed PDF:" << file.errorString();
            return false;
        }
        return true;
    }
    QTemporaryFile file;
    if (!file.open() || file.write(pdf) != pdf.size() || !file.flush()) {
        qWarning() << "Could not keep the PDF for the print queue:" << file.errorString();
        return false;
    }
    // The scheduler names a queue without the instance Qt appends after "/".
    const QString queue = printer.printerName().section(QLatin1Char('/'), 0, 0);
    QString error;
    if (cupsqueue::printFile(queue, file.fileName(), printer.docName(),
                             queueOptions(choicesOf(printer)), &error) == 0) {
        qWarning().noquote() << "The print queue refused the job:" << error;
        return false;
    }
    return true;
}

}  // namespace printroute
