#pragma once

#include "bus/safe_background_service.h"

#include <QString>

#include <memory>

// Counts the deliveries of one bus event to a listener subscribed after the screens under test.
// One emit reaches its listeners in the order they subscribed, so once this count has grown,
// every listener subscribed earlier has had that emit too: a test waits for the count, then
// checks what the screens did not do, without waiting for time.
class BusEventCount {
public:
    BusEventCount(SafeBackgroundService& bus, const QString& name);

    int count() const { return *_count; }

private:
    std::shared_ptr<int> _count = std::make_shared<int>(0);
    BusSubscription _subscription;
};
