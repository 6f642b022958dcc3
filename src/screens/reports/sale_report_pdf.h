#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include "models/expense.h"
#include "models/sale_report_pass.h"
#include "models/store_main_invoice.h"
#include "platform/print_service.h"

class DB;

// The sales report as an A4 PDF: a header on every page, one table line per filtered row and a
// box of the filtered totals.
namespace salereportpdf {

// The five texts of an invoice's line: Jalali date, id, customer name ("بدون نام" without a
// phone, else the name from `names`, else the phone), net amount grouped, state.
QStringList invoiceLine(const StoreMainInvoice& invoice, const QHash<QString, QString>& names,
                        const QDate& today);
QStringList expenseLine(const Expense& expense, const QDate& today);

struct Input {
    QString fromText;  // the report's two date fields, as shown
    QString toText;
    QList<QStringList> lines;
    salereport::Totals totals;
};

// The table lines of the filtered rows `keys`, their records read by id 500 at a time; each
// customer's name is asked once per phone.
Input readInput(DB& db, const QList<salereport::RowKey>& keys, const QDate& today,
                const std::function<QString(const QString& phone)>& nameOf);

PrintDocument document(const Input& input, int* pageCount = nullptr);

}  // namespace salereportpdf
