#pragma once

#include "platform/print_service.h"

class QPrinter;
class QWidget;

// Printing through the system's print queues (QPrinterInfo, QPrinter, QPrintDialog). What goes
// through a dialog (a print, a shared PDF) is refused once no store is signed in.
class QtPrintService : public PrintService {
public:
    QList<PrinterInfo> listPrinters() override;
    [[nodiscard]] bool directPrint(const PrinterInfo& printer, const PrintDocument& document,
                                   const QString& jobName) override;
    bool printWithDialog(const PrintDocument& document, const QString& jobName) override;
    bool printWithDialog(const LayoutForPage& layout, const QString& jobName) override;
    bool savePdf(const PrintDocument& document, const QString& filePath) override;
    ShareOutcome sharePdf(const QByteArray& pdf, const QString& fileName) override;

    // Prints the document as the print dialog left `printer` (see printroute for how); a long
    // document on a worker with its progress over `window`. False when failed or cancelled.
    static bool printChosen(const PrintDocument& document, QPrinter& printer, QWidget* window);
};
