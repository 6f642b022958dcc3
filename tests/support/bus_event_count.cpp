/*
 * Counts deliveries with a lambda that holds its own share of the counter, so it never reaches
 * back into this object.
 */
#include "support/bus_event_count.h"

BusEventCount::BusEventCount(SafeBackgroundService& bus, const QString& name)
    : _subscription(bus.on(name, [count = _count](const QVariantMap&) { ++*count; })) {}
