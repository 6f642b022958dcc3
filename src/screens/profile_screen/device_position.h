#pragma once

#include "util/web_mercator.h"

#include <functional>

class QWidget;

// The device's position for the map pages: asks whether the location service is on (when it is
// off, shows "دسترسی به موقعیت مکانی شما غیر فعال است" for 4 seconds, calls `serviceOff` and
// goes on), asks for the permission once more when it was denied, then for the position.
// Exactly one of `found` and `failed` runs later, and only while `context` lives.
void askDevicePosition(QWidget* context, std::function<void()> serviceOff,
                       std::function<void(const GeoPoint&)> found, std::function<void()> failed);
