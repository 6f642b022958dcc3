/*
 * Groups writes into one unit that can be undone, either as a whole transaction or as a nested
 * savepoint. begin records which one it opened in _state, and release and rollBack read that to
 * pick the matching closing statement. Both leave _state at Ended, so the destructor's rollBack
 * then does nothing.
 */
#include "db/write_savepoint.h"

#include "db/sold_line_statements.h"
#include "db/sqlite_api.h"

#include <utility>

using soldlinesql::execOn;

WriteSavepoint::WriteSavepoint(QSqlDatabase connection, const QString& name)
    : _connection(connection), _name(name) {}

WriteSavepoint::~WriteSavepoint() {
    rollBack();
}

bool WriteSavepoint::outsideAnyTransaction(const QSqlDatabase& connection) {
    const SqliteApi* api = SqliteApi::get();
    void* handle = SqliteApi::handle(connection);
    // Without an API or handle the answer is false, so begin takes the savepoint form.
    return api != nullptr && handle != nullptr && api->getAutocommit(handle) != 0;
}

bool WriteSavepoint::begin(QString* error) {
    const bool outermost = outsideAnyTransaction(_connection);
    // The name is joined to the SQL unquoted, so it must be a plain identifier.
    if (!execOn(
            _connection,
            outermost ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("SAVEPOINT ") + _name,
            {}, error)) {
        return false;
    }
    _state = outermost ? State::Transaction : State::Savepoint;
    return true;
}

bool WriteSavepoint::release(QString* error) {
    if (_state == State::Ended) {
        return false;
    }
    if (!execOn(_connection,
                _state == State::Transaction ? QStringLiteral("COMMIT")
                                             : QStringLiteral("RELEASE ") + _name,
                {}, error)) {
        // A COMMIT that fails can leave the transaction open.
        rollBack();
        return false;
    }
    _state = State::Ended;
    return true;
}

void WriteSavepoint::rollBack() {
    const State state = std::exchange(_state, State::Ended);
    // A failed write may have ended the whole transaction already, savepoints and all (SQLite
    // rolls back on some, an interrupted one among them).
    if (state == State::Ended || outsideAnyTransaction(_connection)) {
        return;
    }
    QString reason;
    // ROLLBACK TO undoes the writes but leaves the savepoint open; RELEASE then removes it.
    const bool ended =
        state == State::Transaction
            ? execOn(_connection, QStringLiteral("ROLLBACK"), {}, &reason)
            : execOn(_connection, QStringLiteral("ROLLBACK TO ") + _name, {}, &reason) &&
                  execOn(_connection, QStringLiteral("RELEASE ") + _name, {}, &reason);
    if (!ended) {
        qWarning("DB: ending %s failed: %s", qPrintable(_name), qPrintable(reason));
    }
}
