#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

class SqliteApi;

// Steps through the rows of one query, for reads of a hundred thousand rows and more (the sales
// report's pass): through SQLite's own functions where the driver's library offers them, since
// QSqlQuery's cost per value was a good part of the reading, otherwise through QSqlQuery. Values
// are bound as SqliteRowWriter binds them and read as the Qt driver reads them.
class SqliteRowReader {
public:
    SqliteRowReader(QSqlDatabase connection, const QString& sql, const QVariantList& values);
    ~SqliteRowReader();
    SqliteRowReader(const SqliteRowReader&) = delete;
    SqliteRowReader& operator=(const SqliteRowReader&) = delete;

    // False when the query could not be prepared or run; error() says why.
    bool isReady() const { return _ready; }
    // The next row; false after the last one or on a failure (error() is then set).
    bool next();
    QString error() const { return _error; }

    // A column of the current row as QSqlQuery::value gives it: whole numbers as qint64, reals
    // as double, text as QString, a blob as QByteArray, NULL as a null QString value.
    QVariant value(int column) const;
    // The column's text; empty for NULL.
    QString text(int column) const;

private:
    const SqliteApi* _api = nullptr;
    void* _handle = nullptr;
    void* _statement = nullptr;
    QSqlQuery _query;
    bool _ready = false;
    QString _error;
};
