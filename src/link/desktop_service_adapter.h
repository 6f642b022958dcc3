#pragma once

#include "bus/event_outlet.h"

class SafeBackgroundService;

// The event outlet the link hands to the broadcast handler: every event goes to the bus's local
// listeners only (emitLocal), never to the bus handler, so a broadcast never echoes to the server.
class DesktopServiceAdapter : public EventOutlet {
public:
    DesktopServiceAdapter();  // the shared bus constants::newService()
    explicit DesktopServiceAdapter(SafeBackgroundService& bus);

    void invoke(const QString& name, const QVariantMap& data = {}) override;

private:
    SafeBackgroundService& _bus;
};
