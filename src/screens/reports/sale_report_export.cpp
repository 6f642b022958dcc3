/*
 * Runs one PDF export at a time. The texts and totals go into a shared Input, a background work
 * reads the table lines into it, and the finished handler builds the document, opens the print
 * dialog and emits ended. The worker sets only the lines, and the handler uses them only once the
 * work has finished, so the Input passes between them by order of calls, without a lock.
 */
#include "screens/reports/sale_report_export.h"

#include "components/background_work.h"
#include "components/show_message.h"
#include "db/db.h"
#include "platform/print_service.h"
#include "screens/reports/sale_report_pdf.h"
#include "util/freed_memory.h"
#include "util/work_progress.h"

#include <QWidget>

#include <memory>

SaleReportExport::SaleReportExport(QWidget* page) : QObject(page), _page(page) {}

void SaleReportExport::start(DB& db, const QList<salereport::RowKey>& keys,
                             const salereport::Totals& totals, const QString& fromText,
                             const QString& toText, const QDate& today) {
    if (_running) {
        return;
    }
    _running = true;
    auto input = std::make_shared<salereportpdf::Input>();
    input->fromText = fromText;
    input->toText = toText;
    input->totals = totals;
    auto* work = new BackgroundWork(_page, QStringLiteral("در حال ساخت PDF…"));
    const std::shared_ptr<WorkProgress> progress = work->progress();
    progress->setTotal(keys.size());
    connect(work, &BackgroundWork::finished, this, [this, work, input](bool ok) {
        work->deleteLater();
        const bool cancelled = work->wasCancelled();
        // Stays invalid unless the read succeeded, so the checks below treat a failed read and a
        // document that could not be made alike.
        PrintDocument document;
        if (ok) {
            // Painting counts lines from zero against its own total, so it gets a fresh progress,
            // not the one that counted the reading.
            document = salereportpdf::document(input, std::make_shared<WorkProgress>());
        }
        if (document.isValid()) {
            // A cancelled dialog is no failure.
            PrintService::instance().printWithDialog(document, QStringLiteral("Document"));
        }
        // Cleared after the print call returns and before ended, so a slot on ended can start the
        // next export.
        _running = false;
        // Worked out before the document is reset below, which would make a good export look
        // failed.
        const bool failed = !document.isValid() && !cancelled;
        // The lines read (a whole store's run to hundreds of megabytes) go now, not with the
        // finished work, and what they held is given back.
        document = PrintDocument();
        input->lines = QList<salereportpdf::Line>();
        freedmemory::giveBack();
        if (failed) {
            showError(_page, QStringLiteral("خطای نامشخصی رخ داد"));
        }
        emit ended();
    });
    // The worker holds copies only: the page may close while it reads.
    work->start([input, progress, keys, today, file = db.filePath()] {
        bool read = false;
        DB::withWorkerConnection(file, [&](QSqlDatabase& connection) {
            std::optional<QList<salereportpdf::Line>> lines =
                salereportpdf::readLines(connection, keys, today, progress.get());
            if (lines) {
                input->lines = std::move(*lines);
                read = true;
            }
        });
        return read;
    });
}
