#pragma once

#include <QDate>
#include <QString>

#include <functional>

#include "models/access_flag.h"

class QWidget;
class SafeBackgroundService;

// What the management screens (expense book, add-expense sheet, calendar, dashboards) reach
// outside themselves; tests replace it.
struct ManagementPorts {
    std::function<bool(QWidget* context)> online;
    std::function<SafeBackgroundService&()> bus;
    std::function<QString()> deviceCode;
    std::function<QDate()> today;
    std::function<FlagAnswer(AccessFlag)> readAccessFlag;

    // The shared bus, the window's link state, the signed-in account, the clock.
    static ManagementPorts defaults();
};

// Whether the device's access flag lets the user in; a refusal shows the section's message for
// 5 s (a failed read shows nothing and refuses).
bool managementAllowed(QWidget* context, AccessFlag flag);

// The process-wide ports (defaults() until a test sets them).
ManagementPorts& managementPorts();
