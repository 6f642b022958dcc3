#include "screens/entry_point/entry_point.h"

// Temporary wiring until the database, the holders and the pop-ups land.
DesktopShellPorts defaultDesktopShellPorts() {
    DesktopShellPorts ports;
    ports.readAddMainOrder = [] { return FlagAnswer::NoRow; };
    return ports;
}

EntryPointPorts defaultEntryPointPorts() {
    EntryPointPorts ports;
    ports.readAccessFlag = [](AccessFlag) { return FlagAnswer::NoRow; };
    ports.shell = defaultDesktopShellPorts();
    return ports;
}
