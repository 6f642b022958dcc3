/*
 * Builds the SQL pieces and runs the selects that the record queries share. selectOn() does the
 * reading, and selectResult() wraps its outcome in a ReadResult. The expense date test is kept in
 * one place, so the index of odd dates and the queries can use the same text.
 */
#include "db/db_record_helpers.h"

#include "db/db.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace dbrecords {

// GLOB alone would let "2024-13-05" through, so month and day are checked again as text. A NULL
// date makes the test NULL; coalesce turns that into 0, so NOT puts the row among the odd dates.
QString plainExpenseDate() {
    return QStringLiteral(
        "coalesce(date GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]' AND date >= '0001' AND "
        "substr(date, 6, 2) BETWEEN '01' AND '12' AND substr(date, 9, 2) BETWEEN '01' AND '31', "
        "0)");
}

// DB::dropRecordIndexes() cuts the name out as the sixth word, so keep the single spaces before
// it.
QStringList expenseDateIndexes() {
    return {
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_records_expenses_date ON Expenses(date)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_records_expenses_oddDate ON "
                       "Expenses(id) WHERE NOT ") +
            plainExpenseDate()};
}

// "5%_a" becomes "%5\%\_a%"; an empty text becomes "%%", which matches every non-NULL value.
QString containsPattern(const QString& text) {
    QString escaped;
    escaped.reserve(text.size() + 2);
    escaped.append(QLatin1Char('%'));
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_')) {
            escaped.append(QLatin1Char('\\'));
        }
        escaped.append(c);
    }
    escaped.append(QLatin1Char('%'));
    return escaped;
}

int pageSize(int requested) {
    return std::max(requested, 0);
}

int pageOffset(int requested) {
    return std::max(requested, 0);
}

QList<QVariantMap> selectOn(QSqlDatabase connection, const QString& sql, const QVariantList& values,
                            bool* ok, QString* error) {
    QList<QVariantMap> rows;
    QSqlQuery query(connection);
    query.setForwardOnly(true);
    bool done = query.prepare(sql);
    if (done) {
        for (const QVariant& value : values) {
            query.addBindValue(value);
        }
        done = query.exec();
    }
    if (!done) {
        if (error) {
            *error = query.lastError().text();
        }
        if (ok) {
            *ok = false;
        }
        return rows;
    }
    const QSqlRecord record = query.record();
    while (query.next()) {
        QVariantMap row;
        for (int i = 0; i < record.count(); ++i) {
            // Keyed by column name: of two columns with the same name, the later one wins.
            row.insert(record.fieldName(i), query.value(i));
        }
        rows.append(row);
    }
    if (ok) {
        *ok = true;
    }
    return rows;
}

ReadResult<QList<QVariantMap>> selectResult(QSqlDatabase connection, const QString& sql,
                                            const QVariantList& values) {
    bool ok = false;
    QString error;
    QList<QVariantMap> rows = selectOn(connection, sql, values, &ok, &error);
    if (!ok) {
        return ReadResult<QList<QVariantMap>>::failure(error);
    }
    return ReadResult<QList<QVariantMap>>::success(std::move(rows));
}

}  // namespace dbrecords
