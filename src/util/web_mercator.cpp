/*
 * Converts between degrees, world pixels and tile indices. project() and unproject() are inverses
 * within one world, both scaled by worldSize(); tileOf() normalizes a point first and then divides
 * its pixel position by the tile size.
 */
#include "util/web_mercator.h"

#include <QPoint>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace webmercator {

double worldSize(double zoom) {
    return kTileSize * std::exp2(zoom);
}

GeoPoint normalized(const GeoPoint& point) {
    GeoPoint result;
    result.latitude = std::clamp(point.latitude, -kMaxLatitude, kMaxLatitude);
    double longitude = std::fmod(point.longitude + 180.0, 360.0);
    // fmod keeps the sign of its input: -190 gives -10, then 350, and ends as 170.
    if (longitude < 0) {
        longitude += 360.0;
    }
    result.longitude = longitude - 180.0;
    return result;
}

// Longitude is not wrapped here, so 190 lands beyond the world's right edge; tileOf() calls
// normalized() first for that reason.
QPointF project(const GeoPoint& point, double zoom) {
    const double size = worldSize(zoom);
    const double latitude = std::clamp(point.latitude, -kMaxLatitude, kMaxLatitude);
    const double sinLat = std::sin(latitude * std::numbers::pi / 180.0);
    const double x = (point.longitude + 180.0) / 360.0 * size;
    const double y =
        (0.5 - std::log((1.0 + sinLat) / (1.0 - sinLat)) / (4.0 * std::numbers::pi)) * size;
    return {x, y};
}

GeoPoint unproject(const QPointF& pixel, double zoom) {
    const double size = worldSize(zoom);
    double x = std::fmod(pixel.x(), size);
    if (x < 0) {
        x += size;
    }
    const double y = std::clamp(pixel.y(), 0.0, size);
    GeoPoint point;
    point.longitude = x / size * 360.0 - 180.0;
    const double n = std::numbers::pi * (1.0 - 2.0 * y / size);
    point.latitude = std::atan(std::sinh(n)) * 180.0 / std::numbers::pi;
    return point;
}

QPoint tileOf(const GeoPoint& point, int zoom) {
    const QPointF pixel = project(normalized(point), zoom);
    const int last = (1 << zoom) - 1;
    // The southern limit projects to about the full world size, which would give index 2 at zoom
    // 1, where the last tile is 1.
    return {std::clamp(int(std::floor(pixel.x() / kTileSize)), 0, last),
            std::clamp(int(std::floor(pixel.y() / kTileSize)), 0, last)};
}

}  // namespace webmercator
