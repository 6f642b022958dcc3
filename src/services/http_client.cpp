/*
 * Sends requests to the server and turns each reply into an HttpAnswer for the caller's callback.
 * The public senders build a body, start the request on the shared QNetworkAccessManager and raise
 * _requestCount, then hand the reply to _answer. Once the reply finishes, _answer reads it, parses
 * the JSON, lets the session handler step in, and calls the callback unless its context is gone.
 * _settledCount rises after that, so the callback itself still counts as work under way.
 */
#include "services/http_client.h"

#include "constants.h"
#include "services/pending_replies.h"
#include "util/application_end.h"

#include <QDebug>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringDecoder>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <QUrl>

#include <utility>

namespace {

// One handler for the whole process, built on first use, so it can be set before any client
// exists.
HttpClient::SessionEndedHandler& sessionEndedHandler() {
    static HttpClient::SessionEndedHandler handler;
    return handler;
}

}  // namespace

// Both tests compare with a JSON true, so {"logout":true} ends the session, while
// {"check":true,"logout":true} and {"logout":1} do not. A missing check counts as not true.
bool HttpClient::endsSession(const QJsonObject& answer) {
    return answer.value(QStringLiteral("check")) != QJsonValue(true) &&
           answer.value(QStringLiteral("logout")) == QJsonValue(true);
}

// Hands back the handler it replaces, so a caller can put that one back later; an empty handler
// switches the step off.
HttpClient::SessionEndedHandler HttpClient::setSessionEndedHandler(SessionEndedHandler handler) {
    return std::exchange(sessionEndedHandler(), std::move(handler));
}

HttpClient::HttpClient(QObject* parent)
    : QObject(parent), _network(new QNetworkAccessManager(this)) {}

HttpClient::~HttpClient() {
    // Requests still under way end here, unanswered: their callers are going with the program.
    pendingreplies::dropAll(_network);
}

HttpClient& HttpClient::instance() {
    // QPointer turns null when the client is deleted, so a later call builds a new one rather than
    // returning a dead object.
    static QPointer<HttpClient> client;
    if (!client) {
        client = new HttpClient();
        applicationend::deleteAtEnd(client);
    }
    return *client;
}

void HttpClient::setBaseAddress(std::function<QString()> baseAddress) {
    _baseAddress = std::move(baseAddress);
}

// Asked anew for each request, so a changed address applies from the next one on.
QString HttpClient::baseAddress() const {
    return _baseAddress ? _baseAddress() : constants::siteAPI();
}

QByteArray HttpClient::encodeForm(const FormFields& fields) {
    QByteArray body;
    for (const auto& [name, value] : fields) {
        if (!body.isEmpty()) {
            body += '&';
        }
        // Escaping both sides keeps & and = inside a value from splitting the form: the field "a
        // b" with the value "1&2" becomes a%20b=1%262.
        body += QUrl::toPercentEncoding(name);
        body += '=';
        body += QUrl::toPercentEncoding(value);
    }
    return body;
}

QNetworkReply* HttpClient::_post(const QString& path, const QByteArray& contentType,
                                 const QByteArray& body) {
    // Address and path are joined as they stand, so the slash between them has to come from one of
    // the two.
    QNetworkRequest request(QUrl(baseAddress() + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    // Qt's transfer timeout runs out when no bytes move for that long; it does not limit the whole
    // request, which is why postFormWithin adds its own timer.
    request.setTransferTimeout(_timeoutMs);
    ++_requestCount;
    return _network->post(request, body);
}

void HttpClient::postForm(const QString& path, const FormFields& fields, QObject* context,
                          Completion done) {
    _answer(_post(path, QByteArrayLiteral("application/x-www-form-urlencoded"), encodeForm(fields)),
            path, context, std::move(done));
}

void HttpClient::postFormWithin(const QString& path, const FormFields& fields, int timeoutMs,
                                QObject* context, Completion done) {
    QNetworkReply* reply =
        _post(path, QByteArrayLiteral("application/x-www-form-urlencoded"), encodeForm(fields));
    // The reply is the timer's context, so a reply deleted earlier cancels the shot. abort() makes
    // the reply emit finished, so the caller still hears of the failure through _answer.
    QTimer::singleShot(timeoutMs, reply, [reply] {
        if (reply->isRunning()) {
            reply->abort();
        }
    });
    _answer(reply, path, context, std::move(done), true);
}

QByteArray HttpClient::encodeJson(const FormFields& members) {
    // A JSON string as Qt writes it: the text of a one-element array without its brackets.
    auto jsonString = [](const QString& text) {
        const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
        return array.mid(1, array.size() - 2);
    };
    // QJsonObject sorts its keys; the server reads these members in the order written.
    QByteArray body = "{";
    for (const auto& [name, value] : members) {
        if (body.size() > 1) {
            body += ',';
        }
        // Values go out as JSON strings whatever they hold: a member qty of 5 is written
        // "qty":"5".
        body += jsonString(name) + ':' + jsonString(value);
    }
    body += '}';
    return body;
}

void HttpClient::postJson(const QString& path, const FormFields& members, QObject* context,
                          Completion done) {
    // The last argument has _answer convert the body to UTF-8 by the charset the reply names,
    // since QJsonDocument parses UTF-8.
    _answer(_post(path, QByteArrayLiteral("application/json; charset=UTF-8"), encodeJson(members)),
            path, context, std::move(done), true);
}

void HttpClient::getJson(const QString& path, int timeoutMs, QObject* context, Completion done) {
    QNetworkRequest request(QUrl(baseAddress() + path));
    request.setTransferTimeout(timeoutMs);
    ++_requestCount;
    _answer(_network->get(request), path, context, std::move(done), true);
}

// The first charset parameter decides; with none, or one Qt cannot decode, the body comes back
// unchanged. With charset="iso-8859-1" the quotes are stripped and the byte E9 becomes C3 A9.
QByteArray HttpClient::answerAsUtf8(const QByteArray& contentType, const QByteArray& body) {
    for (const QByteArray& parameter : contentType.split(';')) {
        const QByteArray trimmed = parameter.trimmed();
        if (!trimmed.toLower().startsWith("charset=")) {
            continue;
        }
        QByteArray charset = trimmed.mid(8).trimmed();
        // The size test keeps a lone quote mark from passing as both the opening and the closing
        // one.
        if (charset.startsWith('"') && charset.endsWith('"') && charset.size() >= 2) {
            charset = charset.mid(1, charset.size() - 2);
        }
        QStringDecoder decoder(charset.constData());
        if (!decoder.isValid()) {
            return body;
        }
        return QString(decoder.decode(body)).toUtf8();
    }
    return body;
}

void HttpClient::sendMultipart(const QByteArray& method, const QString& path,
                               const FormFields& fields, const QList<FilePart>& files,
                               QObject* context, Completion done) {
    auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    auto disposition = [](const QString& name, const QString& fileName = QString()) {
        // Quotes and line breaks in a name would end the header early.
        auto clean = [](QString text) {
            text.remove(QLatin1Char('"')).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
            return text;
        };
        QString value = QStringLiteral("form-data; name=\"%1\"").arg(clean(name));
        // Null and empty differ here: a plain field passes no file name and gets no filename part,
        // while an empty name that is not null is written as filename="".
        if (!fileName.isNull()) {
            value += QStringLiteral("; filename=\"%1\"").arg(clean(fileName));
        }
        return value.toUtf8();
    };
    for (const auto& [name, value] : fields) {
        QHttpPart part;
        part.setRawHeader("Content-Disposition", disposition(name));
        part.setBody(value.toUtf8());
        multipart->append(part);
    }
    for (const FilePart& file : files) {
        QHttpPart part;
        part.setRawHeader("Content-Disposition", disposition(file.name, file.fileName));
        part.setHeader(QNetworkRequest::ContentTypeHeader, file.contentType);
        part.setBody(file.data);
        multipart->append(part);
    }
    QNetworkRequest request(QUrl(baseAddress() + path));
    request.setTransferTimeout(_timeoutMs);
    ++_requestCount;
    // No content type is set above because Qt adds the multipart one itself, with the boundary
    // that separates the parts.
    QNetworkReply* reply = _network->sendCustomRequest(request, method, multipart);
    // The parts have to outlive the upload; as a child of the reply they are freed together with
    // it.
    multipart->setParent(reply);
    _answer(reply, path, context, std::move(done));
}

void HttpClient::_answer(QNetworkReply* reply, const QString& path, QObject* context,
                         Completion done, bool decodeCharset) {
    QPointer<QObject> guard(context);
    // Tells a context that has died from one never given: the first drops the answer, since the
    // callback may use the dead object, and the second still gets it.
    const bool hasContext = context != nullptr;
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, guard, hasContext, path, decodeCharset, done = std::move(done)] {
                // Counted once the callback has returned, whichever way it ends.
                const auto settled = qScopeGuard([this] { ++_settledCount; });
                // Not deleted directly, as this runs inside the reply's own signal.
                reply->deleteLater();
                if (hasContext && guard.isNull()) {
                    return;
                }
                HttpAnswer answer;
                answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                QByteArray body = reply->readAll();
                if (decodeCharset) {
                    body = answerAsUtf8(
                        reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(), body);
                }
                // An HTTP error with a body is still parsed, so a 422 carrying a JSON object ends
                // with ok true and status 422; ok speaks of the form of the answer, not of
                // success. An empty body without an error is reported below as not a JSON object.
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
                if (answer.ok && endsSession(answer.json)) {
                    qWarning() << "The server ended this device's session:" << path;
                    // The handler gets the caller's context, null when none was given. If it
                    // returns true it has dealt with the answer and done is not called; otherwise
                    // done runs as usual.
                    if (sessionEndedHandler() && sessionEndedHandler()(guard.data())) {
                        return;
                    }
                }
                if (done) {
                    done(answer);
                }
            });
}
