#pragma once

#include "services/sync_service.h"

// The upload's timings for the two-device tests: it polls often and waits the program's time for
// each answer, but never starts a run of its own (no periodic run, no run on coming online), so
// only the test's syncAllPending sends.
SyncTimings fastSync();
