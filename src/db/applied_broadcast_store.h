#pragma once

#include "db/read_result.h"

#include <QtGlobal>

class DB;

// The numbers of the broadcasts this device has applied (TemporaryData), read by the link to
// resume where it stopped; each read carries its success flag.
class AppliedBroadcastStore {
public:
    explicit AppliedBroadcastStore(DB& db);

    // The highest and the lowest number kept (0 when none is).
    ReadResult<qint64> lastAppliedId();
    ReadResult<qint64> firstAppliedId();
    ReadResult<bool> wasApplied(qint64 id);

private:
    DB& _db;
};
