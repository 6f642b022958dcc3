#pragma once

#include "server/store_fixtures.h"

#include <QByteArray>
#include <QHash>
#include <QHttpServerRequest>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

class TestServer;

// What the server double's HTTP endpoints keep: the requests they received, as decoded, and the
// state behind them (http_routes.h is the table of the endpoints).
namespace testserver {

// A file part of a multipart request.
struct LoggedFile {
    QString name;      // the part's name ("logo")
    QString fileName;  // the file name it carries
    QByteArray contentType;
    QByteArray data;
};

// One HTTP request the double received.
struct LoggedRequest {
    QString path;  // "apis/init"
    QByteArray contentType;
    QList<QPair<QString, QString>> fields;  // the decoded form fields, in order
    QByteArray method;                      // "POST", "GET"
    QList<LoggedFile> files;                // the file parts of a multipart body, in order
    // True when the fields came in a multipart body.
    bool multipart = false;
    // The body exactly as sent (JSON bodies are compared member by member, in order).
    QByteArray body;

    bool has(const QString& name) const;
    QString field(const QString& name) const;
};

// The decoded fields of a URL-encoded form body ("+" read as a blank).
QList<QPair<QString, QString>> decodeForm(const QByteArray& body);
// The text fields and file parts of a "multipart/form-data" body; false when it is none.
bool decodeMultipart(const QByteArray& contentType, const QByteArray& body,
                     QList<QPair<QString, QString>>* fields, QList<LoggedFile>* files);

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
    // A download's pages are read from the store as its summary saw it: the summary of a
    // sign-in (it names the device) keeps the store's books, and the pages that follow it in
    // the download's order read them; any other page (a re-download of the products, say)
    // reads the store as it is now.
    void keepDownloadBooks(qint64 storeId, const QVariantMap& books);
    const QVariantMap& booksForPage(qint64 storeId, const QString& syncType, int page);
    TestServer& server() const { return *_server; }

    // ---- Store profile and delivery addresses ----
    // Map tiles are served from this folder as <z>/<x>/<y>.png (none when empty).
    void setTilesFolder(const QString& folder) { _tilesFolder = folder; }
    QString tilesFolder() const { return _tilesFolder; }
    // Files served under "media/": path ("media/logos/1001-1.jpg") -> bytes.
    QHash<QString, QByteArray> media;
    // When set, every "media/" request is answered with this status (a failing image host).
    int mediaFailureStatus = 0;
    // Each store's delivery addresses (by phone), as the double answered them.
    QHash<QString, QList<QJsonObject>> addresses;
    qint64 nextAddressId = 501;

    // Each store's registered restaurant tables (by phone), in the order they were added;
    // a store starts with "1" to "8".
    QHash<QString, QStringList> tables;
    QStringList& tablesOf(const QString& phone);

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
    struct DownloadBooks {
        QVariantMap books;
        int kind = -1;  // the download order's index of the last page read
        int page = 0;
    };
    QHash<qint64, DownloadBooks> _downloads;
    QString _tilesFolder;
};

}  // namespace testserver
