/*
 * Fills the shell's ports with lambdas that keep copies of the arguments; `online` is called
 * afresh each time, so its answer may change during a test.
 */
#include "support/shell_ports.h"

DesktopShellPorts shellPorts(QObject* connection, std::function<bool()> online,
                             std::optional<ShellAccount> account, QDate today) {
    DesktopShellPorts ports;
    ports.account = [account] { return account; };
    ports.connectionState = [connection](QWidget*) { return connection; };
    ports.isOnline = [online](QWidget*) { return online(); };
    ports.today = [today] { return today; };
    return ports;
}
