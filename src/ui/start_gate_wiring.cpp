#include "ui/start_gate.h"

// Temporary wiring until the database and the pop-ups land.
StartGatePorts defaultStartGatePorts() {
    StartGatePorts ports;
    ports.readAccounts = [] { return std::optional<int>(0); };
    return ports;
}
