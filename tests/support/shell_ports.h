#pragma once

#include "components/desktop_shell.h"

#include <QDate>
#include <QObject>

#include <functional>
#include <optional>

// The connection holder the shell's link chip follows, as a test sets it.
class ShellConnection : public QObject {
    Q_OBJECT
public:
    bool online = true;
signals:
    void changed();
};

// The shell's ports a test gives: the store's `account` (none for a device not signed in), the
// holder `connection` the chip follows, whose online state `online` tells, and `today`.
DesktopShellPorts shellPorts(QObject* connection, std::function<bool()> online,
                             std::optional<ShellAccount> account, QDate today);
