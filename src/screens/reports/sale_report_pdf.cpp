/*
 * Turns report rows into table lines of five texts and lays them out as an A4 document. readLines
 * comes first, on a worker's connection, and its result is put into an Input. document then wraps
 * that Input in callbacks that draw it whenever the pages are painted, and pageCount makes the
 * same layout without a device. All of these routes end in fill, so a change there reaches the
 * printed pages and the page count together.
 */
#include "screens/reports/sale_report_pdf.h"

#include <QSet>

#include "components/pdf_page_writer.h"
#include "components/report_pdf_layout.h"
#include "db/sale_report_reads.h"
#include "theme/app_fonts.h"
#include "util/money_text.h"
#include "util/work_progress.h"

namespace salereportpdf {

namespace {

// Keys handled in one round of reads, and so also the distance between two looks at the cancel
// flag: 1200 keys go as 500, 500 and 200.
constexpr int kChunk = 500;

// An expense's price text with "," between groups of three digits, as it is written.
QString groupedText(const QString& text) {
    // Whole numbers are tried first because a qint64 keeps every digit of a long price, while a
    // double is exact to about 15. "1250000" gives 1,250,000; "1250.75" falls through to the
    // double and is cut to 1,250; text that is no number comes back unchanged.
    bool ok = false;
    const qint64 whole = text.trimmed().toLongLong(&ok);
    if (ok) {
        return moneytext::groupDigits(whole);
    }
    const double real = text.trimmed().toDouble(&ok);
    return ok ? moneytext::groupDigits(qint64(real)) : text;
}

// The rows of a day share one date text rather than each holding its own.
class DateTexts {
public:
    explicit DateTexts(const QDate& today) : _firstOfYear(today.year(), 1, 1) {}
    QString of(const QString& stored) {
        // The key is the whole stored text, so a conversion runs once for each distinct text and
        // not once for each row.
        auto found = _texts.constFind(stored);
        if (found == _texts.cend()) {
            found = _texts.insert(stored, salereport::jalaliDashText(stored, _firstOfYear));
        }
        return *found;
    }

private:
    // The same day that invoiceLine and expenseLine pass on, so a stored date reads alike
    // whichever way its line is made.
    QDate _firstOfYear;
    QHash<QString, QString> _texts;
};

Line invoiceLineOn(const StoreMainInvoice& invoice, const QHash<QString, QString>& names,
                   const QString& date) {
    const QString name = invoice.phone.isEmpty() ? QStringLiteral("بدون نام")
                                                 : names.value(invoice.phone, invoice.phone);
    // The order of the five texts is that of the table header in fill: date, number, name, amount,
    // state. The cast drops any fraction of the net price.
    return {date, QString::number(invoice.id), name,
            moneytext::groupDigits(qint64(salereport::invoiceNetPrice(invoice))),
            invoice.hasDebt ? QStringLiteral("بدهکار") : QStringLiteral("پرداخت شده")};
}

Line expenseLineOn(const Expense& expense, const QString& date) {
    // With device code "A1" and id 17 the number reads A1-17; without a code it is just 17.
    const QString number = expense.deviceCode.isEmpty() ? QString::number(expense.id)
                                                        : expense.deviceCode + QLatin1Char('-') +
                                                              QString::number(expense.id);
    return {date, number, expense.name, groupedText(expense.price), QStringLiteral("هزینه")};
}

// Lays the whole report out on `layout`.
bool fill(const Input& input, ReportPdfLayout& layout, WorkProgress* progress, int* pageCount) {
    using pdfcanvas::fontOf;
    layout.addEnds(
        QStringLiteral("گزارش فاکتور ها"), fontOf(22, true),
        QStringLiteral("بازه تاریخ: ") + input.fromText + QStringLiteral(" تا ") + input.toText,
        fontOf(16, false), true);
    layout.addSpace(10, true);

    ReportPdfLayout::Table table;
    // Widths, alignments, header and Line all have five entries, and entry n of each belongs to
    // column n, so a new column has to be added to all four.
    table.widths = {2, 1.5, 3, 2, 2};
    table.relative = true;
    table.alignments = {Qt::AlignRight, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignRight,
                        Qt::AlignHCenter};
    table.header = {QStringLiteral("تاریخ"), QStringLiteral("شماره"), QStringLiteral("نام مشتری"),
                    QStringLiteral("مبلغ"), QStringLiteral("وضعیت")};
    table.headerFont = fontOf(14, true);
    table.headerBackground = QColor(224, 224, 224);
    table.headerAlignment = Qt::Alignment();
    table.rowFont = fontOf(12, false);
    layout.beginTable(table);
    qsizetype done = 0;
    for (const Line& line : input.lines) {
        layout.addRow(line);
        // The progress is touched at every 64th line and at the last one: 150 lines report 64, 128
        // and 150. A cancel takes effect at the next of these steps. Without a progress the lines
        // are not counted at all.
        if (progress != nullptr && (++done % 64 == 0 || done == input.lines.size())) {
            if (progress->isCancelled()) {
                // Leaves without finish, and the false result makes the painting count as failed.
                return false;
            }
            progress->setDone(done);
        }
    }
    layout.addSpace(18);

    // The box shows the totals handed in with the Input; they are not summed from the lines, so a
    // row that gave no line does not change them.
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
    const bool painted = layout.finish();
    // Asked only after finish, when the table and the totals box have all been placed.
    if (pageCount != nullptr) {
        *pageCount = layout.pageCount();
    }
    return painted;
}

// Lays the whole report out on `device`, or only places it (nullptr) to count its pages.
bool lay(const Input& input, QPagedPaintDevice* device, WorkProgress* progress, int* pageCount) {
    if (!AppFonts::load()) {
        return false;  // the bundled face is the document's font
    }
    ReportPdfLayout layout(device);
    return fill(input, layout, progress, pageCount);
}

}  // namespace

// Converts the date for this one line, while readLines goes through its DateTexts cache; both then
// share invoiceLineOn, so the texts agree.
Line invoiceLine(const StoreMainInvoice& invoice, const QHash<QString, QString>& names,
                 const QDate& today) {
    return invoiceLineOn(invoice, names,
                         salereport::jalaliDashText(invoice.date, QDate(today.year(), 1, 1)));
}

Line expenseLine(const Expense& expense, const QDate& today) {
    return expenseLineOn(expense,
                         salereport::jalaliDashText(expense.date, QDate(today.year(), 1, 1)));
}

// Each chunk is read in three steps, invoices, expenses and the names of new phones, and then its
// keys are walked again to build the lines in their order. A key whose record is not found gives
// no line, so the result can be shorter than `keys`.
std::optional<QList<Line>> readLines(QSqlDatabase connection, const QList<salereport::RowKey>& keys,
                                     const QDate& today, WorkProgress* progress) {
    QList<Line> lines;
    lines.reserve(keys.size());
    QHash<QString, QString> names;  // every phone asked, with its name or itself
    DateTexts dates(today);
    for (qsizetype first = 0; first < keys.size(); first += kChunk) {
        if (progress != nullptr && progress->isCancelled()) {
            return std::nullopt;
        }
        const QList<salereport::RowKey> chunk = keys.mid(first, kChunk);
        QList<qint64> invoiceIds;
        QList<qint64> expenseIds;
        // An id says which record is meant only together with the expense flag, so the two kinds
        // keep separate lists and hashes throughout.
        for (const salereport::RowKey& key : chunk) {
            (key.expense ? expenseIds : invoiceIds).append(key.id);
        }
        bool ok = true;
        QHash<qint64, StoreMainInvoice> invoices;
        for (StoreMainInvoice& invoice :
             salereportreads::invoiceRowsByIds(connection, invoiceIds, &ok)) {
            invoices.insert(invoice.id, std::move(invoice));
        }
        bool expensesOk = true;
        QHash<qint64, Expense> expenses;
        for (Expense& expense :
             salereportreads::expensesByIds(connection, expenseIds, &expensesOk)) {
            expenses.insert(expense.id, std::move(expense));
        }
        // The chunk's new phones are asked together; a phone without a customer stands for
        // itself.
        QSet<QString> asked;
        QStringList phones;
        for (const StoreMainInvoice& invoice : std::as_const(invoices)) {
            // `names` covers the phones of earlier chunks and `asked` those already met in this
            // one, so a customer with invoices in three chunks is looked up once.
            if (!invoice.phone.isEmpty() && !names.contains(invoice.phone) &&
                !asked.contains(invoice.phone)) {
                asked.insert(invoice.phone);
                phones << invoice.phone;
            }
        }
        bool namesOk = true;
        const QHash<QString, QString> found =
            salereportreads::customerNames(connection, phones, &namesOk);
        // One failed read gives up the whole result, so a report never goes out with a chunk
        // silently left out.
        if (!ok || !expensesOk || !namesOk) {
            return std::nullopt;
        }
        for (const QString& phone : std::as_const(phones)) {
            // An unknown phone gives an empty text here, the same as a customer with an empty
            // name. Storing the phone itself also marks it as asked for the chunks that follow.
            const QString name = found.value(phone);
            names.insert(phone, name.isEmpty() ? phone : name);
        }
        // The keys lead here because a QHash has no order of its own; walking the hashes would
        // shuffle the rows and part invoices from expenses.
        for (const salereport::RowKey& key : chunk) {
            if (key.expense) {
                const auto expense = expenses.constFind(key.id);
                if (expense != expenses.cend()) {
                    lines.append(expenseLineOn(*expense, dates.of(expense->date)));
                }
                continue;
            }
            const auto invoice = invoices.constFind(key.id);
            if (invoice == invoices.cend()) {
                continue;
            }
            lines.append(invoiceLineOn(*invoice, names, dates.of(invoice->date)));
        }
        if (progress != nullptr) {
            // Counts keys, including those without a record, so 1200 keys report 500, 1000 and
            // 1200 and the end is always reached.
            progress->setDone(first + chunk.size());
        }
    }
    return lines;
}

PrintDocument document(std::shared_ptr<const Input> input, std::shared_ptr<WorkProgress> progress,
                       bool ownWriter) {
    if (!input || !AppFonts::load()) {
        return {};  // the bundled face is the document's font
    }
    // Run at the head of each painting, so a document painted a second time counts from zero
    // again.
    const auto start = [input, progress] {
        if (progress) {
            progress->setTotal(input->lines.size());
            progress->setDone(0);
        }
    };
    // The callbacks share the Input rather than copy it: it lives as long as the document does,
    // and emptying its lines changes what a later painting draws.
    auto paint = [input, progress, start](QPagedPaintDevice& device) {
        start();
        return lay(*input, &device, progress.get(), nullptr);
    };
    // The writer callback calls fill directly, without the font check in lay, as the font was
    // loaded above.
    PrintDocument document =
        ownWriter
            ? ReportPdfLayout::a4Document(paint,
                                          [input, progress, start](PdfPageWriter& writer) {
                                              start();
                                              ReportPdfLayout layout(writer);
                                              return fill(*input, layout, progress.get(), nullptr);
                                          })
            : ReportPdfLayout::a4Document(paint);
    // The callbacks already hold their own copies of the pointer, so it can be moved from here.
    document.progress = std::move(progress);
    return document;
}

int pageCount(const Input& input) {
    // Stays 0 when the font cannot be loaded, because lay then returns before fill.
    int pages = 0;
    lay(input, nullptr, nullptr, &pages);
    return pages;
}

}  // namespace salereportpdf
