/*
 * Sends form posts to the test server and returns the JSON object it answers. Both functions build
 * a body, post it through a network manager of their own and run the event loop until the reply
 * finishes or 5 s pass. Neither looks at the HTTP status, so an error answer with a JSON body
 * comes back like any other.
 */
#include "support/double_form_post.h"

#include "server/test_server.h"

#include <QHttpMultiPart>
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
    // Declared after the manager, so the reply is destroyed first, while the manager it belongs to
    // still exists.
    std::unique_ptr<QNetworkReply> reply(
        http.post(request, form.toString(QUrl::FullyEncoded).toUtf8()));
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 5000))
        return {};
    // A body that is not a JSON object also gives an empty object, the same result as a timeout.
    return QJsonDocument::fromJson(reply->readAll()).object();
}

QJsonObject postFile(const TestServer& server, const QString& path,
                     const QList<QPair<QString, QString>>& fields, const QString& part,
                     const QByteArray& bytes) {
    QHttpMultiPart form(QHttpMultiPart::FormDataType);
    for (const auto& [name, value] : fields) {
        QHttpPart field;
        field.setHeader(QNetworkRequest::ContentDispositionHeader,
                        QStringLiteral("form-data; name=\"%1\"").arg(name));
        field.setBody(value.toUtf8());
        form.append(field);
    }
    QHttpPart file;
    file.setHeader(
        QNetworkRequest::ContentDispositionHeader,
        QStringLiteral("form-data; name=\"%1\"; filename=\"upload_image.jpg\"").arg(part));
    file.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("image/jpeg"));
    file.setBody(bytes);
    form.append(file);
    QNetworkAccessManager http;
    http.setProxy(QNetworkProxy::NoProxy);
    // The request reads from `form` while it is being sent, so the form is declared earlier and
    // outlives the reply.
    std::unique_ptr<QNetworkReply> reply(
        http.post(QNetworkRequest(QUrl(server.baseAddress() + path)), &form));
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 5000))
        return {};
    return QJsonDocument::fromJson(reply->readAll()).object();
}

}  // namespace doublehttp
