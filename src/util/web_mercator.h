#pragma once

#include <QPointF>

// A point on the earth in degrees.
struct GeoPoint {
    double latitude = 0;
    double longitude = 0;
};

// Spherical Mercator as map tiles use it: at zoom z the world is a square of 256 * 2^z pixels,
// x growing east from longitude -180 and y growing south from latitude +85.0511.
namespace webmercator {

inline constexpr int kTileSize = 256;
inline constexpr double kMaxLatitude = 85.0511287798066;
inline constexpr double kMinZoom = 0;
inline constexpr double kMaxZoom = 20;

// The world's size in pixels at a zoom (fractional zooms scale smoothly).
double worldSize(double zoom);

// The world-pixel position of a point at a zoom; latitudes beyond the projection's range are
// clamped to it.
QPointF project(const GeoPoint& point, double zoom);
// The point at a world-pixel position at a zoom; x wraps around the world, y is clamped.
GeoPoint unproject(const QPointF& pixel, double zoom);

// The tile that holds a point at a whole zoom.
QPoint tileOf(const GeoPoint& point, int zoom);

// Clamps latitude to the projection and wraps longitude into [-180, 180).
GeoPoint normalized(const GeoPoint& point);

}  // namespace webmercator
