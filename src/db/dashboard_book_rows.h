#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "db/analytics_reads.h"

// The dashboards' book: the management pages' figures of every sale of the store, kept in the
// store's file (DashboardBook, one row) with the sales written since (DashboardBookJournal), and
// the figures of each day (DashboardBookDays, through the same journal row as the book), from
// which a range of days is added up without reading its invoices.
// While a book exists, SQLite's own triggers copy every sale written, changed or removed into
// the journal in the sale's own transaction (the old row with sign -1, the new with +1; an
// INSERT OR REPLACE copies the row it replaces first), so no write path (broadcasts, the first
// download, offline sales, a tool on the file) can leave the book behind. A journal grown past
// kJournalBound rows drops the book (a store whose pages stay shut would keep every sale twice);
// the next read makes it again. The book goes with the sold lines (dropped for a bulk load or a
// clearing, made again with them).
namespace dashboardbook {

constexpr qint64 kJournalBound = 50'000;

// The statements that make the tables and triggers where they are missing, and that drop them.
QStringList createStatements();
QStringList dropStatements();

struct State {
    QString token;            // a new one for each book made, so a writer can tell a book made anew
    qint64 throughSeq = 0;    // the journal is in the figures up to this row
    bool hasFigures = false;  // false while the book is being made
};

// The book's row, or nothing when there is none. Each read throws std::runtime_error when a
// statement fails (the tables are missing on a file no open has made them in).
std::optional<State> readState(QSqlDatabase db);
QByteArray readFigures(QSqlDatabase db);
// How many invoices the store holds: the size of a book's making.
qint64 invoiceCount(QSqlDatabase db);
// The newest journal row, or the book's own mark when the journal is empty.
qint64 journalEnd(QSqlDatabase db);
// The journal rows after `afterSeq`, in order.
void eachJournalRow(
    QSqlDatabase db, qint64 afterSeq,
    const std::function<void(qint64 seq, int sign, const analyticsreads::InvoiceFigures&)>& row);

// The kept figures of the days from `firstDay` to `lastDay` (Julian day numbers) of the book
// `token`, by day.
void eachDay(QSqlDatabase db, const QString& token, qint64 firstDay, qint64 lastDay,
             const std::function<void(qint64 day, const QByteArray& figures)>& row);
// How many days the book `token` keeps figures of, from `firstDay` to `lastDay`.
qint64 dayCount(QSqlDatabase db, const QString& token, qint64 firstDay, qint64 lastDay);
// The kept figures of one day of the book `token`; empty when none are kept.
QByteArray readDay(QSqlDatabase db, const QString& token, qint64 day);

// A day's figures to keep (empty figures: the day holds no sale any more).
struct DayFigures {
    qint64 day = 0;
    QByteArray figures;
};

// On a write connection: a book made anew under `token`, without figures (the journal starts
// here); false with *error on failure.
bool begin(QSqlDatabase db, const QString& token, QString* error);
// Keeps the figures of `days` for the book `token` while it is being made; false when the book
// is no longer `token`'s or a statement failed.
bool keepDays(QSqlDatabase db, const QString& token, const QList<DayFigures>& days, QString* error);
// Keeps `figures` and `days` as the book's through journal row `throughSeq` and drops the journal
// up to it, in one transaction; false when the book is no longer `token`'s (dropped or made anew)
// or a statement failed.
bool save(QSqlDatabase db, const QString& token, qint64 throughSeq, const QByteArray& figures,
          const QList<DayFigures>& days, QString* error);
// Drops the book of `token` (its figures can't be kept).
bool forget(QSqlDatabase db, const QString& token, QString* error);

}  // namespace dashboardbook
