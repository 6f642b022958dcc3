#pragma once

#include <QDebug>
#include <QList>
#include <QString>
#include <QVariantMap>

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

// Page sizes and offsets below 0 become 0 (SQLite reads a negative LIMIT as "no limit").
int pageSize(int requested);
int pageOffset(int requested);

}  // namespace dbrecords
