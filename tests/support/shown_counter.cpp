/*
 * Both constructors end in _show(), which sizes the window, gives the counter the same size and
 * only then shows the window. Call waitUntilReady() before sending input.
 */
#include "support/shown_counter.h"

#include "db/db.h"
#include "screens/invoice/counter/searched_barcode.h"

#include <QtTest>

ShownCounter::ShownCounter(int height, Clock* clock, const QString& barcode) {
    CounterServices services;
    // `bus` is declared before `window`, so it is destroyed after it and this pointer stays valid
    // while the window goes.
    services.bus = &bus;
    services.refreshPendingCount = [] {};
    services.clock = clock;
    _show(height, services, barcode);
}

ShownCounter::ShownCounter(int height, const CounterServices& services, const QString& barcode) {
    _show(height, services, barcode);
}

void ShownCounter::_show(int height, const CounterServices& services, const QString& barcode) {
    window.resize(1400, height);
    counter = new SearchedBarcode(DB::instance(), barcode, services, &window);
    counter->resize(window.size());
    window.show();
}

bool ShownCounter::waitUntilReady() {
    if (!QTest::qWaitForWindowExposed(&window)) {
        return false;
    }
    QTest::qWait(0);  // the first frame
    return true;
}
