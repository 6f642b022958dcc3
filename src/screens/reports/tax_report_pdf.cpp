/*
 * Turns a range's invoices into an A4 document: the store and the range, then a table and a totals
 * line per invoice, then the figures of the whole range. document() checks the range and the font,
 * counts the pages if asked, and otherwise only packs what is needed into functions that draw when
 * the document is painted. The page count, Qt's paint device and PdfPageWriter all go through
 * fill(), which keeps their content the same. A cancelled progress makes fill() stop and report
 * failure.
 */
#include "screens/reports/tax_report_pdf.h"

#include "components/pdf_page_writer.h"
#include "components/report_pdf_layout.h"
#include "models/profit_report.h"
#include "theme/app_fonts.h"
#include "util/money.h"
#include "util/work_progress.h"

namespace taxreportpdf {

namespace {

// Lays the report out on `layout`.
bool fill(const Input& input, const QString& from, const QString& to, ReportPdfLayout& layout,
          WorkProgress* progress, int* pageCount) {
    using pdfcanvas::fontOf;
    using profitreport::realText;
    layout.addText(input.storeName, fontOf(18, true), Qt::AlignHCenter);
    layout.addSpace(10);
    layout.addText(from + QStringLiteral("      ") + to, fontOf(12, true), Qt::AlignHCenter);
    layout.addSpace(20);

    const QFont bold = fontOf(12, true);
    const QFont plain = fontOf(12, false);
    ReportPdfLayout::Table table;
    // One width, alignment, heading and cell per column: the six here, in the header and in
    // `cells` have to change together. The widths add up to 520.
    table.widths = {150, 70, 70, 50, 90, 90};
    table.alignments = QList<Qt::Alignment>(6, Qt::AlignRight);
    table.header = {QStringLiteral("نام محصول"),      QStringLiteral("قیمت خرید(ت)"),
                    QStringLiteral("قیمت فروش(ت)"),   QStringLiteral("تعداد"),
                    QStringLiteral("مجموع خرید (ت)"), QStringLiteral("مجموع فروش (ت)")};
    table.headerFont = bold;
    table.headerBackground = QColor::fromRgbF(0.9, 0.9, 0.9);
    table.rowFont = plain;
    table.padding = 5;
    std::array<QString, 6> cells;
    // The whole range's figures gathered from the invoices' own as they are written, as
    // summarize() over the list adds them: reading every invoice's lines once more cost a
    // tenth of the month's PDF.
    profitreport::Summary grand;
    money::Total grandPurchase;
    money::Total grandSale;
    money::Total grandDiscounts;
    qsizetype done = 0;
    for (const StoreMainInvoice& invoice : input.invoices) {
        // Progress is looked at on every 16th invoice and on the last: with 40 invoices at 16, 32
        // and 40. A cancel is noticed only at the next of these, and without a progress nothing is
        // counted.
        if (progress != nullptr && (++done % 16 == 0 || done == input.invoices.size())) {
            if (progress->isCancelled()) {
                // Leaves before finish(), so the document stays incomplete and the caller has to
                // treat it as failed.
                return false;
            }
            progress->setDone(done);
        }
        layout.addEnds(
            QStringLiteral("تاریخ ثبت: ") + profitreport::jalaliSlashText(invoice.date), bold,
            QStringLiteral("شماره فاکتور: ") + profitreport::invoiceNumber(invoice), bold);
        layout.addSpace(8);
        const QList<profitreport::Line> lines = profitreport::readLines(invoice.allOrders);
        layout.beginTable(table);
        for (const profitreport::Line& line : lines) {
            cells = {line.name,
                     QString::number(line.purchasePrice),
                     QString::number(line.salePrice),
                     realText(line.count),
                     realText(line.purchaseValue),
                     realText(line.saleValue)};
            layout.addRow(cells);
        }
        layout.addSpace(15);
        // The invoice's figures by the screen's rule: list price, what was given away, what came
        // in.
        const profitreport::Summary sums = profitreport::summarize(invoice);
        grand.invoiceCount += sums.invoiceCount;
        grand.itemCount += sums.itemCount;
        // Money is gathered in money::Total and put into `grand` after the loop; until then
        // grand's own amounts are not filled.
        grandPurchase.add(sums.purchase);
        grandSale.add(sums.sale);
        grandDiscounts.add(sums.discounts);
        layout.addEnds(QString(), plain,
                       QStringLiteral("جمع کل فاکتور: ") + QStringLiteral("تعداد: ") +
                           realText(sums.itemCount) + QStringLiteral(" - خرید: ") +
                           QString::number(sums.purchase) + QStringLiteral(" - فروش: ") +
                           QString::number(sums.sale) + QStringLiteral(" - تخفیف: ") +
                           QString::number(sums.discounts) + QStringLiteral(" - خالص: ") +
                           QString::number(sums.net),
                       bold);
        layout.addDivider();
        layout.addSpace(20);
    }
    // The whole range under the headings and figures of the page's summary table.
    grand.purchase = grandPurchase.value();
    grand.sale = grandSale.value();
    grand.discounts = grandDiscounts.value();
    // The net is taken from the two totals: a sale of 1000 with discounts of 150 gives 850. It and
    // the purchase have to be set before `figures` asks for profit().
    grand.net = money::Total(grand.sale).subtract(grand.discounts).value();
    layout.addText(QStringLiteral("مجموع کل فاکتورها"), fontOf(16, true), Qt::AlignHCenter);
    layout.addSpace(10);
    // One row a figure, so a figure of any size stands on one line.
    ReportPdfLayout::Table summary;
    summary.widths = {160, 160};
    summary.alignments = {Qt::AlignRight, Qt::AlignLeft};
    summary.rowFont = plain;
    summary.padding = 5;
    layout.beginTable(summary);
    const QList<std::pair<QString, QString>> figures = {
        {QStringLiteral("تعداد فاکتورها"), QString::number(grand.invoiceCount)},
        {QStringLiteral("تعداد کل اقلام"), realText(grand.itemCount)},
        {QStringLiteral("مجموع خرید (ت)"), QString::number(grand.purchase)},
        {QStringLiteral("مجموع فروش (ت)"), QString::number(grand.sale)},
        {QStringLiteral("کل تخفیفات (ت)"), QString::number(grand.discounts)},
        {QStringLiteral("فروش خالص (ت)"), QString::number(grand.net)},
        {QStringLiteral("سود (ت)"), QString::number(grand.profit())}};
    for (const auto& [heading, figure] : figures) {
        const std::array<QString, 2> row = {heading, figure};
        layout.addRow(row);
    }
    const bool painted = layout.finish();
    // The count is asked for only once finish() has ended the layout.
    if (pageCount != nullptr) {
        *pageCount = layout.pageCount();
    }
    return painted;
}

// Lays the report out on `device`, or only places it (nullptr) to count its pages.
bool lay(const Input& input, const QString& from, const QString& to, QPagedPaintDevice* device,
         WorkProgress* progress, int* pageCount) {
    ReportPdfLayout layout(device);
    return fill(input, from, to, layout, progress, pageCount);
}

}  // namespace

PrintDocument document(const Input& input, QString* error, int* pageCount,
                       std::shared_ptr<WorkProgress> progress, bool ownWriter) {
    const QString from = profitreport::jalaliSlashText(input.fromField);
    const QString to = profitreport::jalaliSlashText(input.toField);
    if (from.isEmpty() || to.isEmpty()) {
        if (error != nullptr) {
            *error = QStringLiteral("ابتدا بازه تاریخ گزارش را انتخاب کنید");
        }
        return {};
    }
    // `error` stays unset on this path, so a caller needs a message of its own.
    if (!AppFonts::load()) {
        return {};  // the bundled face is the document's font
    }
    if (pageCount != nullptr) {
        // A full extra layout, done before document() returns and without the progress, so it can
        // be neither followed nor cancelled.
        lay(input, from, to, nullptr, nullptr, pageCount);
    }
    // The invoices are shared by both ways of drawing, not copied for each.
    const auto shared = std::make_shared<const Input>(input);
    // Each painting starts its count from 0 again, should the document be painted more than once.
    // The functions keep `shared` and `progress` alive after the caller's input is gone.
    const auto start = [shared, progress] {
        if (progress) {
            progress->setTotal(shared->invoices.size());
            progress->setDone(0);
        }
    };
    auto paint = [shared, from, to, progress, start](QPagedPaintDevice& device) {
        start();
        return lay(*shared, from, to, &device, progress.get(), nullptr);
    };
    // `paint` goes in both times; with ownWriter there is a second function that lays the same
    // content straight into the PdfPageWriter.
    PrintDocument document =
        ownWriter ? ReportPdfLayout::a4Document(
                        paint,
                        [shared, from, to, progress, start](PdfPageWriter& writer) {
                            start();
                            ReportPdfLayout layout(writer);
                            return fill(*shared, from, to, layout, progress.get(), nullptr);
                        })
                  : ReportPdfLayout::a4Document(paint);
    // Moved only now, after the functions above took their own copies; moved earlier, they would
    // hold a null progress and could be neither counted nor cancelled.
    document.progress = std::move(progress);
    return document;
}

}  // namespace taxreportpdf
