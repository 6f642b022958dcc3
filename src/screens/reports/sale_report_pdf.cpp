#include "screens/reports/sale_report_pdf.h"

#include "components/report_pdf_layout.h"
#include "db/db.h"
#include "theme/app_fonts.h"
#include "util/money_text.h"

namespace salereportpdf {

namespace {

// An expense's price text with "," between groups of three digits, as it is written.
QString groupedText(const QString& text) {
    bool ok = false;
    const qint64 whole = text.trimmed().toLongLong(&ok);
    if (ok) {
        return moneytext::groupDigits(whole);
    }
    const double real = text.trimmed().toDouble(&ok);
    return ok ? moneytext::groupDigits(qint64(real)) : text;
}

}  // namespace

QStringList invoiceLine(const StoreMainInvoice& invoice, const QHash<QString, QString>& names,
                        const QDate& today) {
    const QString name = invoice.phone.isEmpty() ? QStringLiteral("بدون نام")
                                                 : names.value(invoice.phone, invoice.phone);
    return {salereport::jalaliDashText(invoice.date, QDate(today.year(), 1, 1)),
            QString::number(invoice.id), name,
            moneytext::groupDigits(qint64(salereport::invoiceNetPrice(invoice))),
            invoice.hasDebt ? QStringLiteral("بدهکار") : QStringLiteral("پرداخت شده")};
}

QStringList expenseLine(const Expense& expense, const QDate& today) {
    const QString number = expense.deviceCode.isEmpty() ? QString::number(expense.id)
                                                        : expense.deviceCode + QLatin1Char('-') +
                                                              QString::number(expense.id);
    return {salereport::jalaliDashText(expense.date, QDate(today.year(), 1, 1)), number,
            expense.name, groupedText(expense.price), QStringLiteral("هزینه")};
}

Input readInput(DB& db, const QList<salereport::RowKey>& keys, const QDate& today,
                const std::function<QString(const QString& phone)>& nameOf) {
    Input input;
    QHash<QString, QString> names;
    constexpr int kChunk = 500;
    for (qsizetype first = 0; first < keys.size(); first += kChunk) {
        const QList<salereport::RowKey> chunk = keys.mid(first, kChunk);
        QList<qint64> invoiceIds;
        QList<qint64> expenseIds;
        for (const salereport::RowKey& key : chunk) {
            (key.expense ? expenseIds : invoiceIds).append(key.id);
        }
        QHash<qint64, StoreMainInvoice> invoices;
        for (const StoreMainInvoice& invoice : db.getStoreMainInvoicesByIds(invoiceIds)) {
            invoices.insert(invoice.id, invoice);
        }
        QHash<qint64, Expense> expenses;
        for (const Expense& expense : db.getExpensesByIds(expenseIds)) {
            expenses.insert(expense.id, expense);
        }
        for (const salereport::RowKey& key : chunk) {
            if (key.expense && expenses.contains(key.id)) {
                input.lines.append(expenseLine(expenses.value(key.id), today));
            } else if (!key.expense && invoices.contains(key.id)) {
                const StoreMainInvoice& invoice = invoices[key.id];
                if (!invoice.phone.isEmpty() && !names.contains(invoice.phone)) {
                    names.insert(invoice.phone, nameOf(invoice.phone));
                }
                input.lines.append(invoiceLine(invoice, names, today));
            }
        }
    }
    return input;
}

PrintDocument document(const Input& input, int* pageCount) {
    using pdfcanvas::fontOf;
    if (!AppFonts::load()) {
        return {};  // the bundled face is the document's font
    }
    ReportPdfLayout layout;
    layout.addEnds(
        QStringLiteral("گزارش فاکتور ها"), fontOf(22, true),
        QStringLiteral("بازه تاریخ: ") + input.fromText + QStringLiteral(" تا ") + input.toText,
        fontOf(16, false), true);
    layout.addSpace(10, true);

    ReportPdfLayout::Table table;
    table.widths = {2, 1.5, 3, 2, 2};
    table.relative = true;
    table.alignments = {Qt::AlignRight, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignRight,
                        Qt::AlignHCenter};
    table.header = {QStringLiteral("تاریخ"), QStringLiteral("شماره"), QStringLiteral("نام مشتری"),
                    QStringLiteral("مبلغ"), QStringLiteral("وضعیت")};
    table.headerFont = fontOf(14, true);
    table.headerBackground = QColor(224, 224, 224);
    table.headerAlignment = Qt::Alignment();
    table.rows = input.lines;
    table.rowFont = fontOf(12, false);
    layout.addTable(table);
    layout.addSpace(18);

    const salereport::Totals& t = input.totals;
    const QFont line = fontOf(14, false);
    const QString toman = QStringLiteral(" تومان");
    layout.addBox(
        {{QStringLiteral("اطلاعات کلی:"), fontOf(18, true)},
         {QStringLiteral("تعداد کل فاکتورها: ") + QString::number(t.invoiceCount), line},
         {QStringLiteral("تعداد کل هزینه‌ها: ") + QString::number(t.expenseCount),
          line},
         {QStringLiteral("جمع مبلغ فاکتورها: ") + QString::number(t.totalSales) + toman, line},
         {QStringLiteral("جمع مبلغ هزینه‌ها: ") + QString::number(t.totalExpenses) +
              toman,
          line},
         {QStringLiteral("هزینه تولید کالا: ") + QString::number(t.totalProductionCost) + toman,
          line},
         {QStringLiteral("سود خالص: ") + QString::number(t.netProfit()) + toman, line}},
        6, QColor(189, 189, 189), 8, 10);
    if (pageCount != nullptr) {
        *pageCount = layout.pageCount();
    }
    return layout.document();
}

}  // namespace salereportpdf
