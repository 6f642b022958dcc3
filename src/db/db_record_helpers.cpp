#include "db/db_record_helpers.h"

#include "db/db.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace dbrecords {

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
