/*
 * Brackets one test slot: start() builds the pair and end() drops it, so devices() may be called
 * only between the two.
 */
#include "support/online_two_devices.h"

#include "constants.h"
#include "db/db.h"

bool OnlineTwoDevices::start(const std::function<bool()>& seed,
                             const QHash<qint64, double>& stock) {
    _devices = std::make_unique<TwoDevices>();
    if (!_devices->start(seed)) {
        // The pair is kept after a failure, so error() can still read its reason.
        return false;
    }
    _devices->server().setStoreStock(TwoDevices::kStore, stock);
    _connection.setTextMain(ConnectingState::onlineText());
    return true;
}

void OnlineTwoDevices::end() {
    _devices.reset();
    _connection.setTextMain(ConnectingState::connectingText());
    constants::clearUser();
    DB::instance().close();
}

QString OnlineTwoDevices::error() const {
    return _devices ? _devices->error() : QString();
}
