#pragma once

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

// One HTTP request the double received.
struct LoggedRequest {
    QString path;  // "apis/init"
    QByteArray contentType;
    QList<QPair<QString, QString>> fields;  // the decoded form fields, in order

    bool has(const QString& name) const;
    QString field(const QString& name) const;
};

// The decoded fields of a URL-encoded form body ("+" read as a blank).
QList<QPair<QString, QString>> decodeForm(const QByteArray& body);

// What the HTTP endpoints know and did: the stores, the codes sent, the request log and the
// faults tests ask for. One per TestServer (a child of it).
class HttpState : public QObject {
    Q_OBJECT
public:
    static HttpState& of(TestServer& server);

    // A store that can sign in (its link is accepted too).
    void addStore(const StoreFixture& store);
    StoreFixture* storeByPhone(const QString& phone);

    // Every code sent is this one (random four digits when empty).
    void setFixedCode(const QString& code) { _fixedCode = code; }
    // The last code "sent" to the number, or empty.
    QString lastCode(const QString& phone) const { return _codes.value(phone); }

    // ---- Request log ----
    const QList<LoggedRequest>& requests() const { return _requests; }
    QList<LoggedRequest> requestsTo(const QString& path) const;
    // The page requests of "apis/init" for one kind, in order.
    QList<LoggedRequest> pageRequests(const QString& syncType) const;
    void clearRequests() { _requests.clear(); }

    // ---- Faults ----
    // The next `times` answers of the path are this body as it stands (not JSON, a "check"
    // that is not a bool, ...). Overrides of a path are used first to last.
    void answerNext(const QString& path, const QByteArray& body, int times = 1);
    // The next `times` requests of this page of a kind are refused ("check" false).
    void refusePage(const QString& syncType, int page, int times);
    // This page of a kind answers with these rows instead of the store's.
    void replacePage(const QString& syncType, int page, const QJsonArray& rows);
    // The summary is refused with this message (none: no "message" key).
    void refuseSummary(const std::optional<QString>& message);

    // ---- Used by the endpoints ----
    QString makeCode(const QString& phone);
    void log(const QString& path, const QHttpServerRequest& request);
    std::optional<QByteArray> takeOverride(const QString& path);
    bool takePageRefusal(const QString& syncType, int page);
    std::optional<QJsonArray> pageReplacement(const QString& syncType, int page) const;
    const std::optional<std::optional<QString>>& summaryRefusal() const { return _summaryRefusal; }
    TestServer& server() const { return *_server; }

    // Sign-ups waiting for their code: phone -> store name.
    QHash<QString, QString> pendingSignups;
    qint64 nextUserId = 1000;

signals:
    // A one-time code was "sent" by SMS.
    void codeSent(const QString& phone, const QString& code);

private:
    explicit HttpState(TestServer& server);

    TestServer* _server;
    QList<StoreFixture> _stores;
    QHash<QString, QString> _codes;
    QString _fixedCode;
    QList<LoggedRequest> _requests;
    QHash<QString, QList<QByteArray>> _overrides;
    QHash<QString, int> _pageRefusals;
    QHash<QString, QJsonArray> _pageReplacements;
    std::optional<std::optional<QString>> _summaryRefusal;
};

}  // namespace testserver
