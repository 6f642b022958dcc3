/*
 * Polls every 5 ms and puts the service's own runs an hour away.
 */
#include "support/fast_sync.h"

SyncTimings fastSync() {
    SyncTimings timings;
    timings.pollMs = 5;
    timings.confirmTimeoutMs = 5000;
    timings.periodicMs = 3'600'000;
    timings.onlineDelayMs = 3'600'000;
    return timings;
}
