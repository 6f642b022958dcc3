#pragma once

#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QString>

#include <functional>
#include <vector>

class TestServer;

// The HTTP endpoints of the server double: the ONE table of "apis/..." paths it serves.
namespace testserver {

struct HttpRoute {
    QString path;  // relative to the base address, e.g. "apis/login"
    QHttpServerRequest::Methods methods = QHttpServerRequest::Method::Post;
    std::function<QHttpServerResponse(const QHttpServerRequest& request, TestServer& server)>
        handler;
};

const std::vector<HttpRoute>& httpRoutes();

}  // namespace testserver
