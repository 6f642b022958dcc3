/*
 * Prepares one statement and runs it again for each row of values, over SQLite's functions or over
 * QSqlQuery. The constructor chooses the path and marks the Qt one with a null _api, which write()
 * and the destructor test. On the SQLite path write() binds the row, steps once and makes the
 * statement ready for the next row. bind() is static and holds the rules for turning a QVariant
 * into an SQLite value, so other code with a statement can share them.
 */
#include "db/sqlite_row_writer.h"

#include "db/sqlite_api.h"

#include <QSqlError>

// Columns id and name of table T give "INSERT OR REPLACE INTO T (id,name) VALUES (?,?)", so
// write() must get its values in the order of `columns`.
QString SqliteRowWriter::insertOrReplace(const QString& table, const QStringList& columns) {
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        marks << QStringLiteral("?");
    }
    return QStringLiteral("INSERT OR REPLACE INTO %1 (%2) VALUES (%3)")
        .arg(table, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
}

SqliteRowWriter::SqliteRowWriter(QSqlDatabase connection, const QString& statement)
    : _api(SqliteApi::get()), _handle(SqliteApi::handle(connection)), _query(connection) {
    if (_api != nullptr && _handle != nullptr) {
        _ready = _api->prepareText(_handle, statement, &_statement, _error);
        return;
    }
    _api = nullptr;
    _query.setForwardOnly(true);
    _ready = _query.prepare(statement);
    if (!_ready) {
        _error = _query.lastError().text();
    }
}

SqliteRowWriter::~SqliteRowWriter() {
    if (_api != nullptr && _statement != nullptr) {
        _api->finalize(_statement);
    }
}

// A failed row leaves _ready true, so the caller may go on with further rows; error() keeps the
// last failure even after a later row succeeds.
bool SqliteRowWriter::write(const QVariantList& values) {
    if (!_ready) {
        return false;
    }
    if (_api == nullptr) {
        for (qsizetype i = 0; i < values.size(); ++i) {
            // Qt counts positions from 0, while bind() below counts from 1.
            _query.bindValue(int(i), values[i]);
        }
        if (!_query.exec()) {
            _error = _query.lastError().text();
            return false;
        }
        return true;
    }
    bool ok = true;
    for (qsizetype i = 0; ok && i < values.size(); ++i) {
        ok = bind(*_api, _statement, int(i) + 1, values[i]);
    }
    // Only kDone counts as success, so a statement that returns a row is reported as failed.
    ok = ok && _api->step(_statement) == SqliteApi::kDone;
    if (!ok) {
        _error = QString::fromUtf8(_api->errorMessage(_handle));
    }
    // Done after a failure too, since SQLite refuses to bind to a statement that has been stepped
    // and not reset. Clearing the bindings makes a value missing from a shorter row NULL instead
    // of the previous row's value.
    _api->reset(_statement);
    _api->clearBindings(_statement);
    return ok;
}

bool SqliteRowWriter::bind(const SqliteApi& api, void* statement, int index,
                           const QVariant& value) {
    auto text = [&](const QString& s) {
        // The length is in bytes, two for each UTF-16 unit: "ab" is passed as 4.
        return api.bindText16(statement, index, s.utf16(), int(s.size() * sizeof(char16_t)),
                              SqliteApi::kTransient) == SqliteApi::kOk;
    };
    switch (value.typeId()) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            return api.bindNull(statement, index) == SqliteApi::kOk;
        case QMetaType::QString: {
            const QString& s = *static_cast<const QString*>(value.constData());
            // A null text becomes NULL, while an empty text that is not null is stored as ''.
            return s.isNull() ? api.bindNull(statement, index) == SqliteApi::kOk : text(s);
        }
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            return api.bindInt64(statement, index, value.toLongLong()) == SqliteApi::kOk;
        case QMetaType::Double:
        case QMetaType::Float:
            return api.bindDouble(statement, index, value.toDouble()) == SqliteApi::kOk;
        default:
            // Rare here (an unsigned 64-bit number, a date): bound as the text Qt's driver binds.
            return value.isNull() ? api.bindNull(statement, index) == SqliteApi::kOk
                                  : text(value.toString());
    }
}
