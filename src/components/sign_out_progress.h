#pragma once

class DB;
class QWidget;

// The person's sign-out (the settings page's confirmation): refused at once, with nothing shown,
// while sales made offline are unsent (false; db.lastError() says why). Otherwise a text covering
// the window is painted before the clearing holds the UI thread (about a second on a store of a
// million sales), so the confirmation is answered on screen at once; the text goes with the
// clearing's end, and the caller leads to the start. False also when the clearing failed.
bool signOutWithProgress(DB& db, QWidget* context);
