#include "server/http_routes.h"
#include "server/http_state.h"
#include "server/store_account_memory.h"
#include "server/store_fixtures.h"
#include "server/test_server.h"
#include "support/bare_link_device.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QUrlQuery>
#include <QtTest>

#include <memory>

// The routes of the double that change nothing a device signing in reads: the link's own messages,
// the card reader's (kept for the books, sent to no desktop), and every route that only reads.
// Each is sent as a device sends it, and the sign-in afterwards reads what it read before: the
// code check, the download's summary and every page of every kind, the home check, the supplier
// orders a new link gets, and no broadcast numbered for a backlog. ("sendSMS" and "printInPc" are
// the server's own broadcasts: no device sends them.) Every other route writes what a sign-in
// reads, row by row in the whole-day test.

namespace {

const QString kFixedCode = QStringLiteral("1234");
const QString kFreshDevice = QStringLiteral("WIN_Fresh_tester");

// How a route is reached: a message on the link, a form post, a GET.
enum class Way { Link, Form, Get };

}  // namespace

Q_DECLARE_METATYPE(Way)

class TestServerRoutesChangingNothingTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestServer> _server;
    std::unique_ptr<BareLinkDevice> _device;
    QNetworkAccessManager _http;
    StoreFixture _store = StoreFixture::small(QDate::currentDate());

    // A form post on the one connection the test keeps (a sign-in's reads are many).
    QJsonObject post(const QString& path, const QList<QPair<QString, QString>>& fields) {
        QUrlQuery form;
        for (const auto& [name, value] : fields) form.addQueryItem(name, value);
        QNetworkRequest request(QUrl(_server->baseAddress() + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        std::unique_ptr<QNetworkReply> reply(
            _http.post(request, form.toString(QUrl::FullyEncoded).toUtf8()));
        if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 5000))
            return {};
        return QJsonDocument::fromJson(reply->readAll()).object();
    }
    QByteArray get(const QString& path) {
        std::unique_ptr<QNetworkReply> reply(
            _http.get(QNetworkRequest(QUrl(_server->baseAddress() + path))));
        if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 5000))
            return {};
        return reply->readAll();
    }
    QList<QPair<QString, QString>> signedFields(const QVariantMap& extra = {}) {
        QList<QPair<QString, QString>> fields{{"code", _store.userCode}, {"phone", _store.phone}};
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            fields.append({it.key(), it.value().toString()});
        return fields;
    }

    // Everything a device that signs in now reads, one entry per answer.
    QJsonObject whatASignInReads() {
        QJsonObject read;
        post("apis/login-d", {{"phone", _store.phone}});
        read.insert("code check", post("apis/checkOtp-d", {{"phone", _store.phone},
                                                           {"pin", kFixedCode},
                                                           {"deviceId", kFreshDevice},
                                                           {"deviceName", "Fresh"}}));
        const QJsonObject summary =
            post("apis/init", signedFields({{"sync_type", "summary"}, {"deviceId", kFreshDevice}}));
        read.insert("summary", summary);
        const QJsonObject counts = summary.value("counts").toObject();
        for (auto kind = counts.constBegin(); kind != counts.constEnd(); ++kind) {
            QJsonArray rows;
            for (int page = 1; page < 100; ++page) {
                const QJsonObject answer =
                    post("apis/init", signedFields({{"sync_type", kind.key()}, {"page", page}}));
                for (const QJsonValue& row : answer.value("data").toArray()) rows.append(row);
                if (!answer.value("has_next").toBool())
                    break;
            }
            read.insert("download " + kind.key(), rows);
        }
        read.insert("home", post("apis/home", signedFields({{"deviceId", kFreshDevice}})));
        QJsonArray orders;
        for (const QVariantMap& order :
             testserver::supplierOrdersNow(_server->storeMemory(_store.userId)))
            orders.append(QJsonObject::fromVariantMap(order));
        read.insert("supplier orders announced", orders);
        read.insert("supplier orders held",
                    testserver::HttpState::of(*_server).storeByPhone(_store.phone)->supplierOrders);
        read.insert("backlog", qint64(_server->storedBroadcasts(_store.userId).size()));
        return read;
    }

    // What a sign-in read before any of the routes ran.
    QJsonObject _before;

private slots:
    // One double for every row: a route that changed anything would show in every row after it,
    // first in its own.
    void initTestCase() {
        // Each kind on one page.
        _store.summary.insert("batch_size", 1000);
        _server = std::make_unique<TestServer>();
        _server->setBacklogOnConnect(false);
        QVERIFY(_server->start());
        testserver::HttpState::of(*_server).addStore(_store);
        testserver::HttpState::of(*_server).setFixedCode(kFixedCode);
        _http.setProxy(QNetworkProxy::NoProxy);
        _device = std::make_unique<BareLinkDevice>();
        _device->socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws/main/%2/%2/1/%3/")
                                      .arg(_server->port())
                                      .arg(_store.userId)
                                      .arg(_store.userCode)));
        QTRY_COMPARE(_device->socket.state(), QAbstractSocket::ConnectedState);
        // A day's change first, so a route that went back to the store's start would show.
        QVERIFY(_device->sendAndWait({{"type", "addProvider"}, {"name", "پخش تهران"}}));
        _before = whatASignInReads();
        QVERIFY(!_before.value("summary").toObject().isEmpty());
        QVERIFY(_before.value("download providers").toArray().size() > 1);
    }
    void cleanupTestCase() {
        _device.reset();
        _server.reset();
    }

    void aRouteThatChangesNothingLeavesWhatASignInReads_data() {
        QTest::addColumn<Way>("way");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QVariantMap>("fields");

        // The link's own messages and the card reader's.
        QTest::newRow("ping") << Way::Link << "ping" << QVariantMap{};
        QTest::newRow("sync_request")
            << Way::Link << "sync_request" << QVariantMap{{"last_temp_id", 0}};
        QTest::newRow("sendToPos") << Way::Link << "sendToPos"
                                   << QVariantMap{{"price", "15000"}, {"deviceId", kFreshDevice}};
        QTest::newRow("printInPos")
            << Way::Link << "printInPos" << QVariantMap{{"factorId", 5001}, {"turn", 4}};
        // Form posts that read, or that only hand out a code.
        QTest::newRow("login-d") << Way::Form << "apis/login-d" << QVariantMap{};
        QTest::newRow("checkOtp-d, another device")
            << Way::Form << "apis/checkOtp-d"
            << QVariantMap{{"pin", kFixedCode}, {"deviceId", "WIN_Other_tester"}};
        QTest::newRow("init, summary")
            << Way::Form << "apis/init" << QVariantMap{{"sync_type", "summary"}};
        QTest::newRow("init, a page of sales")
            << Way::Form << "apis/init" << QVariantMap{{"sync_type", "invoices"}, {"page", 1}};
        QTest::newRow("home") << Way::Form << "apis/home" << QVariantMap{};
        QTest::newRow("get-city-d")
            << Way::Form << "apis/get-city-d" << QVariantMap{{"province", "تهران"}};
        QTest::newRow("store-categories")
            << Way::Form << "apis/store-categories" << QVariantMap{{"all", "1"}};
        QTest::newRow("store-categories-d")
            << Way::Form << "apis/store-categories-d" << QVariantMap{{"productId", 101}};
        QTest::newRow("get-main-product")
            << Way::Form << "apis/get-main-product" << QVariantMap{{"text", "شیر"}};
        QTest::newRow("get-store-table") << Way::Form << "apis/get-store-table" << QVariantMap{};
        QTest::newRow("help/messages-d") << Way::Form << "apis/help/messages-d" << QVariantMap{};
        QTest::newRow("sms-reports-d") << Way::Form << "apis/sms-reports-d" << QVariantMap{};
        QTest::newRow("invoice-detail")
            << Way::Form << "apis/invoice-detail" << QVariantMap{{"invoiceId", 801}};
        QTest::newRow("change-access-otp")
            << Way::Form << "apis/change-access-otp" << QVariantMap{};
        QTest::newRow("delete-sessions-d")
            << Way::Form << "apis/delete-sessions-d" << QVariantMap{};
        // Reads.
        QTest::newRow("get-provinces-d") << Way::Get
                                         << QStringLiteral("apis/get-provinces-d?code=%1&phone=%2")
                                                .arg(_store.userCode, _store.phone)
                                         << QVariantMap{};
        QTest::newRow("double/books") << Way::Get << "double/books/7" << QVariantMap{};
        QTest::newRow("media") << Way::Get << "media/logos/none.jpg" << QVariantMap{};
        QTest::newRow("tiles") << Way::Get << "tiles/1/1/1.png" << QVariantMap{};
    }
    void aRouteThatChangesNothingLeavesWhatASignInReads() {
        QFETCH(Way, way);
        QFETCH(QString, target);
        QFETCH(QVariantMap, fields);
        switch (way) {
            case Way::Link: {
                QVariantMap message = fields;
                message.insert("type", target);
                const qsizetype received = _server->receivedOfType(target).size();
                _device->send(message);
                QTRY_COMPARE(_server->receivedOfType(target).size(), received + 1);
                // An answer, when there is one, has come.
                QTest::qWait(100);
                break;
            }
            case Way::Form:
                QVERIFY(!post(target, signedFields(fields)).isEmpty());
                break;
            case Way::Get:
                get(target);
                break;
        }
        const QJsonObject after = whatASignInReads();
        for (auto it = _before.constBegin(); it != _before.constEnd(); ++it) {
            QVERIFY2(after.value(it.key()) == it.value(),
                     qPrintable(it.key() + ": " +
                                QString::fromUtf8(
                                    QJsonDocument(QJsonObject{{"after", after.value(it.key())}})
                                        .toJson(QJsonDocument::Compact))
                                    .left(400)));
        }
        QCOMPARE(after.keys(), _before.keys());
    }
};

QTEST_MAIN(TestServerRoutesChangingNothingTest)
#include "test_server_routes_changing_nothing_test.moc"
