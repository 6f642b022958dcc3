#include "platform/print_service.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QPdfWriter>

#include "platform/platform_services.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <mutex>

namespace {

// Qt's PDF writer (the printer's too) ends every page by taking two buffers of 10 MB and freeing
// them again. By default the C library hands such freed memory back to the system at once, so
// each page cost a round trip through the kernel (growing and trimming the heap, faulting the
// pages in again): in a report of thousands of pages that was more than half of its time. The
// heap now serves blocks up to 32 MB and keeps up to 64 MB of freed memory for the next page.
void keepWriterBuffersInProcess() {
#if defined(__GLIBC__)
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    });
#endif
}

// "227.000000" as the writer prints a box edge, for a size it has rounded to whole points.
QByteArray boxNumber(double points, int width) {
    for (int decimals = 6; decimals >= 0; --decimals) {
        const QByteArray text = QByteArray::number(points, 'f', decimals);
        if (text.size() <= width) {
            return text.leftJustified(width, ' ');
        }
    }
    return {};
}

// The PDF writer rounds the page box to whole points (an 80 mm roll becomes 227 pt wide). Put
// the exact size back in place, keeping every byte offset, so the file says what was laid out.
void restoreExactPageBox(QByteArray& pdf, const QSizeF& exact) {
    const QByteArray key("/MediaBox [0 0 ");
    for (qsizetype at = pdf.indexOf(key); at >= 0; at = pdf.indexOf(key, at + 1)) {
        const qsizetype start = at + key.size();
        const qsizetype end = pdf.indexOf(']', start);
        if (end < 0) {
            return;
        }
        const QList<QByteArray> numbers = pdf.mid(start, end - start).split(' ');
        if (numbers.size() != 2) {
            continue;
        }
        const QByteArray width = boxNumber(exact.width(), numbers[0].size());
        const QByteArray height = boxNumber(exact.height(), numbers[1].size());
        if (width.isEmpty() || height.isEmpty() ||
            qAbs(numbers[0].toDouble() - exact.width()) > 1 ||
            qAbs(numbers[1].toDouble() - exact.height()) > 1) {
            continue;
        }
        pdf.replace(start, end - start, width + ' ' + height);
    }
}

}  // namespace

QByteArray PrintDocument::toPdf(const QString& title) const {
    if (!paint) {
        return {};
    }
    if (writePdf) {
        return writePdf(title);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setTitle(title);
        writer.setPageSize(pageSize);
        writer.setPageMargins(marginsMm, QPageLayout::Millimeter);
        if (!paintOn(writer)) {
            return {};
        }
    }
    restoreExactPageBox(bytes,
                        exactPoints.isEmpty() ? pageSize.size(QPageSize::Point) : exactPoints);
    return bytes;
}

bool PrintDocument::paintOn(QPagedPaintDevice& device) const {
    if (!paint) {
        return false;
    }
    keepWriterBuffersInProcess();
    return paint(device);
}

namespace {

// Prints nothing: the state before the host registers the real service.
class NullPrintService : public PrintService {
public:
    using PrintService::printWithDialog;
    QList<PrinterInfo> listPrinters() override { return {}; }
    bool directPrint(const PrinterInfo&, const PrintDocument&, const QString&) override {
        return false;
    }
    bool printWithDialog(const PrintDocument&, const QString&) override { return false; }
    bool savePdf(const PrintDocument& document, const QString& filePath) override {
        const QByteArray pdf = document.toPdf();
        QFile file(filePath);
        return !pdf.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(pdf) == pdf.size();
    }
    ShareOutcome sharePdf(const QByteArray&, const QString&) override {
        return ShareOutcome::failed;
    }
};

// Set only by setInstance (tests put their fake here); otherwise the registered service serves.
std::shared_ptr<PrintService>& installed() {
    static std::shared_ptr<PrintService> service;
    return service;
}

}  // namespace

bool PrintService::printWithDialog(const LayoutForPage& layout, const QString& jobName) {
    return printWithDialog(
        layout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF())), jobName);
}

PrintService& PrintService::instance() {
    if (installed()) {
        return *installed();
    }
    if (auto* registered = PlatformServices::instance().get<PrintService>(
            QString::fromLatin1(platform_service_names::printing))) {
        return *registered;
    }
    static NullPrintService none;
    return none;
}

void PrintService::setInstance(std::shared_ptr<PrintService> service) {
    installed() = std::move(service);
}

const PrinterInfo* findPrinterByName(const QList<PrinterInfo>& printers, const QString& wanted) {
    if (wanted.isEmpty()) {
        return nullptr;
    }
    for (const PrinterInfo& printer : printers) {
        if (printer.name.contains(wanted) || printer.url == wanted) {
            return &printer;
        }
    }
    return nullptr;
}

const PrinterInfo* defaultPrinter(const QList<PrinterInfo>& printers) {
    for (const PrinterInfo& printer : printers) {
        if (printer.isDefault) {
            return &printer;
        }
    }
    return printers.isEmpty() ? nullptr : &printers.first();
}

bool RecordingPrintService::directPrint(const PrinterInfo& printer, const PrintDocument& document,
                                        const QString& jobName) {
    if (failingPrinters.contains(printer.name)) {
        return false;
    }
    jobs.append({QStringLiteral("direct"), printer.name, jobName, document.toPdf(jobName)});
    return true;
}

bool RecordingPrintService::printWithDialog(const PrintDocument& document, const QString& jobName) {
    if (!dialogAccepted) {
        return false;
    }
    jobs.append({QStringLiteral("dialog"), QString(), jobName, document.toPdf(jobName)});
    return true;
}

bool RecordingPrintService::printWithDialog(const LayoutForPage& layout, const QString& jobName) {
    if (!dialogAccepted) {
        return false;
    }
    return printWithDialog(layout(dialogPage), jobName);
}

bool RecordingPrintService::savePdf(const PrintDocument& document, const QString& filePath) {
    jobs.append({QStringLiteral("pdf"), QString(), filePath, document.toPdf()});
    return true;
}

ShareOutcome RecordingPrintService::sharePdf(const QByteArray& pdf, const QString& fileName) {
    if (shareOutcome == ShareOutcome::shared) {
        jobs.append({QStringLiteral("share"), QString(), fileName, pdf});
    }
    return shareOutcome;
}
