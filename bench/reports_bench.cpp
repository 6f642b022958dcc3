// The sales reports on the large store (1M invoices over about nine years, the last day the one
// the run names, today by default, so every range holds sales): a year's and the whole store's pass
// on a worker with its first page of rows, the page's opening on the UI thread, and each report's
// PDF of one day and of one month, a month also through the reports' own PDF writer and printed to
// a CUPS queue.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <algorithm>
#include <memory>
#include <vector>

#include <malloc.h>
#include <pwd.h>
#include <unistd.h>

#include "components/jalali_date_picker.h"
#include "db/db.h"
#include "platform/clock.h"
#include "screens/reports/sale_detail_report.h"
#include "screens/reports/sale_report_pdf.h"
#include "screens/reports/tax_report_pdf.h"
#include "support/bench_main.h"
#include "support/store_generator.h"
#include "ui/qt_print_service.h"
#include "util/work_progress.h"
#include "components/background_work.h"
#include "platform/print_service.h"
#include "models/sale_report_pass.h"
#include "db/sale_invoice_store.h"

namespace {

// The evening of the store's last sale day, and the ranges that end on it.
QDate lastDay() {
    return StoreGenerator::lastSaleDay();
}
QDateTime benchNow() {
    return QDateTime(lastDay(), QTime(20, 0));
}
QDate monthStart() {
    return lastDay().addMonths(-1).addDays(1);
}
QDate yearStart() {
    return lastDay().addYears(-1).addDays(1);
}
// As the profit report's fields hold a day.
QString field(const QDate& day) {
    return day.toString(QStringLiteral("yyyy-M-d"));
}

// The resident memory of the process in MB, to see that a PDF leaves nothing behind.
double residentMb() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0.0;
    }
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096.0 / (1024.0 * 1024.0) : 0.0;
}

// With SOLVANTA_BENCH_PDF_DIR set, a report's PDF is kept there as `name`.pdf, to compare the
// bytes a change writes with those before it.
void savePdf(const QByteArray& pdf, const QString& name) {
    const QString dir = qEnvironmentVariable("SOLVANTA_BENCH_PDF_DIR");
    if (dir.isEmpty()) {
        return;
    }
    QFile file(dir + QLatin1Char('/') + name + QStringLiteral(".pdf"));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(pdf);
    }
}

bool openStore() {
    return StoreGenerator::openPrivateCopy(QStringLiteral("solvanta-reports-bench"));
}

salereport::Query rangeOf(const QDate& first, const QDate& last) {
    salereport::Query query;
    query.startDate =
        QStringLiteral("%1/%2/%3").arg(first.year()).arg(first.month()).arg(first.day());
    query.endDate = QStringLiteral("%1/%2/%3").arg(last.year()).arg(last.month()).arg(last.day());
    return query;
}

// The pass on a worker connection, as the page runs it, then the first 50 rows read by id.
void salesReport(benchmark::State& state, const salereport::Query& query) {
    if (!openStore()) {
        state.SkipWithError("no benchmark store");
        return;
    }
    qint64 rows = 0;
    for (auto _ : state) {
        ReadResult<salereport::Pass> result =
            SaleInvoiceStore(DB::instance()).readSaleReportAsync(query, benchNow()).result();
        QList<qint64> ids;
        for (const salereport::RowKey& key : result.value.keys.mid(0, 50)) {
            if (!key.expense)
                ids << key.id;
        }
        const QList<StoreMainInvoice> first =
            SaleInvoiceStore(DB::instance()).getStoreMainInvoicesByIds(ids);
        benchmark::DoNotOptimize(first.size());
        rows = result.value.keys.size();
    }
    state.counters["rows"] = double(rows);
}

void BM_SalesReportYear(benchmark::State& state) {
    salesReport(state, rangeOf(yearStart(), lastDay()));
}
void BM_SalesReportMonth(benchmark::State& state) {
    salesReport(state, rangeOf(monthStart(), lastDay()));
}
void BM_SalesReportWholeStore(benchmark::State& state) {
    salereport::Query all;
    all.withDeviceOptions = true;
    salesReport(state, all);
}
BENCHMARK(BM_SalesReportYear)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SalesReportMonth)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SalesReportWholeStore)->Unit(benchmark::kMillisecond)->Iterations(1);

double medianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0.0 : n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Lets deleted widgets and finished workers go, so the memory read after is what stays.
void settle() {
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// Waits for the page's next pass (or its failure).
void waitForPass(SaleDetailReport* page) {
    QEventLoop loop;
    QObject::connect(page, &SaleDetailReport::passApplied, &loop, &QEventLoop::quit);
    QObject::connect(page, &SaleDetailReport::loadFailed, &loop, &QEventLoop::quit);
    loop.exec();
}

// The same rows summed by raw SQLite on a connection of its own: what the pass reads of each
// invoice of the range (its stored figures), counted and summed.
double rawRangeMs(const QDate& first, const QDate& last) {
    QSqlDatabase raw = QSqlDatabase::database(QStringLiteral("raw-reports"), false);
    if (!raw.isValid()) {
        raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw-reports"));
        raw.setDatabaseName(DB::instance().filePath());
        raw.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    }
    if (!raw.isOpen() && !raw.open()) {
        return -1;
    }
    QElapsedTimer clock;
    clock.start();
    QSqlQuery rows(raw);
    rows.setForwardOnly(true);
    rows.prepare(QStringLiteral(
        "SELECT invoiceId, date, time, phone, netPrice, productionCost, productDiscounts FROM "
        "SoldInvoices WHERE date >= ? AND date <= ?"));
    rows.addBindValue(first.toString(Qt::ISODate));
    rows.addBindValue(last.toString(Qt::ISODate));
    rows.exec();
    qint64 sum = 0;
    double cost = 0;
    qint64 count = 0;
    while (rows.next()) {
        sum += rows.value(4).toLongLong();
        cost += rows.value(5).toDouble();
        ++count;
    }
    benchmark::DoNotOptimize(sum + qint64(cost) + count);
    return double(clock.nsecsElapsed()) / 1e6;
}

// The page opened as the side bar opens it: from its constructor until its first pass (the
// default range: the 31 days its cards count) is shown, against raw SQLite reading the same rows'
// stored figures; the resident memory before the page and after its first pass.
void BM_SalesReportPageOpen(benchmark::State& state) {
    if (!openStore()) {
        state.SkipWithError("no benchmark store");
        return;
    }
    FakeClock clock(benchNow());
    const auto [first, last] = salereport::recentWindow(benchNow());
    std::vector<double> programMs;
    std::vector<double> rawMs;
    std::vector<double> riseMb;
    int rows = 0;
    for (auto _ : state) {
        settle();
        const double before = residentMb();
        QElapsedTimer timer;
        timer.start();
        auto* page = new SaleDetailReport(DB::instance(), nullptr, &clock);
        waitForPass(page);
        programMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        riseMb.push_back(residentMb() - before);
        rows = int(page->filteredKeys().size());
        delete page;
        rawMs.push_back(rawRangeMs(first, last));
        state.SetIterationTime(programMs.back() / 1000);
    }
    state.counters["program_ms"] = medianOf(programMs);
    state.counters["raw_sqlite_ms"] = medianOf(rawMs);
    state.counters["ratio"] = medianOf(programMs) / std::max(1e-6, medianOf(rawMs));
    state.counters["rss_rise_mb"] = medianOf(riseMb);
    state.counters["rows"] = rows;
}
BENCHMARK(BM_SalesReportPageOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

// Prints nothing: the document is only painted into PDF bytes, as a print would paint it.
class PaintingPrintService : public PrintService {
public:
    QList<PrinterInfo> listPrinters() override { return {}; }
    bool directPrint(const PrinterInfo&, const PrintDocument&, const QString&) override {
        return false;
    }
    bool printWithDialog(const PrintDocument& document, const QString&) override {
        bytes = document.toPdf().size();
        return bytes > 0;
    }
    bool savePdf(const PrintDocument&, const QString&) override { return false; }
    ShareOutcome sharePdf(const QByteArray&, const QString&) override {
        return ShareOutcome::failed;
    }
    qint64 bytes = 0;
};

// Memory given back after the page's heavy work, the page then closed: state.range(0) 0 is the
// whole store's pass (the filters cleared), 1 the whole store's PDF cancelled half way through
// its reading, 2 a month's PDF made. kept_mb is the resident memory after the page closed less
// that before it opened (goal: within 30 MB); peak_mb the highest read while it worked. The raw
// SQLite figure: what a plain connection reading the same invoices' lines and closed keeps.
void BM_MemoryAfterReportWork(benchmark::State& state) {
    if (!openStore()) {
        state.SkipWithError("no benchmark store");
        return;
    }
    const int kind = int(state.range(0));
    FakeClock clock(benchNow());
    auto printer = std::make_shared<PaintingPrintService>();
    PrintService::setInstance(printer);
    BackgroundWork::setShowDelayMs(0);
    std::vector<double> keptMb;
    std::vector<double> trimmedMb;
    std::vector<double> peakMb;
    std::vector<double> workMs;
    for (auto _ : state) {
        settle();
        const double before = residentMb();
        double peak = before;
        QElapsedTimer timer;
        timer.start();
        auto* page = new SaleDetailReport(DB::instance(), nullptr, &clock);
        waitForPass(page);
        if (kind == 2) {
            page->setRange(monthStart(), lastDay());
        } else {
            page->clearFilters();
        }
        waitForPass(page);
        peak = std::max(peak, residentMb());
        if (kind > 0) {
            bool ended = false;
            QObject::connect(page, &SaleDetailReport::exportEnded, [&ended] { ended = true; });
            page->exportFilteredInvoicesToPDF();
            auto* work = page->findChild<BackgroundWork*>();
            const std::shared_ptr<WorkProgress> progress =
                work != nullptr ? work->progress() : nullptr;
            while (!ended) {
                if (kind == 1 && progress && progress->done() >= progress->total() / 2) {
                    progress->cancel();
                }
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                peak = std::max(peak, residentMb());
            }
        }
        workMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        delete page;
        settle();
        keptMb.push_back(residentMb() - before);
        peakMb.push_back(peak - before);
        // What the allocator still holds of it: given back by a trim of every arena.
        malloc_trim(0);
        trimmedMb.push_back(residentMb() - before);
        state.SetIterationTime(workMs.back() / 1000);
    }
    // Raw SQLite: the same invoices' lines read through a connection of its own, then closed.
    settle();
    const double rawBefore = residentMb();
    {
        QSqlDatabase raw =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw-memory"));
        raw.setDatabaseName(DB::instance().filePath());
        raw.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (raw.open()) {
            QSqlQuery lines(raw);
            lines.setForwardOnly(true);
            lines.prepare(
                QStringLiteral("SELECT id, date, time, phone, allOrders FROM "
                               "StoreMainInvoices WHERE date >= ?"));
            lines.addBindValue(kind == 2 ? monthStart().toString(Qt::ISODate) : QString());
            lines.exec();
            qint64 bytes = 0;
            while (lines.next()) {
                bytes += lines.value(4).toString().size();
            }
            benchmark::DoNotOptimize(bytes);
        }
        raw.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw-memory"));
    settle();
    const double rawKept = residentMb() - rawBefore;
    PrintService::setInstance(nullptr);
    state.counters["program_kept_mb"] = medianOf(keptMb);
    state.counters["kept_after_trim_mb"] = medianOf(trimmedMb);
    state.counters["raw_sqlite_kept_mb"] = rawKept;
    state.counters["ratio"] = medianOf(keptMb) / std::max(1.0, rawKept);
    state.counters["peak_mb"] = medianOf(peakMb);
    state.counters["work_ms"] = medianOf(workMs);
    state.counters["pdf_bytes"] = double(printer->bytes);
}
BENCHMARK(BM_MemoryAfterReportWork)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The sales report PDF of the filtered rows: records read by id, names, layout, PDF bytes.
void salesPdf(benchmark::State& state, const QDate& first, const QDate& last,
              bool ownWriter = false) {
    if (!openStore()) {
        state.SkipWithError("no benchmark store");
        return;
    }
    const salereport::Pass pass =
        SaleInvoiceStore(DB::instance()).readSaleReport(rangeOf(first, last), benchNow()).value;
    qint64 bytes = 0;
    double readMs = 0;
    double pdfMs = 0;
    const double residentBefore = residentMb();
    for (auto _ : state) {
        // As the page does it: the lines read on a worker's connection, then the PDF painted.
        QElapsedTimer phase;
        phase.start();
        auto input = std::make_shared<salereportpdf::Input>();
        DB::withWorkerConnection(DB::instance().filePath(), [&](QSqlDatabase& connection) {
            input->lines = salereportpdf::readLines(connection, pass.keys, benchNow().date())
                               .value_or(QList<salereportpdf::Line>());
        });
        input->totals = pass.totals;
        readMs = double(phase.restart());
        bytes = salereportpdf::document(input, nullptr, ownWriter).toPdf().size();
        pdfMs = double(phase.elapsed());
    }
    state.counters["rows"] = double(pass.keys.size());
    state.counters["pdf_bytes"] = double(bytes);
    state.counters["resident_growth_mb"] = residentMb() - residentBefore;
    state.counters["read_ms"] = readMs;
    state.counters["pdf_ms"] = pdfMs;
}
void BM_SalesReportPdfDay(benchmark::State& state) {
    salesPdf(state, lastDay().addDays(-1), lastDay().addDays(-1));
}
void BM_SalesReportPdfMonth(benchmark::State& state) {
    salesPdf(state, monthStart(), lastDay());
}
void BM_SalesReportPdfYear(benchmark::State& state) {
    salesPdf(state, yearStart(), lastDay());
}
// The same month written by the report's own PDF writer.
void BM_SalesReportPdfMonthOwnWriter(benchmark::State& state) {
    salesPdf(state, monthStart(), lastDay(), true);
}
BENCHMARK(BM_SalesReportPdfDay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SalesReportPdfMonth)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SalesReportPdfMonthOwnWriter)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SalesReportPdfYear)->Unit(benchmark::kMillisecond)->Iterations(1);

// The profit report PDF: the range read, laid out, PDF bytes.
void profitPdf(benchmark::State& state, const QString& first, const QString& last,
               bool ownWriter = false) {
    if (!openStore()) {
        state.SkipWithError("no benchmark store");
        return;
    }
    qint64 invoices = 0;
    qint64 bytes = 0;
    double readMs = 0;
    double pdfMs = 0;
    double placeMs = 0;
    int pages = 0;
    QByteArray pdf;
    for (auto _ : state) {
        taxreportpdf::Input input;
        input.storeName = QStringLiteral("فروشگاه نمونه");
        input.fromField = first;
        input.toField = last;
        QElapsedTimer phase;
        phase.start();
        input.invoices = SaleInvoiceStore(DB::instance()).dateFilterStoreMainInvoices(last, first);
        readMs = double(phase.restart());
        invoices = input.invoices.size();
        pdf = taxreportpdf::document(input, nullptr, nullptr, nullptr, ownWriter).toPdf();
        pdfMs = double(phase.restart());
        bytes = pdf.size();
        // The same pages only placed (texts shaped and measured, nothing written): what of the
        // PDF's time is the layout's, the rest being the PDF writer's.
        taxreportpdf::document(input, nullptr, &pages);
        placeMs = double(phase.elapsed());
    }
    state.counters["read_ms"] = readMs;
    state.counters["pdf_ms"] = pdfMs;
    state.counters["place_only_ms"] = placeMs;
    savePdf(pdf, QStringLiteral("profit_%1_%2_%3")
                     .arg(first, last, ownWriter ? QStringLiteral("own") : QStringLiteral("qt")));
    state.counters["pages"] = double(pages);
    state.counters["invoices"] = double(invoices);
    state.counters["pdf_bytes"] = double(bytes);
}
void BM_ProfitReportPdfDay(benchmark::State& state) {
    profitPdf(state, field(lastDay().addDays(-1)), field(lastDay().addDays(-1)));
}
void BM_ProfitReportPdfMonth(benchmark::State& state) {
    profitPdf(state, field(monthStart()), field(lastDay()));
}
BENCHMARK(BM_ProfitReportPdfDay)->Unit(benchmark::kMillisecond);
// The same month written by the report's own PDF writer.
void BM_ProfitReportPdfMonthOwnWriter(benchmark::State& state) {
    profitPdf(state, field(monthStart()), field(lastDay()), true);
}
BENCHMARK(BM_ProfitReportPdfMonth)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ProfitReportPdfMonthOwnWriter)->Unit(benchmark::kMillisecond)->Iterations(1);

// The jobs of this user waiting on `queue`, by id ("PDF-12"), as lpstat lists them.
QStringList ownJobs(const QString& queue) {
    const passwd* account = getpwuid(geteuid());
    const QString user = account ? QString::fromLocal8Bit(account->pw_name) : QString();
    QProcess lpstat;
    lpstat.start(QStringLiteral("lpstat"), {QStringLiteral("-o"), queue});
    lpstat.waitForFinished(10000);
    QStringList ids;
    for (const QString& line : QString::fromLocal8Bit(lpstat.readAllStandardOutput()).split('\n')) {
        const QStringList fields = line.simplified().split(QLatin1Char(' '));
        if (fields.size() > 1 && fields[1] == user) {
            ids.append(fields[0]);
        }
    }
    return ids;
}

// The same month printed as the print dialog leaves a CUPS queue, from "چاپ" to the job the
// scheduler holds: the report's own PDF handed over, or (`painted`) the pages painted through
// Qt's printer as before. The jobs are held and cancelled, so the queue converts nothing.
void profitPrint(benchmark::State& state, bool painted) {
    QString queue;
    for (const QPrinterInfo& info : QPrinterInfo::availablePrinters()) {
        if (info.printerName().contains(QLatin1String("PDF"), Qt::CaseInsensitive)) {
            queue = info.printerName();
        }
    }
    if (queue.isEmpty() || !openStore()) {
        state.SkipWithError("no CUPS-PDF queue or no benchmark store");
        return;
    }
    taxreportpdf::Input input;
    input.storeName = QStringLiteral("فروشگاه نمونه");
    input.fromField = field(monthStart());
    input.toField = field(lastDay());
    input.invoices = SaleInvoiceStore(DB::instance())
                         .dateFilterStoreMainInvoices(input.toField, input.fromField);
    // Only the jobs this run queues are cancelled: the queue may hold other people's prints.
    const QStringList jobsBefore = ownJobs(queue);
    bool printed = false;
    for (auto _ : state) {
        PrintDocument document =
            taxreportpdf::document(input, nullptr, nullptr, std::make_shared<WorkProgress>());
        if (painted) {
            document.writePdf = nullptr;
        }
        QPrinter printer(QPrinterInfo::printerInfo(queue), QPrinter::HighResolution);
        printer.setDocName(QStringLiteral("reports_bench"));
        printer.setPageSize(document.pageSize);
        printer.setPageMargins(document.marginsMm, QPageLayout::Millimeter);
        printer.printEngine()->setProperty(QPrintEngine::PrintEnginePropertyKey(0xfe00),
                                           QStringList{"job-hold-until", "indefinite"});
        printed = QtPrintService::printChosen(document, printer, nullptr);
    }
    for (const QString& job : ownJobs(queue)) {
        if (!jobsBefore.contains(job)) {
            QProcess::execute(QStringLiteral("cancel"), {job});
        }
    }
    state.counters["printed"] = printed ? 1 : 0;
    state.counters["invoices"] = double(input.invoices.size());
}
void BM_ProfitReportPrintMonth(benchmark::State& state) {
    profitPrint(state, false);
}
void BM_ProfitReportPrintMonthPainted(benchmark::State& state) {
    profitPrint(state, true);
}
BENCHMARK(BM_ProfitReportPrintMonth)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ProfitReportPrintMonthPainted)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, BenchApp::Widgets);
}
