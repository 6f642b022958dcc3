#include "db/cheque_store.h"

#include "db/db.h"
#include "db/purchase_store.h"
#include "models/store_check.h"

ChequeStore::ChequeStore(DB& db) : _db(db) {}

SqlResult ChequeStore::setPassed(qint64 id, qint64 state) {
    SqlResult result;
    const bool ok = _db.transaction([&] {
        // The cheque's state as stored now, read inside this write: marked paid only while it
        // is open (not paid meanwhile on another device), opened again only while paid.
        const PurchaseStore::SupplierDebtTake take = PurchaseStore(_db).checkSupplierPayment(id);
        if (!take.read) {
            return false;
        }
        const bool allowed = state == StoreCheck::kPaid
                                 ? take.fits()
                                 : take.found && take.isPassed == StoreCheck::kPaid;
        if (!allowed) {
            result.ok = true;  // nothing to change: no row is affected
            return true;
        }
        result =
            _db.run(QStringLiteral("UPDATE StoreCheck SET isPassed = ? WHERE id = ?"), {state, id});
        return result.ok;
    });
    if (!ok && result.ok) {
        result.ok = false;
        result.error = _db.lastError();
    }
    return result;
}
