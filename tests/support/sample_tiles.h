#pragma once

#include "util/web_mercator.h"

#include <QImage>
#include <QString>

// Drawn street-map tiles for the tests and the offline double: a grid of streets with main
// roads, parks and a river, continuous across tiles (drawn in world pixels), so a map looks like
// a map without a network.
namespace sampletiles {

// One tile (256 x 256).
QImage draw(int z, int x, int y);

// Writes <folder>/<z>/<x>/<y>.png for the tiles within `radius` tiles of `centre`, for every
// zoom from `fromZoom` to `toZoom`. Returns the number written.
int write(const QString& folder, const GeoPoint& centre, int fromZoom, int toZoom, int radius);

}  // namespace sampletiles
