#pragma once

#include <QColor>
#include <QDate>
#include <QList>
#include <QString>

#include <functional>

#include "models/expense.h"
#include "models/sale_report_pass.h"
#include "models/store_main_invoice.h"

class DB;
class QFrame;
class QLabel;
class QWidget;

// The pieces the sale report page is drawn with: its label and card, the summary figures and one
// card per invoice or expense of the list.
namespace salereportcards {

// A label of `pixelSize` pixels, bold when asked.
QLabel* reportLabel(const QString& text, QWidget* parent, int pixelSize = 13, bool bold = false);
// The card frame of the page: rounded, white or dark, thin border.
QFrame* reportCard(QWidget* parent);

// One figure of the summary row: a sum in toman (a loss keeps its minus), or a `count`; the
// `primary` one is filled with its colour.
QFrame* summaryCard(const QString& heading, qint64 amount, const QColor& colour,
                    const QString& iconName, bool count, bool primary);
// The summary row: net profit, sales, expenses and invoice count of the recent window.
QList<QFrame*> summaryCards(const salereport::Totals& totals);

// An invoice of the list: buyer, paid or in debt, net amount, date and numbers; a click runs
// `open`. Dates are written relative to `today`.
QWidget* invoiceRow(DB& db, const StoreMainInvoice& invoice, const QDate& today,
                    std::function<void()> open, QWidget* parent);
// An expense of the list: name, amount, date and numbers.
QWidget* expenseRow(const Expense& expense, const QDate& today, QWidget* parent);

}  // namespace salereportcards
