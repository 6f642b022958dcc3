#pragma once

#include "db/db.h"
#include "db/read_result.h"

#include <QDebug>
#include <QFuture>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <optional>
#include <type_traits>

// Small helpers shared by the record queries (products, invoices, customers, purchases, raw
// materials). Internal to src/db.
namespace dbrecords {

// A LIKE pattern that finds `text` anywhere, as itself: "%", "_" and "\" in the text are escaped
// for use with "LIKE ? ESCAPE '\'".
QString containsPattern(const QString& text);

// An expense's stored date in the written form of a real day ("2024-05-06"): such a date reads
// as that day or, past the month's end, at most three days later, so a range of these texts
// finds it. Every other text (odd forms, a time after the date, none) has to be read one by one;
// expenseDateIndexes() keeps those apart.
QString plainExpenseDate();
// The expense indexes of the date reads: the dates, and the rows of odd dates.
QStringList expenseDateIndexes();

// Gives a connection that writes invoices the SQL functions the sold lines' triggers call
// (db_sold_lines.cpp); false where SQLite's functions cannot be reached, and there the triggers
// leave the figures to the reader.
bool registerSoldLineFunctions(QSqlDatabase connection);

// Converts rows with a reader returning std::optional<T>; a row that cannot be read is logged
// and skipped, so one bad row never makes a whole list unreadable.
template <typename T, typename Reader>
QList<T> readRows(const QList<QVariantMap>& rows, Reader reader, const char* what) {
    QList<T> records;
    records.reserve(rows.size());
    for (const QVariantMap& row : rows) {
        QString error;
        std::optional<T> record = reader(row, &error);
        if (record) {
            records.append(std::move(*record));
        } else {
            qWarning().noquote() << "⚠️ skipped an unreadable row in" << what << ":" << error;
        }
    }
    return records;
}

// Runs a select with bound values on `connection` and gives its rows (NULL as an invalid
// QVariant); on failure *ok is false and *error holds the reason.
QList<QVariantMap> selectOn(QSqlDatabase connection, const QString& sql, const QVariantList& values,
                            bool* ok, QString* error);

// The same select as a ReadResult: the rows, or the error when the statement failed.
ReadResult<QList<QVariantMap>> selectResult(QSqlDatabase connection, const QString& sql,
                                            const QVariantList& values = {});

// Runs `read` (a function of a connection giving a ReadResult) on a worker thread over a read-only
// connection of its own to the open file, for the heavy aggregations that must not hold the UI
// thread; the future carries read's result, or a failure when that connection cannot be opened.
// The synchronous form of a query runs the same `read` on db.database(), so its SQL is written
// once.
template <typename Read>
auto readOnWorker(DB& db, Read read) -> QFuture<std::invoke_result_t<Read, QSqlDatabase>> {
    using Result = std::invoke_result_t<Read, QSqlDatabase>;
    db.database();  // open (and create) the file before the worker reads it
    return QtConcurrent::run([filePath = db.filePath(), read = std::move(read)]() {
        Result result;
        QString error;
        if (!DB::withWorkerConnection(
                filePath, [&](QSqlDatabase& connection) { result = read(connection); }, &error)) {
            result.ok = false;
            result.error = error;
        }
        return result;
    });
}

// Runs `compute` (a function of a connection giving a value, throwing when a statement fails) on
// a worker thread like readOnWorker; the future carries the value, or a failure with the reason
// when it threw or the connection could not be opened, so a page never shows zeros for figures
// it could not read. `compute` logs its own failures.
template <typename Compute>
auto computeReadOnWorker(DB& db, Compute compute)
    -> QFuture<ReadResult<std::invoke_result_t<Compute, QSqlDatabase&>>> {
    using Value = std::invoke_result_t<Compute, QSqlDatabase&>;
    return readOnWorker(db, [compute = std::move(compute)](QSqlDatabase connection) {
        try {
            return ReadResult<Value>::success(compute(connection));
        } catch (const std::exception& e) {
            return ReadResult<Value>::failure(QString::fromUtf8(e.what()));
        }
    });
}

// Page sizes and offsets below 0 become 0 (SQLite reads a negative LIMIT as "no limit").
int pageSize(int requested);
int pageOffset(int requested);

}  // namespace dbrecords
