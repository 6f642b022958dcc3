#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

// One form field of a request, in the order it is sent.
using FormFields = QList<QPair<QString, QString>>;

// A file sent as one part of a multipart form.
struct FilePart {
    QString name;      // the part's name ("logo")
    QString fileName;  // the file name it carries ("upload_image.jpg")
    QByteArray contentType;
    QByteArray data;
};

// The outcome of one form post. `ok` means the server answered with a JSON object; the HTTP
// status is not looked at (the server answers refusals inside the JSON). `error` says what
// went wrong for the debug log: it never holds a field value or the answer's text.
struct HttpAnswer {
    bool ok = false;
    QJsonObject json;
    int status = 0;
    bool answered = false;  // the server answered, whatever it said
    QString error;
};

// Form posts to the central server: "Content-Type: application/x-www-form-urlencoded" bodies
// sent to the server base address plus a path, JSON answers. Callbacks run on the event loop of
// the thread that made the client, and only while their context object is alive.
class HttpClient : public QObject {
    Q_OBJECT
public:
    using Completion = std::function<void(const HttpAnswer& answer)>;

    explicit HttpClient(QObject* parent = nullptr);
    ~HttpClient() override;

    // The client the screens share: made on first use, deleted as the application ends
    // (util/application_end.h).
    static HttpClient& instance();

    // The base address every path is appended to; constants::siteAPI() by default.
    void setBaseAddress(std::function<QString()> baseAddress);
    QString baseAddress() const;
    // A request without an answer after this long fails (default 30 s).
    void setTimeoutMs(int milliseconds) { _timeoutMs = milliseconds; }

    // Posts the fields to base address + path. `done` runs exactly once unless `context` is
    // destroyed first (a closed screen is not called back).
    void postForm(const QString& path, const FormFields& fields, QObject* context, Completion done);

    // postForm for a request that must answer within `timeoutMs` (or the client's own limit when
    // that is shorter); the answer is decoded in the character set its content type names, UTF-8
    // when it names none. Same call-back guarantee.
    void postFormWithin(const QString& path, const FormFields& fields, int timeoutMs,
                        QObject* context, Completion done);
    // Sends the fields (and the files after them) as a "multipart/form-data" body with the
    // method given ("POST", or "GET" where the server reads a GET's body). Same answer rules
    // and call-back guarantee as postForm.
    void sendMultipart(const QByteArray& method, const QString& path, const FormFields& fields,
                       const QList<FilePart>& files, QObject* context, Completion done);

    // Posts a JSON object whose text members are written in the order given, with
    // "Content-Type: application/json; charset=UTF-8". The answer is decoded in the character
    // set its content type names (UTF-8 when it names none). Same call-back guarantee.
    void postJson(const QString& path, const FormFields& members, QObject* context,
                  Completion done);
    // Reads base address + path with a GET that gives up after `timeoutMs`; the answer is
    // decoded as postJson's is. Same call-back guarantee.
    void getJson(const QString& path, int timeoutMs, QObject* context, Completion done);
    // The JSON text postJson sends.
    static QByteArray encodeJson(const FormFields& members);
    // The answer's bytes as UTF-8, decoded from the charset its content type names; unknown or
    // missing charsets are taken as UTF-8.
    static QByteArray answerAsUtf8(const QByteArray& contentType, const QByteArray& body);

    // The URL-encoded body of the fields ("a=1&b=%D8%A7"); "+" and "&" in values are escaped.
    static QByteArray encodeForm(const FormFields& fields);

    // An answer whose "check" is not true and whose "logout" is true: the server no longer
    // accepts this account on this device (another device ended its sessions, or the account is
    // gone). The client hands such an answer to the one session-ended handler, with the caller's
    // context, whatever the request was; the caller is called back only when the handler did not
    // take it (no account was signed in).
    static bool endsSession(const QJsonObject& answer);
    using SessionEndedHandler = std::function<bool(QObject* context)>;
    // Installed by the sign-out routine of the window layer; returns the one it replaces.
    static SessionEndedHandler setSessionEndedHandler(SessionEndedHandler handler);

    // Requests sent since the start (tests read it).
    int requestCount() const { return _requestCount; }
    // Requests settled since the start: their answer or failure handed on, or dropped with their
    // closed context. When it equals requestCount(), every callback has run (tests wait for it).
    int settledCount() const { return _settledCount; }

private:
    QNetworkReply* _post(const QString& path, const QByteArray& contentType,
                         const QByteArray& body);
    void _answer(QNetworkReply* reply, const QString& path, QObject* context, Completion done,
                 bool decodeCharset = false);

    QNetworkAccessManager* _network = nullptr;
    std::function<QString()> _baseAddress;
    int _timeoutMs = 30000;
    int _requestCount = 0;
    int _settledCount = 0;
};
