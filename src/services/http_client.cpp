#include "services/http_client.h"

#include "constants.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

HttpClient::HttpClient(QObject* parent)
    : QObject(parent), _network(new QNetworkAccessManager(this)) {}

HttpClient::~HttpClient() = default;

HttpClient& HttpClient::instance() {
    static HttpClient* client = new HttpClient();
    return *client;
}

void HttpClient::setBaseAddress(std::function<QString()> baseAddress) {
    _baseAddress = std::move(baseAddress);
}

QString HttpClient::baseAddress() const {
    return _baseAddress ? _baseAddress() : constants::siteAPI();
}

QByteArray HttpClient::encodeForm(const FormFields& fields) {
    QByteArray body;
    for (const auto& [name, value] : fields) {
        if (!body.isEmpty()) {
            body += '&';
        }
        body += QUrl::toPercentEncoding(name);
        body += '=';
        body += QUrl::toPercentEncoding(value);
    }
    return body;
}

void HttpClient::postForm(const QString& path, const FormFields& fields, QObject* context,
                          Completion done) {
    QNetworkRequest request(QUrl(baseAddress() + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setTransferTimeout(_timeoutMs);
    ++_requestCount;
    QNetworkReply* reply = _network->post(request, encodeForm(fields));
    QPointer<QObject> guard(context);
    const bool hasContext = context != nullptr;
    connect(reply, &QNetworkReply::finished, this,
            [reply, guard, hasContext, path, done = std::move(done)] {
                reply->deleteLater();
                if (hasContext && guard.isNull()) {
                    return;
                }
                HttpAnswer answer;
                answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                const QByteArray body = reply->readAll();
                if (reply->error() != QNetworkReply::NoError && body.isEmpty()) {
                    // Only the path and Qt's error: the address may carry no secret, but the
                    // fields do, and they are never repeated here.
                    answer.error = QStringLiteral("%1: %2").arg(path, reply->errorString());
                } else {
                    answer.answered = true;
                    QJsonParseError parseError;
                    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
                    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
                        answer.error =
                            QStringLiteral("%1: the answer is not a JSON object (HTTP %2)")
                                .arg(path)
                                .arg(answer.status);
                    } else {
                        answer.ok = true;
                        answer.json = document.object();
                    }
                }
                if (done) {
                    done(answer);
                }
            });
}
