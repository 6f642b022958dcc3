#pragma once

#include "server/http_routes.h"

// The server double's store profile endpoints: provinces and their counties, the logo, the
// delivery addresses, and the pictures ("media/") and map tiles ("tiles/") it serves. Their paths
// are in the table (http_routes.cpp).
namespace testserver {

QHttpServerResponse provinces(const LoggedRequest& request, HttpState& state);
QHttpServerResponse cities(const LoggedRequest& request, HttpState& state);
QHttpServerResponse editLogo(const LoggedRequest& request, HttpState& state);
QHttpServerResponse addAddress(const LoggedRequest& request, HttpState& state);
QHttpServerResponse editAddress(const LoggedRequest& request, HttpState& state);
QHttpServerResponse deleteAddress(const LoggedRequest& request, HttpState& state);
// GET "media/...": a stored logo or picture.
HttpRoute mediaRoute();
// GET "tiles/<z>/<x>/<y>.png" from the tiles folder.
HttpRoute tilesRoute();

}  // namespace testserver
