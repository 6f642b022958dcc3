#pragma once

#include "db/account_store.h"

class DB;

namespace accountsignout {

// The one sign-out of this device, whatever starts it (the person, an ended session, a refused
// link or request, another account signing in): what is under way in the store ends in it, the
// database is cleared (unsent sales as `unsent` says; kept ones wait aside for their own store),
// the link follows the stored account, and StoreReset tells everything holding the store in
// memory to let go of it. With UnsentSales::Refuse and sales unsent nothing happens and false is
// returned (db.lastError() says why). Otherwise false only says the clearing failed: the rest
// runs all the same, and the start gate deals with what is left.
// `device` says what of this device's own settings is kept for the account's next download.
bool signOut(DB& db, AccountStore::UnsentSales unsent,
             AccountStore::DeviceKept device = AccountStore::DeviceKept::Rights);

}  // namespace accountsignout
