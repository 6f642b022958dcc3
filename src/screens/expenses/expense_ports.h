#pragma once

#include <QDate>
#include <QString>

#include <functional>

class QWidget;
class SafeBackgroundService;

// What the expense book and the add-expense sheet reach outside themselves; tests replace it.
struct ExpensePorts {
    std::function<bool(QWidget* context)> online;
    std::function<SafeBackgroundService&()> bus;
    std::function<QString()> deviceCode;
    std::function<QDate()> today;

    // The shared bus, the window's link state, the signed-in account, the clock.
    static ExpensePorts defaults();
};

// The process-wide ports (defaults() until a test sets them).
ExpensePorts& expensePorts();
