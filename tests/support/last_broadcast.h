#pragma once

#include <QtGlobal>

class TwoDevices;

// The double's newest running number of the store of `devices`.
qint64 lastBroadcastNumber(TwoDevices& devices);

// True once both devices have applied the double's newest broadcast of the store.
bool lastBroadcastAppliedOnBoth(TwoDevices& devices);
