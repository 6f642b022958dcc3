#pragma once

#include "platform/print_service.h"

// Printing through the system's print queues (QPrinterInfo, QPrinter, QPrintDialog).
class QtPrintService : public PrintService {
public:
    QList<PrinterInfo> listPrinters() override;
    [[nodiscard]] bool directPrint(const PrinterInfo& printer, const PrintDocument& document,
                                   const QString& jobName) override;
    bool printWithDialog(const PrintDocument& document, const QString& jobName) override;
    bool savePdf(const PrintDocument& document, const QString& filePath) override;
};
