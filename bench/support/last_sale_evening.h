#pragma once

#include <QString>

class FakeClock;

// The large store as seen on the evening (18:00) of its last day of sales, so "today" and the
// periods ending today hold its sales.
class LastSaleEvening {
public:
    // The clock fixed at that evening.
    static FakeClock& clock();
    // Opens the private copy `name` of the large store (StoreGenerator::openPrivateCopy) with the
    // database's clock set to clock(). Done once a program: later calls give the first answer.
    static bool openStore(const QString& name);
};
