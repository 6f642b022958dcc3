#pragma once

#include "db/account_store.h"

class DB;
class QWidget;

// The sign-out of a window that shows the store (the settings page's confirmation, an ended
// session, an account the server no longer knows): a text covering the window is painted before
// the clearing holds the UI thread (about a second on a store of a million sales), so the window
// answers at once; the text goes with the clearing's end, and the caller leads to the start.
// Refused at once, with nothing shown, when `unsent` refuses the sales made offline and unsent
// (false; db.lastError() says why). False also when the clearing failed.
bool signOutWithProgress(DB& db, QWidget* context, AccountStore::UnsentSales unsent);
