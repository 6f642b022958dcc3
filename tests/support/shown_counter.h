#pragma once

#include "bus/safe_background_service.h"

#include <QString>
#include <QWidget>

class Clock;
class SearchedBarcode;
struct CounterServices;

// A counter screen shown in a window of its own, as the program hosts it: laid out over the whole
// window, with a bus of its own and nothing to refresh for the pending sales.
class ShownCounter {
public:
    // The window is 1400 wide and `height` tall. `clock` (the system's when null) dates the
    // invoices; `barcode` is the one the counter opens with, as after a scan on the home screen.
    explicit ShownCounter(int height, Clock* clock = nullptr, const QString& barcode = QString());
    // The same window over the services given, for a test that sells through the real link:
    // without a bus among them the counter works on the program's own, and `bus` stays idle.
    ShownCounter(int height, const CounterServices& services, const QString& barcode = QString());

    // Waits until the window is on screen with its first frame painted: then it is ready to scan.
    // False when the window never showed.
    [[nodiscard]] bool waitUntilReady();

    SafeBackgroundService bus;
    QWidget window;
    SearchedBarcode* counter = nullptr;

private:
    void _show(int height, const CounterServices& services, const QString& barcode);
};
