#pragma once

#include "providers/connecting_state.h"
#include "support/two_devices.h"

#include <QHash>

#include <functional>
#include <memory>

// Two devices of one store made afresh for each test slot, with this device's link shown
// online; end() leaves the process as the next slot expects it.
class OnlineTwoDevices {
public:
    // Starts the devices on the store `seed` fills, gives the double `stock` (product id => count)
    // and shows the link online; false (see error()) when the devices did not start.
    bool start(const std::function<bool()>& seed, const QHash<qint64, double>& stock);
    // The devices gone, the link shown connecting, no user signed in, the database closed.
    void end();
    QString error() const;

    TwoDevices& devices() { return *_devices; }
    ConnectingState& connection() { return _connection; }

private:
    std::unique_ptr<TwoDevices> _devices;
    ConnectingState _connection;
};
