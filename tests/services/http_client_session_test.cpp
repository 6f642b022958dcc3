/*
 * Sends requests from a real HTTP client to a local server double and watches which of two places
 * each answer reaches: the caller's callback or the handler for ended sessions. The double is told
 * what to answer, or is given accounts whose codes it can end. The handler is set for the whole
 * HttpClient class and not for one object, so init() installs a recording one and cleanup() puts
 * the former back.
 */
#include "server/http_routes.h"
#include "server/test_server.h"
#include "services/http_client.h"

#include <QtTest>

#include <memory>

// The HTTP client takes every answer that ends this device's session itself, whatever the
// request and whichever way it was sent: the caller is never called back, the one handler is,
// once, with the caller's context. Any other answer reaches the caller as before.
class HttpClientSessionTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestServer> _server;
    // Asks _server for its address through the function given in init(), so it has to be destroyed
    // before the server.
    std::unique_ptr<HttpClient> _http;
    // The contexts the handler was called with, in order. They are only compared and counted, as
    // the objects may be gone by then.
    QList<QObject*> _ended;
    HttpClient::SessionEndedHandler _previous;

private slots:
    void init() {
        _server = std::make_unique<TestServer>();
        QVERIFY(_server->start(0));
        _http = std::make_unique<HttpClient>();
        _http->setBaseAddress([this] { return _server->baseAddress(); });
        _ended.clear();
        _previous = HttpClient::setSessionEndedHandler([this](QObject* context) {
            _ended.append(context);
            // True means the handler has taken the answer, and the caller then hears nothing;
            // answerReachesTheCallerWhenNobodyIsSignedIn covers false.
            return true;
        });
    }
    void cleanup() {
        HttpClient::setSessionEndedHandler(_previous);
        _http.reset();
        _server.reset();
    }

    // "how" picks the sending method and "ended" says who should get the answer: the handler when
    // true, the caller when false.
    void everyCallHandsAnEndedSessionToTheSignOut_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("ended");
        const QByteArray logout = R"({"check": false, "logout": true})";
        // Paths whose screens each handled this answer on their own before.
        for (const char* path :
             {"apis/get-store-table", "apis/delete-sessions-d", "apis/invoices/approve",
              "apis/store-categories", "apis/get-main-product", "apis/add-store-table-d"}) {
            QTest::newRow(path) << path << "form" << logout << true;
        }
        // And any other request, however it is sent.
        QTest::newRow("json post") << "apis/home"
                                   << "json" << logout << true;
        QTest::newRow("multipart") << "apis/store-categories"
                                   << "multipart" << logout << true;
        QTest::newRow("within a time") << "apis/home"
                                       << "within" << logout << true;
        // A missing "check" counts like a false one, but a true "check" wins over "logout".
        // "logout" itself must be the JSON value true; the text "true" does not end the session.
        QTest::newRow("logout without check")
            << "apis/home"
            << "form" << QByteArray(R"({"logout": true})") << true;
        QTest::newRow("check and logout both true")
            << "apis/home"
            << "form" << QByteArray(R"({"check": true, "logout": true})") << false;
        QTest::newRow("logout false")
            << "apis/home"
            << "form" << QByteArray(R"({"check": false, "logout": false})") << false;
        QTest::newRow("logout as a text")
            << "apis/home"
            << "form" << QByteArray(R"({"check": false, "logout": "true"})") << false;
    }
    void everyCallHandsAnEndedSessionToTheSignOut() {
        QFETCH(QString, path);
        QFETCH(QString, how);
        QFETCH(QByteArray, answer);
        QFETCH(bool, ended);
        // Queued before the request goes out, so that the double has the answer ready for this
        // path.
        testserver::HttpState::of(*_server).answerNext(path, answer);
        QObject context;
        int answered = 0;
        auto done = [&answered](const HttpAnswer&) { ++answered; };
        const FormFields fields{{QStringLiteral("code"), QStringLiteral("c")}};
        if (how == "form") {
            _http->postForm(path, fields, &context, done);
        } else if (how == "json") {
            _http->postJson(path, fields, &context, done);
        } else if (how == "multipart") {
            _http->sendMultipart("POST", path, fields, {}, &context, done);
        } else {
            _http->postFormWithin(path, fields, 5000, &context, done);
        }
        // Waits for whichever side is called first. Waiting for the callback alone would run into
        // the timeout on each row that ends the session.
        QTRY_COMPARE(answered + _ended.size(), 1);
        // Once the client counts the request as settled, a second call to either side would show
        // in the exact checks below.
        QTRY_COMPARE(_http->settledCount(), _http->requestCount());
        QCOMPARE(answered, ended ? 0 : 1);
        QCOMPARE(_ended, ended ? QList<QObject*>{&context} : QList<QObject*>{});
    }

    // With no account signed in (the handler does not take the answer) the caller reads it.
    void answerReachesTheCallerWhenNobodyIsSignedIn() {
        // Replaces the handler from init(). cleanup() restores the one from before init(), so this
        // one does not outlive the test.
        HttpClient::setSessionEndedHandler([](QObject*) { return false; });
        testserver::HttpState::of(*_server).answerNext(QStringLiteral("apis/home"),
                                                       R"({"check": false, "logout": true})");
        std::optional<HttpAnswer> read;
        _http->postForm(QStringLiteral("apis/home"), {}, nullptr,
                        [&read](const HttpAnswer& answer) { read = answer; });
        QTRY_VERIFY(read.has_value());
        // The answer still counts as a successful one, and its body arrives unchanged with the
        // logout flag in it.
        QVERIFY(read->ok);
        QCOMPARE(read->json.value(QStringLiteral("logout")), QJsonValue(true));
    }

    // A request with a code whose sessions another device ended is answered "logout" by the
    // double, on any path.
    void endedCodeIsSignedOutEverywhere() {
        _server->addAccount(7, QStringLiteral("old"));
        // Ending the sessions gives account 7 a new code; the old one then belongs to no account,
        // which the double reports as 0.
        const QString fresh = _server->endSessions(7);
        QVERIFY(fresh != QStringLiteral("old"));
        QCOMPARE(_server->accountOfCode(fresh), 7);
        QCOMPARE(_server->accountOfCode(QStringLiteral("old")), 0);
        int answered = 0;
        for (const char* path : {"apis/home", "apis/get-store-table"}) {
            _http->postForm(path, {{QStringLiteral("code"), QStringLiteral("old")}}, nullptr,
                            [&answered](const HttpAnswer&) { ++answered; });
        }
        // Two requests with the old code make two calls of the handler: it runs once for each
        // request, not once for each code.
        QTRY_COMPARE(_ended.size(), 2);
        QCOMPARE(answered, 0);
        _http->postForm(QStringLiteral("apis/home"), {{QStringLiteral("code"), fresh}}, nullptr,
                        [&answered](const HttpAnswer&) { ++answered; });
        QTRY_COMPARE(answered, 1);
        // The request with the new code went to its caller and added nothing to the handler's
        // list.
        QCOMPARE(_ended.size(), 2);
    }
};

QTEST_MAIN(HttpClientSessionTest)
#include "http_client_session_test.moc"
