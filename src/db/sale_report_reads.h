#pragma once

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include "models/expense.h"
#include "models/store_main_invoice.h"

// The sales report's records read by id over a given connection, so the PDF can read them on a
// worker; DB's own by-id reads go through the same functions. *ok is false when a read failed.
namespace salereportreads {

QList<StoreMainInvoice> invoicesByIds(QSqlDatabase connection, const QList<qint64>& ids,
                                      bool* ok = nullptr);
// The same invoices with only what a report row shows read (id, phone, date, debt, lines, price
// and discounts); every other field is left empty. A report's rows are thousands of invoices
// whose other columns it never looks at.
QList<StoreMainInvoice> invoiceRowsByIds(QSqlDatabase connection, const QList<qint64>& ids,
                                         bool* ok = nullptr);
QList<Expense> expensesByIds(QSqlDatabase connection, const QList<qint64>& ids, bool* ok = nullptr);
// The customers' names by phone, for the phones that have a customer.
QHash<QString, QString> customerNames(QSqlDatabase connection, const QStringList& phones,
                                      bool* ok = nullptr);

}  // namespace salereportreads
