/*
 * Passes events on to a bus held by reference, so that bus must outlive the adapter using it.
 */
#include "link/desktop_service_adapter.h"

#include "constants.h"
#include "bus/safe_background_service.h"

DesktopServiceAdapter::DesktopServiceAdapter() : _bus(constants::newService()) {}

DesktopServiceAdapter::DesktopServiceAdapter(SafeBackgroundService& bus) : _bus(bus) {}

void DesktopServiceAdapter::invoke(const QString& name, const QVariantMap& data) {
    _bus.emitLocal(name, data);
}
