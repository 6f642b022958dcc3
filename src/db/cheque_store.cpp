#include "db/cheque_store.h"

#include "db/db.h"

ChequeStore::ChequeStore(DB& db) : _db(db) {}

SqlResult ChequeStore::setPassed(qint64 id, qint64 state) {
    return _db.run(QStringLiteral("UPDATE StoreCheck SET isPassed = ? WHERE id = ?"), {state, id});
}
