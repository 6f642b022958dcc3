#pragma once

#include <QSqlDatabase>
#include <QString>

// Writes that read first, as one unit, on a connection that is not the only writer of its file
// (the store's: the checkpointer, the sold lines' fold and a worker's build commit at any moment).
// Outside any transaction it begins one with the write lock (BEGIN IMMEDIATE), so another's commit
// is waited for in the busy wait. A savepoint there would begin a deferred transaction, whose
// first write after a read fails at once with "database is locked" when another connection
// committed since that read: its snapshot is stale, and SQLite cannot wait that out. Inside a
// caller's transaction it is a savepoint nested in it.
class WriteSavepoint {
public:
    WriteSavepoint(QSqlDatabase connection, const QString& name);
    // Undoes its writes when it was neither released nor rolled back.
    ~WriteSavepoint();
    WriteSavepoint(const WriteSavepoint&) = delete;
    WriteSavepoint& operator=(const WriteSavepoint&) = delete;

    // False with *error set when it could not begin.
    bool begin(QString* error);
    // Ends it keeping its writes (a commit, when it began the transaction). False with *error set
    // when that failed; its writes are then undone.
    bool release(QString* error);
    // Ends it undoing its writes.
    void rollBack();

    // Whether the connection is inside no transaction at all, its own or one begun by hand.
    static bool outsideAnyTransaction(const QSqlDatabase& connection);

private:
    enum class State { Ended, Transaction, Savepoint };

    QSqlDatabase _connection;
    QString _name;
    State _state = State::Ended;
};
