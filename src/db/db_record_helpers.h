#pragma once

#include <QDebug>
#include <QFuture>
#include <QSqlDatabase>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

// Small helpers shared by the record queries (products, invoices, customers, purchases, raw
// materials). Internal to src/db.
namespace dbrecords {

// A LIKE pattern that finds `text` anywhere, as itself: "%", "_" and "\" in the text are escaped
// for use with "LIKE ? ESCAPE '\'".
QString containsPattern(const QString& text);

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

// Runs `read` on a worker thread with its own connection to the open file, for the heavy
// aggregations that must not hold the UI thread. The future carries read's result.
QFuture<QList<QVariantMap>> readOnWorker(const QString& filePath,
                                         std::function<QList<QVariantMap>(QSqlDatabase)> read);

// Page sizes and offsets below 0 become 0 (SQLite reads a negative LIMIT as "no limit").
int pageSize(int requested);
int pageOffset(int requested);

}  // namespace dbrecords
