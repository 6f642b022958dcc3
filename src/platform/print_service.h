#pragma once

#include <QByteArray>
#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>

class QPagedPaintDevice;
class WorkProgress;

// A printer of the system as the printing service reports it.
struct PrinterInfo {
    QString name;
    QString url;  // the printer's address; for a local queue, its system name
    bool isDefault = false;
};

// A document laid out once with QPainter: the same paint function fills a PDF writer for the
// PDF bytes and a printer for a direct print, so paper and file always match.
struct PrintDocument {
    QPageSize pageSize = QPageSize(QPageSize::A4);
    // The page in points where it must be exact (QPageSize keeps whole points); empty: pageSize.
    QSizeF exactPoints;
    QMarginsF marginsMm;
    // Paints every page on the device (newPage() between pages); false when painting failed.
    std::function<bool(QPagedPaintDevice& device)> paint;
    // Where a long document reports its painting and is asked to stop (then paint fails); none
    // for a short one.
    std::shared_ptr<WorkProgress> progress;
    // Writes the PDF bytes without painting, for documents that write their own (the long
    // reports); empty bytes when it failed. None: the PDF is painted through Qt's writer.
    std::function<QByteArray(const QString& title)> writePdf;

    bool isValid() const { return static_cast<bool>(paint); }
    // Calls `paint` on the device; every printing path paints through here (see the .cpp for
    // what it readies first).
    bool paintOn(QPagedPaintDevice& device) const;
    // The PDF bytes of the document (empty when it cannot be painted).
    QByteArray toPdf(const QString& title = QString()) const;
};

// What became of a PDF handed over to be shared.
enum class ShareOutcome { shared, cancelled, failed };

// Printing on this computer: the printers of the system, a direct print without a dialog, the
// system print dialog, and keeping a PDF. One process-wide instance; tests put a fake in its place.
class PrintService {
public:
    virtual ~PrintService() = default;

    virtual QList<PrinterInfo> listPrinters() = 0;
    // Prints the document on the printer without asking anything; false when it was not printed.
    [[nodiscard]] virtual bool directPrint(const PrinterInfo& printer,
                                           const PrintDocument& document,
                                           const QString& jobName) = 0;
    // Opens the system print dialog; false when cancelled or failed.
    virtual bool printWithDialog(const PrintDocument& document, const QString& jobName) = 0;
    // Lays a document out for the page chosen in the print dialog.
    using LayoutForPage = std::function<PrintDocument(const QPageLayout& chosen)>;
    // The print dialog for a document laid out once the page is chosen there. By default the
    // document is laid out for an A4 page before the dialog opens.
    virtual bool printWithDialog(const LayoutForPage& layout, const QString& jobName);
    // Writes the document as a PDF file; false when the file could not be written.
    virtual bool savePdf(const PrintDocument& document, const QString& filePath) = 0;
    // Hands finished PDF bytes to the user under a file name (on a desktop: a save dialog that
    // starts in the documents folder); returns once the user is done.
    virtual ShareOutcome sharePdf(const QByteArray& pdf, const QString& fileName) = 0;

    // The installed service; otherwise the one the host registered under "printing"; otherwise
    // a service that prints nothing.
    static PrintService& instance();
    // Installs the service (the process keeps it); nullptr goes back to the registered one.
    static void setInstance(std::shared_ptr<PrintService> service);
};

// Chooses a printer by the Settings rule: the first one whose name contains the given text, or
// whose address equals it. Empty text or no match gives nullptr.
const PrinterInfo* findPrinterByName(const QList<PrinterInfo>& printers, const QString& wanted);
// The system's default printer, or else the first of the list; nullptr for an empty list.
const PrinterInfo* defaultPrinter(const QList<PrinterInfo>& printers);

// A print service that prints nothing and remembers every request, for tests.
class RecordingPrintService : public PrintService {
public:
    struct Job {
        QString kind;  // "direct", "dialog" or "pdf"
        QString printerName;
        QString jobName;  // the job name, the file path of a saved PDF, or a shared file's name
        QByteArray pdf;
    };

    QList<PrinterInfo> printers;
    // The page "chosen" in the dialog when a document is laid out for it.
    QPageLayout dialogPage =
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
    // Printer names on which a direct print fails.
    QStringList failingPrinters;
    bool dialogAccepted = true;
    ShareOutcome shareOutcome = ShareOutcome::shared;
    QList<Job> jobs;  // a share is kind "share"

    QList<PrinterInfo> listPrinters() override { return printers; }
    [[nodiscard]] bool directPrint(const PrinterInfo& printer, const PrintDocument& document,
                                   const QString& jobName) override;
    bool printWithDialog(const PrintDocument& document, const QString& jobName) override;
    bool printWithDialog(const LayoutForPage& layout, const QString& jobName) override;
    bool savePdf(const PrintDocument& document, const QString& filePath) override;
    ShareOutcome sharePdf(const QByteArray& pdf, const QString& fileName) override;
};
