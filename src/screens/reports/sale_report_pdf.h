#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <array>
#include <memory>
#include <optional>

#include "models/expense.h"
#include "models/sale_report_pass.h"
#include "models/store_main_invoice.h"
#include "platform/print_service.h"

class WorkProgress;

// The sales report as an A4 PDF: a header on every page, one table line per filtered row and a
// box of the filtered totals.
namespace salereportpdf {

// The five texts of a row's table line.
using Line = std::array<QString, 5>;

// An invoice's line: Jalali date, id, customer name ("بدون نام" without a phone, else the name
// from `names`, else the phone), net amount grouped, state.
Line invoiceLine(const StoreMainInvoice& invoice, const QHash<QString, QString>& names,
                 const QDate& today);
Line expenseLine(const Expense& expense, const QDate& today);

struct Input {
    QString fromText;  // the report's two date fields, as shown
    QString toText;
    QList<Line> lines;
    salereport::Totals totals;
};

// The table lines of the filtered rows `keys`, their records read by id 500 at a time over
// `connection` (a worker's), each customer's name once per phone. `progress` counts the rows
// read; nothing when a read failed or the progress was cancelled.
std::optional<QList<Line>> readLines(QSqlDatabase connection, const QList<salereport::RowKey>& keys,
                                     const QDate& today, WorkProgress* progress = nullptr);

// The document, drawn row by row as it is painted; `progress` (optional) counts the lines drawn
// and stops the painting, which then fails, when it is cancelled.
// With `ownWriter` (the default) its PDF bytes come from PdfPageWriter rather than from painting
// through Qt's writer: the same pages several times faster, read back as Qt's. A CUPS
// queue or a file chosen in the print dialog gets those bytes too (printroute).
PrintDocument document(std::shared_ptr<const Input> input,
                       std::shared_ptr<WorkProgress> progress = nullptr, bool ownWriter = true);
// The pages the document takes.
int pageCount(const Input& input);

}  // namespace salereportpdf
