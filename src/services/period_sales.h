#pragma once

#include <QDate>
#include <QHash>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <optional>

#include "db/analytics_reads.h"
#include "db/period_rows.h"
#include "services/sales_tallies.h"

class ReadTicket;

// A period's sales tallied for the management dashboards: the whole period from the store's
// book (WholePeriodBook) where it serves, any other from the invoices themselves. The one place
// an invoice row becomes a tally entry, so the book, its journal and a period's read count a sale
// alike. Throws ReadSuperseded when `ticket` is superseded, std::runtime_error when a read fails.
class PeriodSales {
public:
    using InRange = std::function<bool(const QDate&)>;

    // `wholePeriod`: every sale, from the book when it can serve. Otherwise the invoices through
    // the date index over `days` (every invoice without), those whose date reads and `inRange`
    // takes.
    static SalesTallies tally(QSqlDatabase db, bool wholePeriod,
                              const std::optional<periodrows::Days>& days, const InRange& inRange,
                              const ReadTicket* ticket);
    // The invoices themselves, never the book.
    static SalesTallies readInvoices(QSqlDatabase db, const std::optional<periodrows::Days>& days,
                                     const InRange& inRange, const ReadTicket* ticket);
    // Adds (`sign` 1) or takes away (-1) a stored invoice row whose date reads; the others are in
    // no period.
    static void add(SalesTallies& tallies, const analyticsreads::InvoiceFigures& invoice, int sign,
                    QHash<QString, QDate>* dates, const InRange& inRange = {});
    // Adds (or takes away) the invoice to `tallies` and to the tallies `dayTallies` gives for its
    // day, its lines read once; the day, or nothing when its date does not read.
    static std::optional<QDate> addWithDay(
        SalesTallies& tallies, const analyticsreads::InvoiceFigures& invoice, int sign,
        QHash<QString, QDate>* dates, const std::function<SalesTallies&(const QDate&)>& dayTallies);

    // The sales of the days from `first` to `last`: from the store's book where it serves (made
    // first when missing, on the caller's thread), else from the invoices.
    static SalesTallies tallyRange(QSqlDatabase db, const QDate& first, const QDate& last,
                                   const ReadTicket* ticket);
};
