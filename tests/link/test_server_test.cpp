/*
 * Drives the server double from outside: WebSocket devices and one raw TCP socket talk to it over
 * the loopback address, and the tests look at what came back and at the counters and lists the
 * double keeps. init() starts a new double for each test row, so counts, broadcast numbers and
 * invoice ids begin afresh and can be compared as absolute values. A test that sends frames first
 * waits for its handshake. Frames arrive through the event loop, so arrivals are awaited with the
 * QTRY macros, and the absence of a frame is checked only behind a ping barrier.
 */
#include "server/test_server.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QWebSocket>
#include <QtTest>

namespace {

// A bare WebSocket device that records every frame it gets.
struct Device {
    QWebSocket socket;
    QList<QVariantMap> frames;
    // The lambda holds this, so a Device has to stay at one address; QWebSocket cannot be copied,
    // which keeps the struct from being copied either. Text that is no JSON object is recorded as
    // an empty map and still counts in frames.size().
    Device() {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString& text) {
            frames << QJsonDocument::fromJson(text.toUtf8()).object().toVariantMap();
        });
    }
    // Only starts the handshake and returns; connected() turns true later, from the event loop.
    void open(const TestServer& server, const QString& path) {
        socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1%2").arg(server.port()).arg(path)));
    }
    bool connected() const { return socket.state() == QAbstractSocket::ConnectedState; }
    // Frames the server sent before its answer to a ping have all arrived once the pong has:
    // the barrier for "nothing came".
    bool pingBarrier() {
        // Counted before the ping goes out, so an older pong cannot end the wait: with one pong
        // recorded, it waits for the second. False means that no new pong came within five
        // seconds.
        const qsizetype pongs = ofKey("type", "pong").size();
        send({{"type", "ping"}});
        return QTest::qWaitFor([&] { return ofKey("type", "pong").size() > pongs; }, 5000);
    }
    void send(const QVariantMap& map) {
        socket.sendTextMessage(QString::fromUtf8(
            QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact)));
    }
    // Values are compared as text, and a frame without the key reads as an empty string, so it
    // matches none of the non-empty values asked for here. Matches keep their order of arrival,
    // which lets a test index the first and the second copy of an echo.
    QList<QVariantMap> ofKey(const QString& key, const QString& value) const {
        QList<QVariantMap> found;
        for (const QVariantMap& frame : frames) {
            if (frame.value(key).toString() == value) {
                found << frame;
            }
        }
        return found;
    }
};

// Account 3 with its code, as init() registers them. The account number stands in the path twice,
// and the two must agree.
const QString kPath = QStringLiteral("/ws/main/3/3/1/abc/");

}  // namespace

class TestServerTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    // Runs after a failed test too. The devices are locals of the test functions, so their sockets
    // are gone before the server is.
    void cleanup() { _server.reset(); }
    void refusesUnknownAccountOrWrongCode_data();
    void refusesUnknownAccountOrWrongCode();
    void answersPingAndEchoesToWholeStore();
    void withholdsDuplicatesAndDrops();
    void servesBacklogInBatches();
    void unknownHttpPathIs404();
    void salesLowerTheStockItKeepsOncePerPayId_data();
    void salesLowerTheStockItKeepsOncePerPayId();

private:
    std::unique_ptr<TestServer> _server;
};

// The backlog on connect is switched off so that the frames a device records answer what the test
// itself did; servesBacklogInBatches turns it on again. Account 4 serves as the second store, to
// show what must not cross over.
void TestServerTest::init() {
    _server = std::make_unique<TestServer>();
    _server->addAccount(3, "abc");
    _server->addAccount(4, "other");
    _server->setBacklogOnConnect(false);
    QVERIFY(_server->start());
    QVERIFY(_server->baseAddress().startsWith("http://127.0.0.1:"));
}

// Each row spoils one part of a good path: the code, the account, the agreement of the two ids (3
// and 4 are both registered), or the path's beginning.
void TestServerTest::refusesUnknownAccountOrWrongCode_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("wrong code") << "/ws/main/3/3/1/nope/";
    QTest::newRow("unknown account") << "/ws/main/9/9/1/abc/";
    QTest::newRow("ids differ") << "/ws/main/3/4/1/abc/";
    QTest::newRow("other path") << "/ws/other/";
}

void TestServerTest::refusesUnknownAccountOrWrongCode() {
    QFETCH(QString, path);
    Device device;
    // The spy has to exist before open(), or an early disconnect would go uncounted.
    QSignalSpy closed(&device.socket, &QWebSocket::disconnected);
    device.open(*_server, path);
    // The refusal is checked on both sides: the server counts it, and the device sees its socket
    // closed.
    QTRY_COMPARE(_server->refusedLinkCount(), 1);
    QTRY_COMPARE(closed.count(), 1);
    QCOMPARE(_server->acceptedLinkCount(), 0);
}

void TestServerTest::answersPingAndEchoesToWholeStore() {
    Device sender, peer, otherStore;
    QSignalSpy opened(_server.get(), &TestServer::linkOpened);
    sender.open(*_server, kPath);
    peer.open(*_server, kPath);
    otherStore.open(*_server, "/ws/main/4/4/1/other/");
    // Without an argument the count spans all stores: two links of account 3 and one of account 4.
    QTRY_COMPARE(_server->openLinkCount(), 3);
    QCOMPARE(opened.count(), 3);
    // The server side may see the links before the devices see their handshakes done.
    QTRY_VERIFY(sender.connected() && peer.connected() && otherStore.connected());

    sender.send({{"type", "ping"}});
    QTRY_COMPARE(sender.ofKey("type", "pong").size(), 1);

    sender.send({{"type", "addStoreProduct"}, {"deviceId", "WIN_a"}, {"name", "چای"}});
    QTRY_COMPARE(peer.ofKey("type", "addStoreProduct").size(), 1);
    QTRY_COMPARE(sender.ofKey("type", "addStoreProduct").size(), 1);  // sender included
    const QVariantMap echo = peer.ofKey("type", "addStoreProduct").first();
    // The first number of a new double. The ping before it used none up, so only the change is
    // numbered.
    QCOMPARE(echo.value("temporaryId").toLongLong(), 1);
    QCOMPARE(echo.value("deviceId").toString(), QString("WIN_a"));
    QCOMPARE(echo.value("name").toString(), QStringLiteral("چای"));
    // The sender and the peer have their echo by now, so the broadcast has gone out; a copy sent
    // to this device would arrive ahead of its pong.
    QVERIFY(otherStore.pingBarrier());
    QVERIFY(otherStore.ofKey("type", "addStoreProduct").isEmpty());  // another store's device
    // One broadcast is kept for the store, although two devices received it.
    QCOMPARE(_server->storedBroadcasts(3).size(), 1);
    QCOMPARE(_server->receivedOfType("addStoreProduct").size(), 1);
}

void TestServerTest::withholdsDuplicatesAndDrops() {
    Device device;
    device.open(*_server, kPath);
    QTRY_COMPARE(_server->openLinkCount(), 1);
    QTRY_VERIFY(device.connected());

    // Withholding holds back the echo but not the pong, so the ping barrier still works in this
    // mode, as it does under Drop below.
    _server->setEchoMode(TestServer::EchoMode::Withhold);
    device.send({{"type", "a"}});
    QTRY_COMPARE(_server->withheldCount(), 1);
    QVERIFY(device.pingBarrier());
    QVERIFY(device.ofKey("type", "a").isEmpty());
    QCOMPARE(_server->storedBroadcasts(3).size(), 1);  // registered, just not answered yet
    _server->releaseWithheld();
    QTRY_COMPARE(device.ofKey("type", "a").size(), 1);

    _server->setEchoMode(TestServer::EchoMode::Normal);
    _server->setDuplicateEchoes(true);
    device.send({{"type", "b"}});
    QTRY_COMPARE(device.ofKey("type", "b").size(), 2);
    // Both copies carry one number: a duplicate is the same broadcast sent again, not a second
    // one.
    QCOMPARE(device.ofKey("type", "b")[0].value("temporaryId"),
             device.ofKey("type", "b")[1].value("temporaryId"));

    _server->setDuplicateEchoes(false);
    _server->setEchoMode(TestServer::EchoMode::Drop);
    device.send({{"type", "c"}});
    // The message did reach the server, so the missing echo is the server's doing and not a lost
    // frame.
    QTRY_COMPARE(_server->receivedOfType("c").size(), 1);
    QVERIFY(device.pingBarrier());
    QVERIFY(device.ofKey("type", "c").isEmpty());
    // The two are "a" and "b": the duplicate of "b" added nothing, and the dropped "c" was never
    // stored.
    QCOMPARE(_server->storedBroadcasts(3).size(), 2);
}

void TestServerTest::servesBacklogInBatches() {
    // Five missed broadcasts get the numbers 1 to 5. With batches of two, the first answer holds
    // two entries and says there are more.
    _server->setBatchSize(2);
    _server->setStoreTurn(3, 17, "06:00");
    for (int i = 0; i < 5; ++i) {
        _server->addMissedBroadcast(3, {{"type", "x"}, {"n", i}});
    }
    // Must be set before the device opens, because the first batch is sent on connecting.
    _server->setBacklogOnConnect(true);
    Device device;
    device.open(*_server, kPath);
    QTRY_VERIFY(device.connected());
    QTRY_COMPARE(device.ofKey("message", "tempDate").size(), 1);
    const QVariantMap first = device.ofKey("message", "tempDate").first();
    QCOMPARE(first.value("tempData").toList().size(), 2);
    QCOMPARE(first.value("hasMore").toBool(), true);
    QCOMPARE(first.value("currentTurn").toInt(), 17);

    // The batch starts after the number the device names, not after the last batch sent: only 1
    // and 2 were delivered, yet asking from 4 gives entry 5 alone and nothing more to fetch.
    device.send({{"type", "sync_request"}, {"last_temp_id", 4}});
    QTRY_COMPARE(device.ofKey("type", "sync_response").size(), 1);
    const QVariantMap last = device.ofKey("type", "sync_response").first();
    const QVariantList entries = last.value("tempData").toList();
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first().toMap().value("id").toLongLong(), 5);
    QCOMPARE(entries.first().toMap().value("data").toMap().value("temporaryId").toLongLong(), 5);
    QCOMPARE(last.value("hasMore").toBool(), false);

    // A silenced server answers nothing, not even a ping.
    _server->setSilenced(true);
    device.send({{"type", "ping"}});
    // The ping must have been read while the server is silenced; lifting the silence earlier could
    // let it be answered and make two pongs below.
    QTRY_COMPARE(_server->receivedOfType("ping").size(), 1);
    _server->setSilenced(false);
    QVERIFY(device.pingBarrier());  // the answer to the second ping is the only pong
    QCOMPARE(device.ofKey("type", "pong").size(), 1);
}

void TestServerTest::unknownHttpPathIs404() {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, _server->port());
    QVERIFY(socket.waitForConnected(2000));
    socket.write("GET /apis/nothing HTTP/1.1\r\nHost: x\r\n\r\n");
    // The status line may come in more than one read.
    QByteArray answer;
    // readAll() empties the socket, so the pieces are gathered in answer. Waiting this way also
    // keeps the event loop running, and the first line break means the status line is complete.
    QVERIFY(QTest::qWaitFor(
        [&] {
            answer += socket.readAll();
            return answer.contains("\r\n");
        },
        5000));
    QVERIFY2(answer.startsWith("HTTP/1.1 404"), answer.constData());
}

// Each registered sale lowers the double's stock once; a pay id sent again (the counter's answer
// came late and its offline copy was uploaded) gets the same id and lowers nothing.
void TestServerTest::salesLowerTheStockItKeepsOncePerPayId_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("samePayId");
    QTest::addColumn<qint64>("secondId");
    QTest::addColumn<double>("stock");
    // A sale holds two lines of 1.5 of product 1, so it takes 3 from the 10 in stock. Two separate
    // sales leave 10 - 3 - 3 = 4, and the second gets the next id, 1001.
    QTest::newRow("two counter sales") << "addMainOrder"
                                       << "addMainOrder" << false << qint64(1001) << 4.0;
    // The shared pay id makes these one sale: 10 - 3 = 7, and the upload is answered with the
    // first sale's id, 1000.
    QTest::newRow("counter sale, then its upload")
        << "addMainOrder"
        << "addPreMainInvoiceToMainInvoices" << true << qint64(1000) << 7.0;
    QTest::newRow("upload sent twice")
        << "addPreMainInvoiceToMainInvoices"
        << "addPreMainInvoiceToMainInvoices" << true << qint64(1000) << 7.0;
}

void TestServerTest::salesLowerTheStockItKeepsOncePerPayId() {
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, samePayId);
    QFETCH(qint64, secondId);
    QFETCH(double, stock);
    // Product 2 is in no sale; it is there to show that its 5 stay untouched.
    _server->setStoreStock(3, {{1, 10.0}, {2, 5.0}});
    Device device;
    device.open(*_server, kPath);
    QTRY_COMPARE(_server->openLinkCount(), 1);
    // The server counts the link before the device has read the handshake's answer, and a frame
    // sent before that is dropped: the first sale would never come back on a busy machine.
    QTRY_VERIFY(device.connected());
    // Product 1 stands on two lines, so the lines must be added up and not overwrite each other.
    const QVariantList lines{QVariantMap{{"productId", 1}, {"count", 1.5}},
                             QVariantMap{{"productId", 1}, {"count", 1.5}},
                             QVariantMap{{"productId", 99}, {"count", 1}}};
    // The first message carries a list and the second carries text whatever their types are, so
    // the rows also cover a counter sale with text lines and an upload with a list.
    device.send({{"type", first}, {"allOrders", lines}, {"payId", "P-1"}});
    // An upload carries its lines as JSON text.
    device.send({{"type", second},
                 {"allOrders", QString::fromUtf8(QJsonDocument::fromVariant(lines).toJson())},
                 {"payId", samePayId ? "P-1" : "P-2"}});
    QTRY_COMPARE(device.frames.size(), 2);
    QCOMPARE(device.frames.at(0).value("invoiceId").toLongLong(), 1000);
    QCOMPARE(device.frames.at(1).value("invoiceId").toLongLong(), secondId);
    // The answer names the stock after the sale. For a repeated pay id that is still the present
    // stock, 7, even though nothing was taken.
    const QVariantList counts = device.frames.at(1).value("allNewProductCount").toList();
    QCOMPARE(counts.size(), 1);  // product 99 is not kept
    QCOMPARE(counts.at(0).toMap().value("count").toDouble(), stock);
    QCOMPARE(_server->storeStock(3).value(1), stock);
    QCOMPARE(_server->storeStock(3).value(2), 5.0);
    // A sale that names its own counts keeps them.
    device.send(
        {{"type", "addMainOrder"},
         {"allOrders", lines},
         {"allNewProductCount", QVariantList{QVariantMap{{"productId", 1}, {"count", 3}}}}});
    QTRY_COMPARE(device.frames.size(), 3);
    QCOMPARE(device.frames.at(2).value("allNewProductCount").toList().size(), 1);
    // The lines would have taken 3 more and the message names a count of 3, yet the kept stock
    // stays at 4 or 7, as it was before this sale.
    QCOMPARE(_server->storeStock(3).value(1), stock);
}

// The sockets need an application object and its event loop but no window system.
QTEST_GUILESS_MAIN(TestServerTest)
#include "test_server_test.moc"
