#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

enum class LocationPermission { Denied, DeniedForever, WhileInUse, Always, UnableToDetermine };

struct GeoPosition {
    double latitude = 0;
    double longitude = 0;
    double accuracy = 0;  // metres
    QDateTime timestamp;
};

// The device's position. Answers of getCurrentPosition arrive later on the event loop,
// exactly one of the two handlers once.
class LocationService {
public:
    using PositionHandler = std::function<void(const GeoPosition&)>;
    using ErrorHandler = std::function<void(const QString& message)>;

    virtual ~LocationService() = default;

    virtual bool isLocationServiceEnabled() = 0;
    virtual LocationPermission checkPermission() = 0;
    virtual LocationPermission requestPermission() = 0;
    virtual void getCurrentPosition(PositionHandler onPosition, ErrorHandler onError) = 0;
};

// This build has no positioning engine: the service is off, the permission is never given,
// and a position request ends in its error handler.
class UnavailableLocationService : public LocationService {
public:
    static const QString notAvailableMessage;

    bool isLocationServiceEnabled() override { return false; }
    LocationPermission checkPermission() override { return LocationPermission::Denied; }
    LocationPermission requestPermission() override { return LocationPermission::Denied; }
    void getCurrentPosition(PositionHandler onPosition, ErrorHandler onError) override;
};
