/*
 * Fills a set of replaceable functions with the program's real sources and keeps one instance for
 * the process. The account, the bus and the link state are looked up at each call, so nothing is
 * frozen at start-up.
 */
#include "screens/components/management_ports.h"

#include "constants.h"
#include "platform/clock.h"
#include "providers/connecting_state.h"
#include "screens/auth/auth_ports.h"

#include <QWidget>

ManagementPorts ManagementPorts::defaults() {
    ManagementPorts ports;
    ports.online = [](QWidget* context) {
        const auto& lookup = rootHolderLookup();
        ConnectingState* state = lookup.connectingState
                                     ? lookup.connectingState(context ? context->window() : nullptr)
                                     : nullptr;
        // Without a lookup function or a state for the window, the answer is offline.
        return state && state->online();
    };
    ports.bus = []() -> SafeBackgroundService& { return constants::newService(); };
    ports.deviceCode = [] { return constants::user().deviceCode.value_or(QString()); };
    ports.today = [] { return Clock::system().now().date(); };
    return ports;
}

ManagementPorts& managementPorts() {
    static ManagementPorts ports = ManagementPorts::defaults();
    return ports;
}
