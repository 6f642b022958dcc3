#pragma once

class QNetworkAccessManager;

namespace pendingreplies {

// Aborts every request still under way on the manager without calling anyone back (its owner's
// callers and those of others sending on it alike): what the owner does as it goes, so no answer
// reaches an object half destroyed.
void dropAll(QNetworkAccessManager* network);

}  // namespace pendingreplies
