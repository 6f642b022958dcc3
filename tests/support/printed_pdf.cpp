/*
 * Finds the machine's PDF queue, collects the file a print job leaves in its folder, and turns PDF
 * bytes into text, rows or a page count. findCupsPdf() gives the queue and folder that forgetJob()
 * and waitForJob() work on. The readers take bytes, either from that file or from
 * KeepingPrintService's jobs, save them to a scratch file and hand it through run() to pdftotext
 * or pdfinfo.
 */
#include "support/printed_pdf.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QProcess>
#include <QRegularExpression>

#include "support/test_env.h"
#include "ui/qt_print_service.h"

namespace printedpdf {

QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // Also false when the program could not start, so a missing tool gives the same empty result
    // as a timeout.
    if (!process.waitForFinished(20000)) {
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

namespace {

// The PDF in a file of its own, for the tools that read files.
QString savedForTools(const QByteArray& pdf) {
    // The path is the same at each call, so a saved page lasts only until the next one; run() has
    // ended its tool by then.
    const QString path = testenv::freshDir(QStringLiteral("printed_pdf_tool")) + "/printed.pdf";
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(pdf);
    return path;
}

QFileInfoList filesOfJob(const CupsPdf& cups, const QString& jobName) {
    QString stem = jobName;
    if (stem.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
        stem.chop(4);
    }
    QFileInfoList files;
    for (const QFileInfo& file : QDir(cups.folder).entryInfoList({"*.pdf"}, QDir::Files)) {
        // A prefix match, as the queue may add to the title: job "bill.pdf" has the stem "bill"
        // and finds bill.pdf and bill-1.pdf, but bill2.pdf as well, so titles should not begin
        // with one another.
        if (file.fileName().startsWith(stem)) {
            files.append(file);
        }
    }
    return files;
}

}  // namespace

void forgetJob(const CupsPdf& cups, const QString& jobName) {
    for (const QFileInfo& file : filesOfJob(cups, jobName)) {
        QFile::remove(file.absoluteFilePath());
    }
}

QByteArray waitForJob(const CupsPdf& cups, const QString& jobName, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    // No file has size -1, so a file is read at its second sighting at the earliest: polls that
    // see 4096, 9000 and 9000 bytes read it at the third.
    qint64 lastSize = -1;
    while (!deadline.hasExpired()) {
        const QFileInfoList files = filesOfJob(cups, jobName);
        // The backend writes the file in pieces: take it once its size holds still.
        if (!files.isEmpty() && files.first().size() > 0 && files.first().size() == lastSize) {
            QFile file(files.first().absoluteFilePath());
            if (file.open(QIODevice::ReadOnly)) {
                const QByteArray pdf = file.readAll();
                file.close();
                // The queue's folder outlives the run: a page once read is not left behind.
                forgetJob(cups, jobName);
                return pdf;
            }
        }
        lastSize = files.isEmpty() ? -1 : files.first().size();
        QTest::qWait(200);
    }
    return {};
}

bool KeepingPrintService::directPrint(const PrinterInfo& printer, const PrintDocument& document,
                                      const QString& jobName) {
    // Kept before printing starts, so the drawing is there even when the queue refuses the job.
    jobs.append({QStringLiteral("direct"), printer.name, jobName, document.toPdf(jobName)});
    return QtPrintService::directPrint(printer, document, jobName);
}

QString textOf(const QByteArray& pdf, bool layout) {
    QStringList arguments;
    if (layout) {
        arguments << QStringLiteral("-layout");
    }
    return run(QStringLiteral("pdftotext"), arguments << savedForTools(pdf) << QStringLiteral("-"));
}

QString infoOf(const QByteArray& pdf) {
    return run(QStringLiteral("pdfinfo"), {savedForTools(pdf)});
}

int pageCount(const QByteArray& pdf) {
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(infoOf(pdf));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

QStringList rowsOf(const QByteArray& pdf) {
    QStringList rows;
    const QString text = textOf(pdf, true).normalized(QString::NormalizationForm_KC);
    for (QString row : text.split('\n')) {
        row.remove(QRegularExpression(QStringLiteral("[\\s:()\u200E\u200F\u202A-\u202E]")));
        if (!row.isEmpty()) {
            rows.append(row);
        }
    }
    return rows;
}

CupsPdf findCupsPdf() {
    CupsPdf found;
    QtPrintService service;
    for (const PrinterInfo& printer : service.listPrinters()) {
        // The loop runs to the end, so of several such queues the last one listed is used.
        if (printer.name.contains(QLatin1String("PDF"), Qt::CaseInsensitive)) {
            found.queue = printer;
            found.present = true;
        }
    }
    if (!found.present) {
        return found;
    }
    // cups-pdf writes to its "Out" folder, ${HOME}/PDF of the printing user by default.
    QString out = QStringLiteral("${HOME}/PDF");
    QFile conf(QStringLiteral("/etc/cups/cups-pdf.conf"));
    if (conf.open(QIODevice::ReadOnly)) {
        // Multiline lets ^ match at each line start, so a commented "#Out" line is passed over;
        // without a match the default stands.
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("^Out\\s+(\\S+)"),
                               QRegularExpression::MultilineOption)
                .match(QString::fromUtf8(conf.readAll()));
        if (match.hasMatch()) {
            out = match.captured(1);
        }
    }
    // With SUDO_USER=tester, ${HOME}/PDF becomes /home/tester/PDF; without SUDO_USER it becomes
    // /root/PDF, whatever HOME says.
    const QString home = QString::fromLocal8Bit(
        qgetenv("SUDO_USER").isEmpty() ? "/root" : "/home/" + qgetenv("SUDO_USER"));
    found.folder = out.replace(QStringLiteral("${HOME}"), home);
    return found;
}

}  // namespace printedpdf
