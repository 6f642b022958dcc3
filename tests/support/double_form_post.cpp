#include "support/double_form_post.h"

#include "server/test_server.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTest>
#include <QUrlQuery>

#include <memory>

namespace doublehttp {

QJsonObject postForm(const TestServer& server, const QString& path,
                     const QList<QPair<QString, QString>>& fields) {
    QUrlQuery form;
    for (const auto& [name, value] : fields) form.addQueryItem(name, value);
    QNetworkAccessManager http;
    http.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request(QUrl(server.baseAddress() + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    std::unique_ptr<QNetworkReply> reply(
        http.post(request, form.toString(QUrl::FullyEncoded).toUtf8()));
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 5000))
        return {};
    return QJsonDocument::fromJson(reply->readAll()).object();
}

}  // namespace doublehttp
