#pragma once
#include "db/queue_number_store.h"

class DB;

// The last queue number given out in the running cycle, 0 when none yet (or on error): the next
// sale gets this number + 1, as QueueNumberStore::getNextTurn hands it out.
int turnOfCurrentCycle(DB& db);
