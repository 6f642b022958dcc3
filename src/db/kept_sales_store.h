#pragma once

#include "db/read_result.h"

#include <QList>
#include <QString>

class DB;

// Sales made offline in a store this device was signed out of before the server registered
// them. They belong to that store for ever: while another account is signed in they wait here,
// out of the store's tables, so nothing sends, shows or counts them; the next sign-in of their
// own account puts them back among its unsent sales, and the uploader sends them then. The table
// is the device's, like the kept rights, and outlives every clearing.
class KeptSalesStore {
public:
    explicit KeptSalesStore(DB& db);

    // What waits of one store.
    struct WaitingStore {
        qint64 accountId = 0;  // 0: the account was unknown when the sales were kept
        QString storeName;
        QString storePhone;
        int count = 0;
    };

    // Moves every unsent sale of the signed-in account (the account row now stored) out of the
    // store's tables; run inside the clearing's transaction.
    [[nodiscard]] bool keepUnsent();
    // Puts the account's kept sales back as unsent sales of its store, each taking its stock
    // again as a sale stored offline does, and forgets them here. A sale the store already holds
    // under the same pay id (registered by the server meanwhile, or put back before) is dropped;
    // an entry that does not read stays here (unreadOf counts it).
    [[nodiscard]] bool restoreFor(qint64 accountId);
    // The account's entries still kept after its restore: those that did not read.
    ReadResult<int> unreadOf(qint64 accountId);
    // The stores other than `accountId` with sales waiting here, in the order they were kept.
    ReadResult<QList<WaitingStore>> waitingOtherThan(qint64 accountId);

private:
    [[nodiscard]] bool createTable();

    DB& _db;
};
