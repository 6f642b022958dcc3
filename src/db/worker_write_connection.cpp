/*
 * Gives one build a private SQLite connection and brings a failed open and a failed build to the
 * same warning, close and false result.
 */
#include "db/worker_write_connection.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QUuid>

namespace workerwrite {

bool run(const QString& filePath, const char* what,
         const std::function<bool(QSqlDatabase&, QString*)>& build) {
    // A fresh name each run, since addDatabase replaces a connection already registered under the
    // same name.
    const QString name =
        QStringLiteral("solvanta-build-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool built = false;
    {
        QSqlDatabase connection = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        connection.setDatabaseName(filePath);
        // A broadcast may be writing on the main connection: wait for it rather than fail.
        connection.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        QString error;
        if (!connection.open()) {
            error = connection.lastError().text();
        } else {
            built = build(connection, &error);
        }
        if (!built) {
            qWarning("DB: %s could not be made: %s", what, qPrintable(error));
        }
        connection.close();
    }
    // Runs after the block has destroyed its QSqlDatabase; Qt warns of a connection still in use
    // if a copy remains.
    QSqlDatabase::removeDatabase(name);
    return built;
}

}  // namespace workerwrite
