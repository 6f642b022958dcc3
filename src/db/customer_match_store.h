#pragma once

#include "db/read_result.h"

#include <QList>
#include <QSqlDatabase>
#include <QVariantMap>

// The order sheets' customer look-up: customers whose name, phone or id contains a pattern,
// read on the connection given (a worker's own).
class CustomerMatchStore {
public:
    // How the id is compared: as stored, or as its decimal text (digits typed in the checkout).
    enum class IdAs { Stored, Text };

    explicit CustomerMatchStore(QSqlDatabase connection);

    // `pattern` is a LIKE pattern in small letters (LIKE ignores ASCII case).
    ReadResult<QList<QVariantMap>> matching(const QString& pattern, IdAs idAs, int limit);

private:
    QSqlDatabase _connection;
};
