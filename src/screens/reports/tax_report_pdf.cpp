#include "screens/reports/tax_report_pdf.h"

#include "components/report_pdf_layout.h"
#include "theme/app_fonts.h"
#include "models/profit_report.h"

namespace taxreportpdf {

PrintDocument document(const Input& input, QString* error, int* pageCount) {
    using pdfcanvas::fontOf;
    using profitreport::realText;
    const QString from = profitreport::jalaliSlashText(input.fromField);
    const QString to = profitreport::jalaliSlashText(input.toField);
    if (from.isEmpty() || to.isEmpty()) {
        if (error != nullptr) {
            *error = QStringLiteral("ابتدا بازه تاریخ گزارش را انتخاب کنید");
        }
        return {};
    }
    if (!AppFonts::load()) {
        return {};  // the bundled face is the document's font
    }
    ReportPdfLayout layout;
    layout.addText(input.storeName, fontOf(18, true), Qt::AlignHCenter);
    layout.addSpace(10);
    layout.addText(from + QStringLiteral("      ") + to, fontOf(12, true), Qt::AlignHCenter);
    layout.addSpace(20);

    const QFont bold = fontOf(12, true);
    const QFont plain = fontOf(12, false);
    profitreport::Sums grand;
    for (const StoreMainInvoice& invoice : input.invoices) {
        layout.addEnds(QStringLiteral("تاریخ ثبت: ") + profitreport::jalaliSlashText(invoice.date),
                       bold, QStringLiteral("شماره فاکتور: ") + QString::number(invoice.seqId),
                       bold);
        layout.addSpace(8);
        const QList<profitreport::Line> lines = profitreport::readLines(invoice.allOrders);
        ReportPdfLayout::Table table;
        table.widths = {150, 70, 70, 50, 90, 90};
        table.alignments = QList<Qt::Alignment>(6, Qt::AlignRight);
        table.header = {QStringLiteral("نام محصول"),      QStringLiteral("قیمت خرید(ت)"),
                        QStringLiteral("قیمت فروش(ت)"),   QStringLiteral("تعداد"),
                        QStringLiteral("مجموع خرید (ت)"), QStringLiteral("مجموع فروش (ت)")};
        table.headerFont = bold;
        table.headerBackground = QColor::fromRgbF(0.9, 0.9, 0.9);
        table.rowFont = plain;
        table.padding = 5;
        for (const profitreport::Line& line : lines) {
            table.rows.append({line.name, QString::number(line.purchasePrice),
                               QString::number(line.salePrice), realText(line.count),
                               realText(line.purchaseValue), realText(line.saleValue)});
        }
        layout.addTable(table);
        layout.addSpace(15);
        const profitreport::Sums sums = profitreport::sumLines(lines);
        layout.addEnds(QString(), plain,
                       QStringLiteral("جمع کل فاکتور: ") + QStringLiteral("تعداد: ") +
                           profitreport::oneDecimal(sums.count) + QStringLiteral(" - خرید: ") +
                           QString::number(sums.purchase) + QStringLiteral(" - فروش: ") +
                           QString::number(sums.sale),
                       bold);
        layout.addDivider();
        layout.addSpace(20);
        grand.count += sums.count;
        grand.purchase += sums.purchase;
        grand.sale += sums.sale;
    }
    layout.addText(QStringLiteral("مجموع کل فاکتورها"), fontOf(16, true), Qt::AlignHCenter);
    layout.addSpace(10);
    layout.addText(QStringLiteral("تعداد کل: ") + profitreport::oneDecimal(grand.count) +
                       QStringLiteral(" - مجموع خرید: ") + QString::number(grand.purchase) +
                       QStringLiteral(" - مجموع فروش: ") + QString::number(grand.sale),
                   fontOf(14, false), Qt::AlignHCenter);
    if (pageCount != nullptr) {
        *pageCount = layout.pageCount();
    }
    return layout.document();
}

}  // namespace taxreportpdf
