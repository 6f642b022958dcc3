/*
 * Holds the SQL behind a set of kept sales figures: the tables and triggers, the reads of the
 * book, its days and its journal, and the transactions that write them. begin puts in a book row
 * without figures, and that row switches the invoice triggers on. keepDays can store days
 * meanwhile, and save stores the figures with the journal mark they reach, so those figures plus
 * the journal rows after the mark give the present state. The token ties the steps together:
 * keepDays and save write only while the book row still carries it, and day rows under another
 * token are not read. Reads throw when a statement fails, while writes return false with an error
 * text.
 */
#include "db/dashboard_book_rows.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <optional>
#include <stdexcept>

#include "db/period_rows.h"
#include "db/sold_line_statements.h"

namespace dashboardbook {

namespace {

// Leaves out seq, so SQLite numbers each journal row itself. The before-insert trigger's SELECT
// and the VALUES list in copyOf must keep this same column order.
const QString kJournalColumns =
    QStringLiteral("(sign, date, time, finalPrice, off, clubOff, allOrders)");
// The spaces at both ends matter, because the clause is joined between a table name and BEGIN.
// With no book row the invoice triggers write nothing to the journal.
const QString kWhenKept = QStringLiteral(" WHEN EXISTS (SELECT 1 FROM DashboardBook) ");

// The journal row copying the invoice `row` (NEW or OLD) with `sign`.
QString copyOf(const char* row, int sign) {
    // The arg calls fill only the last literal, and %2 is replaced at each place it stands:
    // copyOf("OLD", -1) ends in "VALUES (-1, OLD.date, OLD.time, ...); ". The closing semicolon
    // lets two copies follow each other in one trigger body.
    return QStringLiteral("INSERT INTO DashboardBookJournal ") + kJournalColumns +
           QStringLiteral(
               " VALUES (%1, %2.date, %2.time, %2.finalPrice, %2.off, %2.clubOff, "
               "%2.allOrders); ")
               .arg(sign)
               .arg(QLatin1String(row));
}

// The first row's first value, or nothing when there is no row.
std::optional<QVariant> firstValue(QSqlDatabase db, const QString& sql,
                                   const QVariantList& values = {}) {
    // An empty optional means no row, while a row holding NULL gives an optional with a null
    // QVariant. stillTheBook relies on telling a missing row apart.
    std::optional<QVariant> value;
    periodrows::runEach(db, sql, values, [&](const QSqlQuery& query) {
        if (!value) {
            value = query.value(0);
        }
    });
    return value;
}

// Each statement in order, stopping at the first that fails.
bool execAll(QSqlDatabase db, const QList<std::pair<QString, QVariantList>>& statements,
             QString* error) {
    for (const auto& [sql, values] : statements) {
        if (!soldlinesql::execOn(db, sql, values, error)) {
            return false;
        }
    }
    return true;
}

// `body` in one transaction, kept only when it succeeds.
bool inTransaction(QSqlDatabase db, const std::function<bool(QString*)>& body, QString* error) {
    // SQLite does not nest transactions, so the connection must not have one open when begin,
    // keepDays, save or forget is called.
    if (!db.transaction()) {
        *error = db.lastError().text();
        return false;
    }
    if (!body(error)) {
        db.rollback();
        return false;
    }
    if (!db.commit()) {
        *error = db.lastError().text();
        // A commit that fails, for instance on a busy file, can leave the SQLite transaction open,
        // so it is rolled back to free the connection for the next write.
        db.rollback();
        return false;
    }
    return true;
}

}  // namespace

// The order lets each trigger follow the tables it names. An update writes two rows, -1 for the
// old values and +1 for the new, so a finalPrice going from 100 to 80 nets to -20; an update that
// sets none of the listed columns writes none. The before-insert trigger is there because SQLite
// by default fires no delete trigger for a row that INSERT OR REPLACE pushes out.
QStringList createStatements() {
    // The bound is measured from the book's mark, not by counting rows: with throughSeq at 200,
    // journal row 50201 drops the book. That trigger leaves DashboardBookDays alone; its rows stay
    // under the old token until begin clears them.
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS DashboardBook (id INTEGER PRIMARY KEY CHECK "
                       "(id = 1), token TEXT NOT NULL, throughSeq INTEGER NOT NULL, figures BLOB)"),
        // Each day's figures, of the book whose token they carry.
        QStringLiteral("CREATE TABLE IF NOT EXISTS DashboardBookDays (day INTEGER PRIMARY KEY, "
                       "token TEXT NOT NULL, figures BLOB NOT NULL)"),
        // Never reused numbers: a row numbered below a book's mark would be skipped.
        QStringLiteral("CREATE TABLE IF NOT EXISTS DashboardBookJournal (seq INTEGER PRIMARY KEY "
                       "AUTOINCREMENT, sign INTEGER NOT NULL, date, time, finalPrice, off, "
                       "clubOff, allOrders)"),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS dashboardBook_beforeInvoiceInsert BEFORE "
                       "INSERT ON StoreMainInvoices") +
            kWhenKept + QStringLiteral("BEGIN INSERT INTO DashboardBookJournal ") +
            kJournalColumns +
            QStringLiteral(" SELECT -1, date, time, finalPrice, off, clubOff, allOrders FROM "
                           "StoreMainInvoices WHERE id = NEW.id; END"),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS dashboardBook_afterInvoiceInsert AFTER INSERT "
                       "ON StoreMainInvoices") +
            kWhenKept + QStringLiteral("BEGIN ") + copyOf("NEW", 1) + QStringLiteral("END"),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS dashboardBook_afterInvoiceUpdate AFTER UPDATE "
                       "OF id, date, time, finalPrice, off, clubOff, allOrders ON "
                       "StoreMainInvoices") +
            kWhenKept + QStringLiteral("BEGIN ") + copyOf("OLD", -1) + copyOf("NEW", 1) +
            QStringLiteral("END"),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS dashboardBook_afterInvoiceDelete AFTER DELETE "
                       "ON StoreMainInvoices") +
            kWhenKept + QStringLiteral("BEGIN ") + copyOf("OLD", -1) + QStringLiteral("END"),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS dashboardBook_journalBound AFTER INSERT ON "
                       "DashboardBookJournal WHEN NEW.seq > (SELECT throughSeq FROM "
                       "DashboardBook) + %1 BEGIN DELETE FROM DashboardBook; DELETE FROM "
                       "DashboardBookJournal; END")
            .arg(kJournalBound),
    };
}

QStringList dropStatements() {
    // The invoice triggers go before the tables they write to. If a table went first and the run
    // stopped there, a later invoice write would fire a trigger naming a missing table and fail.
    return {
        QStringLiteral("DROP TRIGGER IF EXISTS dashboardBook_beforeInvoiceInsert"),
        QStringLiteral("DROP TRIGGER IF EXISTS dashboardBook_afterInvoiceInsert"),
        QStringLiteral("DROP TRIGGER IF EXISTS dashboardBook_afterInvoiceUpdate"),
        QStringLiteral("DROP TRIGGER IF EXISTS dashboardBook_afterInvoiceDelete"),
        // Dropping the tables drops their own triggers.
        QStringLiteral("DROP TABLE IF EXISTS DashboardBookJournal"),
        QStringLiteral("DROP TABLE IF EXISTS DashboardBookDays"),
        QStringLiteral("DROP TABLE IF EXISTS DashboardBook"),
    };
}

std::optional<State> readState(QSqlDatabase db) {
    std::optional<State> state;
    // Asks only whether figures are present, so checking the state does not load the blob.
    periodrows::runEach(
        db, QStringLiteral("SELECT token, throughSeq, figures IS NOT NULL FROM DashboardBook"), {},
        [&](const QSqlQuery& query) {
            state = State{query.value(0).toString(), query.value(1).toLongLong(),
                          query.value(2).toBool()};
        });
    return state;
}

QByteArray readFigures(QSqlDatabase db) {
    // Empty both when there is no book and when its figures are still NULL; readState tells the
    // two apart.
    return firstValue(db, QStringLiteral("SELECT figures FROM DashboardBook"))
        .value_or(QVariant())
        .toByteArray();
}

qint64 invoiceCount(QSqlDatabase db) {
    return firstValue(db, QStringLiteral("SELECT COUNT(*) FROM StoreMainInvoices"))
        .value_or(QVariant())
        .toLongLong();
}

qint64 journalEnd(QSqlDatabase db) {
    // MAX over an empty journal is NULL, so IFNULL falls back to the mark, as after a save that
    // trimmed every row. Without a book as well, the result is 0.
    return firstValue(db, QStringLiteral("SELECT IFNULL((SELECT MAX(seq) FROM "
                                         "DashboardBookJournal), (SELECT throughSeq FROM "
                                         "DashboardBook))"))
        .value_or(QVariant())
        .toLongLong();
}

void eachJournalRow(
    QSqlDatabase db, qint64 afterSeq,
    const std::function<void(qint64, int, const analyticsreads::InvoiceFigures&)>& row) {
    periodrows::runEach(
        db,
        QStringLiteral("SELECT seq, sign, date, time, finalPrice, off, clubOff, allOrders FROM "
                       "DashboardBookJournal WHERE seq > ? ORDER BY seq"),
        {afterSeq}, [&](const QSqlQuery& query) {
            // The braces fill InvoiceFigures by position, so the SELECT's columns from date to
            // allOrders must stay in the order of its members.
            row(query.value(0).toLongLong(), query.value(1).toInt(),
                {query.value(2), query.value(3), query.value(4), query.value(5), query.value(6),
                 query.value(7)});
        });
}

void eachDay(QSqlDatabase db, const QString& token, qint64 firstDay, qint64 lastDay,
             const std::function<void(qint64, const QByteArray&)>& row) {
    // Both end days are included. The token filter passes over days left behind by a book that was
    // dropped.
    periodrows::runEach(db,
                        QStringLiteral("SELECT day, figures FROM DashboardBookDays WHERE day >= ? "
                                       "AND day <= ? AND token = ? ORDER BY day"),
                        {firstDay, lastDay, token}, [&](const QSqlQuery& query) {
                            row(query.value(0).toLongLong(), query.value(1).toByteArray());
                        });
}

qint64 dayCount(QSqlDatabase db, const QString& token, qint64 firstDay, qint64 lastDay) {
    return firstValue(db,
                      QStringLiteral("SELECT COUNT(*) FROM DashboardBookDays WHERE day >= ? AND "
                                     "day <= ? AND token = ?"),
                      {firstDay, lastDay, token})
        .value_or(QVariant())
        .toLongLong();
}

QByteArray readDay(QSqlDatabase db, const QString& token, qint64 day) {
    return firstValue(
               db,
               QStringLiteral("SELECT figures FROM DashboardBookDays WHERE day = ? AND token = ?"),
               {day, token})
        .value_or(QVariant())
        .toByteArray();
}

namespace {

// Whether the book is still `token`'s.
bool stillTheBook(QSqlDatabase db, const QString& token, QString* failure) {
    // inTransaction catches nothing, so an exception leaving its body would skip the rollback. The
    // failed read is therefore turned into false and a message here.
    try {
        if (!firstValue(db, QStringLiteral("SELECT 1 FROM DashboardBook WHERE token = ?"),
                        {token})) {
            *failure = QStringLiteral("the book was made anew meanwhile");
            return false;
        }
    } catch (const std::exception& e) {
        *failure = QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

bool writeDays(QSqlDatabase db, const QString& token, const QList<DayFigures>& days,
               QString* failure) {
    for (const DayFigures& day : days) {
        // The day alone is the table's key, so a replace also takes over a row left under another
        // token, and the delete needs no token either.
        const bool written =
            day.figures.isEmpty()
                ? soldlinesql::execOn(db,
                                      QStringLiteral("DELETE FROM DashboardBookDays WHERE day = ?"),
                                      {day.day}, failure)
                : soldlinesql::execOn(db,
                                      QStringLiteral("INSERT OR REPLACE INTO DashboardBookDays "
                                                     "(day, token, figures) VALUES (?, ?, ?)"),
                                      {day.day, token, day.figures}, failure);
        if (!written) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool keepDays(QSqlDatabase db, const QString& token, const QList<DayFigures>& days,
              QString* error) {
    return inTransaction(
        db,
        [&](QString* failure) {
            // The token check runs inside the same transaction as the writes, so the book cannot
            // be swapped between the two.
            return stillTheBook(db, token, failure) && writeDays(db, token, days, failure);
        },
        error);
}

bool begin(QSqlDatabase db, const QString& token, QString* error) {
    return inTransaction(
        db,
        [&](QString* failure) {
            // Clearing the journal does not reset its AUTOINCREMENT counter, so the new mark is
            // taken from sqlite_sequence: if the last number given was 730, the book starts at 730
            // and the next sale's row is 731. A mark of 0 there would count the old numbers
            // towards the journal bound. Before the first journal row there is no counter, hence
            // the fallback to 0.
            return execAll(
                db,
                {{QStringLiteral("DELETE FROM DashboardBook"), {}},
                 {QStringLiteral("DELETE FROM DashboardBookJournal"), {}},
                 {QStringLiteral("DELETE FROM DashboardBookDays"), {}},
                 // The journal numbers on from the last it gave.
                 {QStringLiteral("INSERT INTO DashboardBook (id, token, throughSeq, figures) "
                                 "VALUES (1, ?, IFNULL((SELECT seq FROM sqlite_sequence WHERE "
                                 "name = 'DashboardBookJournal'), 0), NULL)"),
                  {token}}},
                failure);
        },
        error);
}

bool save(QSqlDatabase db, const QString& token, qint64 throughSeq, const QByteArray& figures,
          const QList<DayFigures>& days, QString* error) {
    return inTransaction(
        db,
        [&](QString* failure) {
            if (!stillTheBook(db, token, failure) || !writeDays(db, token, days, failure)) {
                return false;
            }
            // Figures, mark and trimming must land together, since a trimmed row survives only in
            // the figures. With throughSeq 40 and journal rows up to 45, rows 41 to 45 stay for
            // the next read. Raising the mark also moves the journal bound on.
            return execAll(
                db,
                {{QStringLiteral("UPDATE DashboardBook SET figures = ?, throughSeq = ? "
                                 "WHERE token = ?"),
                  {figures, throughSeq, token}},
                 {QStringLiteral("DELETE FROM DashboardBookJournal WHERE seq <= ?"), {throughSeq}}},
                failure);
        },
        error);
}

// Drops the book and its journal when the book is still `token`'s.
bool forget(QSqlDatabase db, const QString& token, QString* error) {
    return inTransaction(
        db,
        [&](QString* failure) {
            // The journal goes first because its condition looks for the book row; with that row
            // already gone, the journal would be kept. When the token no longer matches, nothing
            // of the present book is deleted and the call still succeeds.
            return execAll(
                db,
                {{QStringLiteral("DELETE FROM DashboardBookJournal WHERE EXISTS (SELECT 1 FROM "
                                 "DashboardBook WHERE token = ?)"),
                  {token}},
                 {QStringLiteral("DELETE FROM DashboardBookDays WHERE token = ?"), {token}},
                 {QStringLiteral("DELETE FROM DashboardBook WHERE token = ?"), {token}}},
                failure);
        },
        error);
}

}  // namespace dashboardbook
