#pragma once

#include <QDate>
#include <QString>

#include <functional>

class QWidget;
class SafeBackgroundService;

// What the management screens (expense book, add-expense sheet, calendar, dashboards) reach
// outside themselves; tests replace it.
struct ManagementPorts {
    std::function<bool(QWidget* context)> online;
    std::function<SafeBackgroundService&()> bus;
    std::function<QString()> deviceCode;
    std::function<QDate()> today;

    // The shared bus, the window's link state, the signed-in account, the clock.
    static ManagementPorts defaults();
};

// The process-wide ports (defaults() until a test sets them).
ManagementPorts& managementPorts();
