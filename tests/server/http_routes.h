#pragma once

#include "server/http_state.h"
#include "server/store_fixtures.h"

#include <QByteArray>
#include <QHash>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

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
    // Serves every path that begins with `path` ("media/", "tiles/").
    bool prefix = false;
};

const std::vector<HttpRoute>& httpRoutes();

// What the endpoints share: a JSON answer, a refusal ("check" false with the message), and the
// store whose "phone" and "code" the request carries (nullptr when none matches).
QHttpServerResponse json(const QJsonObject& object);
QHttpServerResponse refused(const QString& message);
StoreFixture* signedStore(const LoggedRequest& request, HttpState& state);

}  // namespace testserver
