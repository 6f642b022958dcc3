#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "platform/print_service.h"

// Reading back what the end-to-end tests print.
namespace printedpdf {

// The text of a PDF as rows, each without blanks, colons, brackets or direction marks (the text
// layer keeps the words of a right-to-left row but not always their order around digits).
QStringList rowsOf(const QByteArray& pdf);

// The CUPS-PDF queue of this machine and the folder it writes into, when there is one.
struct CupsPdf {
    PrinterInfo queue;
    QString folder;
    bool present = false;
};
CupsPdf findCupsPdf();

}  // namespace printedpdf
