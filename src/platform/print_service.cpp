#include "platform/print_service.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QPdfWriter>

#include "platform/platform_services.h"

QByteArray PrintDocument::toPdf(const QString& title) const {
    if (!paint) {
        return {};
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setTitle(title);
        writer.setPageSize(pageSize);
        writer.setPageMargins(marginsMm, QPageLayout::Millimeter);
        if (!paint(writer)) {
            return {};
        }
    }
    return bytes;
}

namespace {

// Prints nothing: the state before the host registers the real service.
class NullPrintService : public PrintService {
public:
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
