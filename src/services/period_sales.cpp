/*
 * Turns invoice rows into sales tallies, trying the kept book first and scanning the invoices when
 * the book gives nothing. The scan passes each row through add, which settles the row's day and
 * whether it is in range. addWithDay makes the same conversion for a caller that also keeps
 * tallies by day.
 */
#include "services/period_sales.h"

#include "services/dashboard_reads.h"
#include "services/whole_period_book.h"
#include "util/date_text.h"

SalesTallies PeriodSales::tally(QSqlDatabase db, bool wholePeriod,
                                const std::optional<periodrows::Days>& days, const InRange& inRange,
                                const ReadTicket* ticket) {
    if (wholePeriod) {
        if (std::optional<SalesTallies> kept = WholePeriodBook::read(db, ticket)) {
            return std::move(*kept);
        }
    }
    return readInvoices(db, days, inRange, ticket);
}

SalesTallies PeriodSales::readInvoices(QSqlDatabase db, const std::optional<periodrows::Days>& days,
                                       const InRange& inRange, const ReadTicket* ticket) {
    SalesTallies tallies;
    QHash<QString, QDate> dates;
    analyticsreads::eachInvoiceFigures(db, days, [&](const analyticsreads::InvoiceFigures& row) {
        // Asked at each row, so a superseded ticket ends a long scan midway; the throw discards
        // the partial tallies.
        if (ticket != nullptr) {
            ticket->check();
        }
        add(tallies, row, 1, &dates, inRange);
    });
    return tallies;
}

SalesTallies PeriodSales::tallyRange(QSqlDatabase db, const QDate& first, const QDate& last,
                                     const ReadTicket* ticket) {
    if (std::optional<SalesTallies> kept = WholePeriodBook::readRange(db, first, last, ticket)) {
        return std::move(*kept);
    }
    // Both end days count, in the day span and in the filter alike.
    return readInvoices(
        db, periodrows::Days{first, last},
        [&](const QDate& day) { return day >= first && day <= last; }, ticket);
}

std::optional<QDate> PeriodSales::addWithDay(
    SalesTallies& tallies, const analyticsreads::InvoiceFigures& invoice, int sign,
    QHash<QString, QDate>* dates, const std::function<SalesTallies&(const QDate&)>& dayTallies) {
    const auto day = datetext::readStoredDate(
        invoice.date.isNull() ? QString() : invoice.date.toString(), dates);
    // With an unreadable date neither tally changes, so taking the same row away later with sign
    // -1 changes nothing either.
    if (day) {
        const QList<QJsonObject> lines = periodrows::invoiceLines(invoice.allOrders);
        tallies.add(invoice, *day, lines, sign);
        dayTallies(*day).add(invoice, *day, lines, sign);
    }
    return day;
}

void PeriodSales::add(SalesTallies& tallies, const analyticsreads::InvoiceFigures& invoice,
                      int sign, QHash<QString, QDate>* dates, const InRange& inRange) {
    const auto day = datetext::readStoredDate(
        invoice.date.isNull() ? QString() : invoice.date.toString(), dates);
    // An empty inRange takes every day that reads. The invoice's lines are parsed only after this
    // test, so rows outside the range cost no parsing.
    if (day && (!inRange || inRange(*day))) {
        tallies.add(invoice, *day, periodrows::invoiceLines(invoice.allOrders), sign);
    }
}
