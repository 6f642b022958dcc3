#pragma once

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include "db/read_result.h"

// The stored sale invoices summed per date text. A store with a million invoices has a few
// thousand distinct dates: SQLite groups them along its date index, and the dashboards parse each
// text once instead of walking every invoice.
struct DateTextSales {
    QString date;         // the stored text as it is ("2024-03-24", "1403/01/05 10:20", ...)
    qint64 wholeSum = 0;  // the invoices' amounts each cut toward zero, then summed
    double realSum = 0;   // the amounts summed as they are
    qint64 count = 0;     // the invoices behind the sums
};

// Reads every invoice's date and finalPrice, grouped by the date text. An amount is an integer
// as it is, a real as it is (cut for the whole sum), a text read as a number (0 when it is none),
// anything else 0. Rows without a date are left out. Meant for a worker connection.
ReadResult<QList<DateTextSales>> readSalesByDateText(QSqlDatabase& connection);

// The same sums, only for the date texts that read as a day from `first` to `last` (as
// datetext::readStoredDate reads them, whatever their form). The distinct texts are walked along
// the date index, one seek each, and only the chosen ones' invoices are summed: a dashboard's two
// months cost a few thousand seeks and their own invoices, not a pass over every invoice.
ReadResult<QList<DateTextSales>> readSalesByDateTextWithin(QSqlDatabase& connection,
                                                           const QDate& first, const QDate& last);

// What the invoices of each date text from `first` to `last` came to after every discount, as
// the sales report counts a sale: its lines after their discounts, less the invoice and club
// discounts, each invoice rounded to the toman (`wholeSum`) and summed without wrapping. The
// stored finalPrice is the lines at list price, so it cannot give this figure: the sums come from
// SoldInvoices.netPrice, written by trigger with every write of an invoice, summed by SQL per day
// along its day index, each group's date then the day written "yyyy-MM-dd" (several stored texts
// of one day make one group); only a file without them has its invoices' lines read, grouped by
// the stored text.
ReadResult<QList<DateTextSales>> readNetSalesByDateTextWithin(QSqlDatabase& connection,
                                                              const QDate& first,
                                                              const QDate& last);
