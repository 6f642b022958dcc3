#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

class SqliteApi;

// Runs one statement many times with rows of values, for bulk writes (the first download's
// pages): through SQLite's own functions where the driver's library offers them, since
// QSqlQuery's cost per bound value was most of the writing, otherwise through QSqlQuery. Values
// are bound as the Qt driver binds them: a null or invalid value (a null text too) as NULL,
// booleans and whole numbers as integers, reals as reals, anything else as its text.
class SqliteRowWriter {
public:
    SqliteRowWriter(QSqlDatabase connection, const QString& statement);
    // The statement that writes a row of the columns into the table, replacing the row of the
    // same key. Table and column names must come from fixed texts in code; values are bound.
    static QString insertOrReplace(const QString& table, const QStringList& columns);
    ~SqliteRowWriter();
    SqliteRowWriter(const SqliteRowWriter&) = delete;
    SqliteRowWriter& operator=(const SqliteRowWriter&) = delete;

    // False when the statement could not be prepared or a row could not be written; error()
    // says why.
    bool isReady() const { return _ready; }
    bool write(const QVariantList& values);
    QString error() const { return _error; }

    // Binds one value to a statement by the rules above; false when SQLite refuses it.
    static bool bind(const SqliteApi& api, void* statement, int index, const QVariant& value);

private:
    const SqliteApi* _api = nullptr;
    void* _handle = nullptr;
    void* _statement = nullptr;
    QSqlQuery _query;
    bool _ready = false;
    QString _error;
};
