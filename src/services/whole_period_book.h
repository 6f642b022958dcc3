#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <optional>

#include "services/sales_tallies.h"

class ReadTicket;

// The management dashboards' figures of the whole period, from the store's book
// (dashboard_book_rows.h) instead of every invoice: the book's tallies with the sales written
// since added or taken away, a few milliseconds where reading a million invoices' lines took
// seconds. The first read of a store without a book reads every invoice once and keeps the
// tallies; a read that applied many journal rows keeps the tallies it reached. Nothing is held
// in memory between reads.
class WholePeriodBook {
public:
    // A read keeps the tallies once it has applied this many journal rows, so no read has more
    // than about this many sales to add.
    static constexpr int kSaveAfterRows = 500;

    // The tallies of every sale of the store whose date reads, over the read connection `db`
    // (its file is written through a write connection of its own); nothing when the book cannot
    // serve (its tables missing, a sum past the money bound): the caller reads the invoices.
    // Throws ReadSuperseded when `ticket` is superseded.
    static std::optional<SalesTallies> read(QSqlDatabase db, const ReadTicket* ticket);

    // The tallies of the sales of the days from `first` to `last` (without the best sellers),
    // added up from the days the book keeps and the journal since, so a range of years reads no
    // invoice; the book is made first when the store has none. Nothing when it cannot serve.
    // Throws ReadSuperseded when `ticket` is superseded.
    static std::optional<SalesTallies> readRange(QSqlDatabase db, const QDate& first,
                                                 const QDate& last, const ReadTicket* ticket);

    // Brings the book of the store at `filePath` up to date (made, or its journal kept) on a
    // thread beside the pages' reads, so a page's first whole-period read finds it: at the
    // program's start and after a download, which drops it. A page's read that finds the book
    // being made waits for it (one maker per store) rather than make it again.
    static void prepareInBackground(const QString& filePath);

    // How far the making of the book of the store at `filePath` has come (0 to 1), while it is
    // being made; nothing otherwise. A page waiting for the book shows it.
    static std::optional<double> makingProgress(const QString& filePath);

    // Called on the maker's thread as a book's making begins, before it reads the invoices: tests
    // hold the making there to ask other reads meanwhile. Empty: nothing is called.
    static void setMakingObserver(std::function<void()> observer);
};
