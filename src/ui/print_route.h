#pragma once

#include "platform/cups_queue.h"
#include "platform/print_service.h"

#include <QByteArray>
#include <QList>
#include <QPrinter>
#include <QStringList>

// How a document that writes its own PDF (the long reports) reaches what was chosen in the print
// dialog. Painting thousands of pages again through Qt's writer costs seconds; where the choice
// allows it, the PDF the document writes goes as it is, to the CUPS queue or to the chosen file.
namespace printroute {

enum class Route {
    paint,  // painted on the printer by Qt, as every other document
    file,   // "print to file": the written PDF is the file
    queue,  // the written PDF is the CUPS job
};

// The route for the printer as the dialog left it. Anything the written PDF cannot honour itself
// (another paper or a turned page, a page range into a file, no CUPS) is painted.
Route routeFor(const PrintDocument& document, const QPrinter& printer);

// What of the dialog's choices a job carries.
struct JobChoices {
    QByteArray media = "A4";  // the paper's CUPS name
    int copies = 1;
    bool collate = true;
    QPrinter::DuplexMode duplex = QPrinter::DuplexNone;
    bool landscape = false;
    QByteArray pageRanges;     // the chosen pages as CUPS writes them ("2-3,7"); empty: all
    QStringList queueOptions;  // the queue's own, name then value, from the dialog's properties
};
JobChoices choicesOf(const QPrinter& printer);

// The job's options as Qt's own CUPS printing gives them (paper, copies, collation, sides, the
// queue's options), with the chosen pages as "page-ranges".
QList<cupsqueue::JobOption> queueOptions(const JobChoices& choices);

// Writes the document's PDF and sends it on `route` (file or queue); false when the writing was
// cancelled or failed, or the file or the job could not be made.
bool sendWritten(const PrintDocument& document, const QPrinter& printer, Route route);

}  // namespace printroute
