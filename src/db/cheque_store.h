#pragma once

#include <QtGlobal>

class DB;
struct SqlResult;

// The cheques' own writes outside the broadcasts (the reminders page marks a cheque passed).
class ChequeStore {
public:
    explicit ChequeStore(DB& db);

    // Sets the cheque's "isPassed" to `state` (StoreCheck::kPaid or kOpen).
    SqlResult setPassed(qint64 id, qint64 state);

private:
    DB& _db;
};
