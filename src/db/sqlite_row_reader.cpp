/*
 * Reads a query's rows one at a time, over SQLite's functions or over QSqlQuery. The constructor
 * picks the path, prepares and binds, and leaves _api null for the Qt path; the other methods
 * branch on that pointer. next() must have returned true before value() or text() is called, as
 * both read the row the statement stands on. _ready turns false on a failure and also at the end
 * of the rows, so error() tells the two apart.
 */
#include "db/sqlite_row_reader.h"

#include "db/sqlite_api.h"
#include "db/sqlite_row_writer.h"

#include <QSqlError>

SqliteRowReader::SqliteRowReader(QSqlDatabase connection, const QString& sql,
                                 const QVariantList& values)
    : _api(SqliteApi::get()), _handle(SqliteApi::handle(connection)), _query(connection) {
    if (_api != nullptr && _handle != nullptr) {
        _ready = _api->prepareText(_handle, sql, &_statement, _error);
        for (qsizetype i = 0; _ready && i < values.size(); ++i) {
            // SQLite counts parameters from 1, so values[0] goes to index 1. The loop stops at the
            // first value refused, which keeps its message.
            _ready = SqliteRowWriter::bind(*_api, _statement, int(i) + 1, values[i]);
            if (!_ready) {
                _error = QString::fromUtf8(_api->errorMessage(_handle));
            }
        }
        return;
    }
    // Needed even when the functions were found, since a connection of another driver has no
    // handle; from here on a null _api means QSqlQuery.
    _api = nullptr;
    _query.setForwardOnly(true);
    _ready = _query.prepare(sql);
    for (const QVariant& value : values) {
        _query.addBindValue(value);
    }
    _ready = _ready && _query.exec();
    if (!_ready) {
        _error = _query.lastError().text();
    }
}

SqliteRowReader::~SqliteRowReader() {
    if (_api != nullptr && _statement != nullptr) {
        _api->finalize(_statement);
    }
}

bool SqliteRowReader::next() {
    if (!_ready) {
        return false;
    }
    if (_api == nullptr) {
        if (_query.next()) {
            return true;
        }
        if (_query.lastError().isValid()) {
            _error = _query.lastError().text();
            _ready = false;
        }
        return false;
    }
    // The query first runs here on the SQLite path, so errors of execution show up in next() and
    // not in the constructor.
    const int stepped = _api->step(_statement);
    if (stepped == SqliteApi::kRow) {
        return true;
    }
    if (stepped != SqliteApi::kDone) {
        _error = QString::fromUtf8(_api->errorMessage(_handle));
    }
    // Nothing more to read either way; the statement lets go of the file now.
    _ready = false;
    _api->reset(_statement);
    return false;
}

QVariant SqliteRowReader::value(int column) const {
    if (_api == nullptr) {
        return _query.value(column);
    }
    switch (_api->columnType(_statement, column)) {
        case SqliteApi::kInteger:
            return QVariant(qint64(_api->columnInt64(_statement, column)));
        case SqliteApi::kFloat:
            return QVariant(_api->columnDouble(_statement, column));
        case SqliteApi::kNull:
            return QVariant(QMetaType::fromType<QString>());
        case SqliteApi::kBlob: {
            const auto* bytes = static_cast<const char*>(_api->columnBlob(_statement, column));
            // The bytes are copied because SQLite's pointer holds only until the next step or
            // reset.
            return QByteArray(bytes, _api->columnBytes(_statement, column));
        }
        default:
            return text(column);
    }
}

QString SqliteRowReader::text(int column) const {
    if (_api == nullptr) {
        const QVariant read = _query.value(column);
        return read.isNull() ? QString() : read.toString();
    }
    switch (_api->columnType(_statement, column)) {
        case SqliteApi::kNull:
            return QString();
        case SqliteApi::kInteger:
        case SqliteApi::kFloat:
        case SqliteApi::kBlob:
            // value() handles these three types itself and calls text() only for the remaining
            // one, so the two methods do not call each other endlessly.
            return value(column).toString();
        default: {
            const auto* chars = static_cast<const QChar*>(_api->columnText16(_statement, column));
            // The text is fetched as UTF-16 before its size is asked, so the size fits that form.
            // It comes in bytes: "abc" gives 6, which makes 3 characters.
            return QString(chars,
                           _api->columnBytes16(_statement, column) / qsizetype(sizeof(QChar)));
        }
    }
}
