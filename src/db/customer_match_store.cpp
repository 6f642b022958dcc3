/*
 * Finds customers by testing one LIKE pattern against name, phone and id, on the connection it was
 * built with.
 */
#include "db/customer_match_store.h"

#include "db/db_record_helpers.h"

CustomerMatchStore::CustomerMatchStore(QSqlDatabase connection)
    : _connection(std::move(connection)) {}

ReadResult<QList<QVariantMap>> CustomerMatchStore::matching(const QString& pattern, IdAs idAs,
                                                            int limit) {
    const QString idColumn =
        idAs == IdAs::Text ? QStringLiteral("CAST(id AS TEXT)") : QStringLiteral("id");
    // The pattern is bound three times, once per LIKE; the id expression goes into the text
    // because an expression cannot be bound.
    return dbrecords::selectResult(
        _connection,
        QStringLiteral("SELECT id, seqId, name, phone, address, selected FROM StoreUsers WHERE "
                       "name LIKE ? OR phone LIKE ? OR %1 LIKE ? LIMIT %2")
            .arg(idColumn)
            .arg(limit),
        {pattern, pattern, pattern});
}
