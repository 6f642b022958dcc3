/*
 * Takes the server's newest broadcast number and waits for both devices to reach it.
 */
#include "support/last_broadcast.h"

#include "support/two_devices.h"

qint64 lastBroadcastNumber(TwoDevices& devices) {
    // last() needs a non-empty list, so the store must already have a broadcast.
    return devices.server().storedBroadcasts(TwoDevices::kStore).last().id;
}

bool lastBroadcastAppliedOnBoth(TwoDevices& devices) {
    // Read once, so both waits have the same target even if another broadcast follows.
    const qint64 number = lastBroadcastNumber(devices);
    return devices.waitAppliedHere(number) && devices.waitAppliedOnOther(number);
}
