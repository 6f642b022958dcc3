#include "server/http_routes.h"

#include "server/test_server.h"

namespace testserver {

const std::vector<HttpRoute>& httpRoutes() {
    static const std::vector<HttpRoute> routes = {};
    return routes;
}

}  // namespace testserver
