#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "platform/print_service.h"
#include "ui/qt_print_service.h"

// Reading back what the end-to-end tests print.
namespace printedpdf {

// The standard output of a tool run on a printed file (pdftotext, pdfinfo and the like); empty
// when it did not finish within 20 s.
QString run(const QString& program, const QStringList& arguments);

// What pdftotext reads from a PDF: in reading order, or as laid out on the page with `layout`.
QString textOf(const QByteArray& pdf, bool layout = false);
// What pdfinfo says of a PDF, and the number of pages it counts (-1 when it cannot read it).
QString infoOf(const QByteArray& pdf);
int pageCount(const QByteArray& pdf);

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

// CUPS-PDF names its file after the job's title (and may add to it), so a later job of the same
// title replaces an earlier file: a test removes its title's old files before it prints, then
// waits for the file of its own title. Empty when none was written within the time.
void forgetJob(const CupsPdf& cups, const QString& jobName);
QByteArray waitForJob(const CupsPdf& cups, const QString& jobName, int timeoutMs = 30000);

// Prints for real on the machine's queues and keeps, as the recording printer does, the PDF the
// program drew for each direct print. Through CUPS a page may arrive as one picture, so the words
// are read from the program's own drawing, and the queue's file is checked to be that job's page.
class KeepingPrintService : public QtPrintService {
public:
    QList<RecordingPrintService::Job> jobs;
    [[nodiscard]] bool directPrint(const PrinterInfo& printer, const PrintDocument& document,
                                   const QString& jobName) override;
};

}  // namespace printedpdf
