#pragma once

#include "platform/location_service.h"

#include <QStringList>

// A location service for tests: answers as configured, the position or the error arriving on
// the event loop like the real one's.
class RecordingLocationService : public LocationService {
public:
    bool enabled = true;
    LocationPermission permission = LocationPermission::WhileInUse;
    LocationPermission permissionAfterRequest = LocationPermission::WhileInUse;
    GeoPosition position;
    QString error;  // when not empty, getCurrentPosition fails with it
    QStringList operations;

    bool isLocationServiceEnabled() override;
    LocationPermission checkPermission() override;
    LocationPermission requestPermission() override;
    void getCurrentPosition(PositionHandler onPosition, ErrorHandler onError) override;
};
