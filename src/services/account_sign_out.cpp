#include "services/account_sign_out.h"

#include "bus/store_reset.h"
#include "db/db.h"
#include "link/server_link.h"
#include "services/dashboard_reads.h"

#include <QDebug>

namespace accountsignout {

bool signOut(DB& db, AccountStore::UnsentSales unsent, AccountStore::DeviceKept device) {
    // A refusal leaves everything as it was: nothing is told to leave the store first.
    if (unsent == AccountStore::UnsentSales::Refuse && !AccountStore(db).mayClear(unsent)) {
        return false;
    }
    StoreReset::instance().announceLeaving();
    // The dashboards' book being made reads the store: a reader left would keep the signed-out
    // store's rows in the log the clearing empties.
    dashboardreads::dropBackgroundWork();
    const bool cleared = AccountStore(db).clearDatabase(unsent, device);
    if (!cleared) {
        if (unsent == AccountStore::UnsentSales::Refuse) {
            return false;
        }
        qWarning() << "Signing out: the local database could not be cleared:" << db.lastError();
    }
    linkFollowStoredAccount();
    StoreReset::instance().announce();
    return cleared;
}

}  // namespace accountsignout
