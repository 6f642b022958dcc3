#include "link/server_link.h"
#include "bus/bus_events.h"
#include "providers/connecting_state.h"
#include "server/memory_link_database.h"
#include "server/test_server.h"
#include "bus/safe_background_service.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QThread>
#include <QScopeGuard>
#include <QtTest>

namespace {

const qint64 kAccount = 7;
const QString kCode = QStringLiteral("secret-code-xyz");

MemoryLinkDatabase* gDatabase = nullptr;
int gFlakyFailuresLeft = 0;

// Test branches record what they applied in the memory database's rows.
broadcast::BranchResult records(const broadcast::BroadcastContext& ctx) {
    gDatabase->rows << ctx.data.value("name").toString();
    return broadcast::BranchResult::Applied;
}

// Takes longer than a burst's slice: each such broadcast is a slice of its own.
broadcast::BranchResult slow(const broadcast::BroadcastContext& ctx) {
    QThread::msleep(BroadcastHandler::kBurstSliceMs + 4);
    return records(ctx);
}

broadcast::BranchResult flaky(const broadcast::BroadcastContext& ctx) {
    gDatabase->rows << ctx.data.value("name").toString();
    if (gFlakyFailuresLeft > 0) {
        --gFlakyFailuresLeft;
        throw broadcast::BroadcastError("database is locked");
    }
    return broadcast::BranchResult::Applied;
}

QVariantMap change(const QString& name, const QString& kind = "apply") {
    return {{"type", kind}, {"name", name}, {"deviceId", "WIN_other"}};
}

QStringList gLog;
QtMessageHandler gPreviousHandler = nullptr;

void captureLog(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    gLog << message;
    if (gPreviousHandler) {
        gPreviousHandler(type, context, message);
    }
}

}  // namespace

class ServerLinkTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void linkAddress_data();
    void linkAddress();
    void noAccountMeansNoAttemptAndNoRetry();
    void connectsAndReportsOnline();
    void sendMessageWritesTheTextUnchanged();
    void sendMessageWithoutChannelDoesNothing();
    void heartbeatPingsAndPongKeepsLinkUp();
    void silentServerDroppedAfterMoreThan45Seconds();
    void closedByServerReconnectsAfterRetryDelay();
    void refusedSessionSignsOutInsteadOfRetrying();
    void cutLineRetriesWithoutSigningOut();
    void unreachableServerRetries();
    void attemptTimesOut();
    void manualReconnect();
    void repeatedConnectCallsKeepOneChannel();
    void malformedFrameIsSkipped();
    void liveBroadcastStoresItsNumber();
    void repeatedEchoAppliedOnce();
    void replayOnFreshDeviceAppliesNothing();
    void replayWithEverythingAppliedAsksAgainWithSameMarker();
    void replayAppliesOutOfOrderEntriesAscending();
    void replayStatusQueueAndFirstRun();
    void replayDrainsWholeBacklogFromServer();
    void liveBroadcastDuringBacklogWaitsForIt();
    void longPageReturnsToTheEventLoopBetweenSlices_data();
    void longPageReturnsToTheEventLoopBetweenSlices();
    void failedBroadcastIsRetriedByBacklog();
    void liveFrameBeyondHoleWaitsForIt_data();
    void liveFrameBeyondHoleWaitsForIt();
    void framesHandledWithoutSettingsRow();
    void signedOutAccountClosesLink();
    void closeForLogoutStopsRetrying();
    void anotherAccountsFramesAreNeverApplied_data();
    void anotherAccountsFramesAreNeverApplied();

private:
    void connectLink();
    // A ping sent after the frames written so far: once the server has it, it has them all.
    void pingBarrier();
    QStringList statuses() const;

    std::unique_ptr<TestServer> _server;
    MemoryLinkDatabase _db;
    std::unique_ptr<SafeBackgroundService> _bus;
    std::unique_ptr<ServerLink> _link;
    std::unique_ptr<QSignalSpy> _statusSpy;
    qint64 _now = 1'700'000'000'000;
    QString _siteApi;
};

void ServerLinkTest::initTestCase() {
    gPreviousHandler = qInstallMessageHandler(captureLog);
}

void ServerLinkTest::init() {
    gLog.clear();
    gFlakyFailuresLeft = 0;
    _server = std::make_unique<TestServer>();
    _server->addAccount(kAccount, kCode);
    QVERIFY(_server->start());
    _server->setNextTemporaryId(kAccount, 100);  // above what the tests record beforehand
    _siteApi = _server->baseAddress();
    _db = MemoryLinkDatabase{};
    _db.account = LinkAccount{kAccount, kCode};
    _db.firstRunFlag = false;
    gDatabase = &_db;
    _bus = std::make_unique<SafeBackgroundService>();
    _link = std::make_unique<ServerLink>(*_bus, _db, "WIN_me");
    _link->setSiteApi([this] { return _siteApi; });
    _link->setClock([this] { return _now; });
    LinkTimings timings;
    timings.heartbeatMs = 3'600'000;  // ticks are driven by hand
    timings.retryDelayMs = 20;
    timings.connectTimeoutMs = 3000;
    _link->setTimings(timings);
    _link->handler().setKinds({{"apply", &records}, {"flaky", &flaky}, {"slow", &slow}});
    _statusSpy = std::make_unique<QSignalSpy>(_link.get(), &ServerLink::statusChanged);
}

void ServerLinkTest::cleanup() {
    _link.reset();
    _server.reset();
    // The account code is a credential: no log line may carry it (nor, so, the link address).
    for (const QString& line : std::as_const(gLog)) {
        QVERIFY2(!line.contains(kCode), qPrintable(line));
    }
}

QStringList ServerLinkTest::statuses() const {
    QStringList texts;
    for (const QList<QVariant>& args : std::as_const(*_statusSpy)) {
        texts << args.first().toString();
    }
    return texts;
}

void ServerLinkTest::pingBarrier() {
    const qsizetype pings = _server->receivedOfType("ping").size();
    _link->heartbeatTick();
    QTRY_COMPARE(_server->receivedOfType("ping").size(), pings + 1);
}

void ServerLinkTest::connectLink() {
    _link->start();
    QTRY_VERIFY(_link->desktopSocketConnected());
    QTRY_COMPARE(_server->openLinkCount(), 1);
}

void ServerLinkTest::linkAddress_data() {
    QTest::addColumn<QString>("site");
    QTest::addColumn<QString>("address");
    QTest::newRow("https becomes wss, slash dropped")
        << "https://api.example.com/"
        << "wss://api.example.com/ws/main/7/7/1/c0de/";
    QTest::newRow("http becomes ws") << "http://127.0.0.1:9000/"
                                     << "ws://127.0.0.1:9000/ws/main/7/7/1/c0de/";
    QTest::newRow("no trailing slash") << "https://h"
                                       << "wss://h/ws/main/7/7/1/c0de/";
    QTest::newRow("only the first http") << "http://h/http/"
                                         << "ws://h/http/ws/main/7/7/1/c0de/";
}

void ServerLinkTest::linkAddress() {
    QFETCH(QString, site);
    QFETCH(QString, address);
    QCOMPARE(ServerLink::linkAddress(site, LinkAccount{7, "c0de"}), address);
}

void ServerLinkTest::noAccountMeansNoAttemptAndNoRetry() {
    _db.account.reset();
    _link->connectDesktopWebSocket();
    QCOMPARE(statuses(),
             (QStringList{ConnectingState::connectingText(), ConnectingState::connectingText()}));
    QVERIFY(!_link->desktopSocketConnecting());
    QVERIFY(!_link->retryPending());
    QCoreApplication::processEvents();  // nothing was opened that could still arrive
    QCOMPARE(_server->acceptedLinkCount() + _server->refusedLinkCount(), 0);
}

void ServerLinkTest::connectsAndReportsOnline() {
    QStringList busTexts;
    auto sub = _bus->on("updateSituation",
                        [&](const QVariantMap& d) { busTexts << d.value("text").toString(); });
    ConnectingState state;
    auto follow = _bus->on("updateSituation", [&](const QVariantMap& d) {
        state.setTextMain(d.value("text").toString());
    });
    connectLink();
    QVERIFY(!_link->desktopSocketConnecting());
    // The double sends its first backlog frame unasked (empty here).
    QTRY_COMPARE(busTexts,
                 (QStringList{ConnectingState::connectingText(), ConnectingState::onlineText(),
                              ConnectingState::updatingText(), ConnectingState::onlineText()}));
    QVERIFY(state.online());
    QVERIFY(_link->heartbeatActive());
    QVERIFY(std::any_of(gLog.cbegin(), gLog.cend(), [](const QString& line) {
        return line.contains("connected for account 7");
    }));
}

void ServerLinkTest::sendMessageWritesTheTextUnchanged() {
    connectLink();
    _link->start();  // installs the handler again: harmless
    const QString text = R"({"type":"addStoreProduct","deviceId":"WIN_me","name":"چای"})";
    _bus->invoke("sendMessage", {{"message", text}, {"deviceId", "WIN_me"}});
    QTRY_COMPARE(_server->receivedFrames().size(), 1);
    QCOMPARE(_server->receivedFrames().first().text, text);  // the outer deviceId is not sent
}

void ServerLinkTest::sendMessageWithoutChannelDoesNothing() {
    _link->start();
    _db.account.reset();  // keeps the link from ever opening
    QTRY_VERIFY(!_link->desktopSocketConnecting());
    const int logged = gLog.size();
    _bus->invoke("sendMessage", {{"message", "{\"type\":\"x\"}"}});
    QCOMPARE(gLog.size(), logged);
    QCOMPARE(_server->receivedFrames().size(), 0);
}

void ServerLinkTest::heartbeatPingsAndPongKeepsLinkUp() {
    {
        ServerLink defaults(*_bus, _db, "WIN_me");
        QCOMPARE(defaults.heartbeatInterval(), 25000);
    }
    QSignalSpy handled(_link.get(), &ServerLink::frameHandled);
    connectLink();
    for (int tick = 0; tick < 3; ++tick) {
        _now += 25'000;
        _link->heartbeatTick();
        QTRY_COMPARE(_server->receivedOfType("ping").size(), tick + 1);
        QTRY_COMPARE(handled.count(), tick + 2);  // the first backlog frame, then each pong
    }
    QVERIFY(_link->desktopSocketConnected());
    QCOMPARE(_server->acceptedLinkCount(), 1);
}

void ServerLinkTest::silentServerDroppedAfterMoreThan45Seconds() {
    connectLink();
    QTRY_COMPARE(statuses().size(), 4);  // the unasked backlog frame was handled
    _server->setSilenced(true);
    _now += 45'900;  // 45 whole seconds: not yet
    _link->heartbeatTick();
    QTRY_COMPARE(_server->receivedOfType("ping").size(), 1);
    QVERIFY(_link->desktopSocketConnected());
    QCOMPARE(_server->acceptedLinkCount(), 1);

    _now += 100;  // 46 seconds
    _server->setSilenced(false);
    _link->heartbeatTick();
    QTRY_COMPARE(_server->acceptedLinkCount(), 2);
    QTRY_VERIFY(_link->desktopSocketConnected());
    QTRY_COMPARE(_server->openLinkCount(), 1);  // the old channel is gone
}

void ServerLinkTest::closedByServerReconnectsAfterRetryDelay() {
    connectLink();
    _server->closeLinks();
    QTRY_VERIFY(!_link->desktopSocketConnected());
    QTRY_COMPARE(_server->acceptedLinkCount(), 2);
    QTRY_VERIFY(_link->desktopSocketConnected());
    QVERIFY(statuses().contains(ConnectingState::connectingText()));
    QVERIFY(std::any_of(gLog.cbegin(), gLog.cend(), [](const QString& line) {
        return line.contains("Desktop WebSocket stream closed");
    }));
}

// The account's sessions are ended elsewhere: the server closes the link as a policy violation,
// and refuses the old code on any later attempt. That close is handed to the sign-out once,
// and the link stops there; a sign-out that cannot happen (no account) leaves it retrying.
void ServerLinkTest::refusedSessionSignsOutInsteadOfRetrying() {
    int signOuts = 0;
    bool signedOut = true;
    ServerLink::SessionRefusedHandler previous =
        ServerLink::setSessionRefusedHandler([&](QObject*) {
            ++signOuts;
            return signedOut;
        });
    auto restore = qScopeGuard([&] { ServerLink::setSessionRefusedHandler(previous); });
    connectLink();
    _server->endSessions(kAccount);
    QTRY_COMPARE(signOuts, 1);
    // The close that ended the session signed out by itself: the ended code was not tried again.
    QCOMPARE(_server->refusedLinkCount(), 0);
    QVERIFY(!_link->desktopSocketConnected());
    QVERIFY(!_link->retryPending());
    QTest::qWait(200);  // ten retry delays: no other attempt
    QCOMPARE(_server->refusedLinkCount(), 0);
    QCOMPARE(signOuts, 1);
    QVERIFY(std::any_of(gLog.cbegin(), gLog.cend(), [](const QString& line) {
        return line.contains("the session of this account has ended");
    }));

    signedOut = false;
    _link->connectDesktopWebSocket();
    QTRY_VERIFY(_server->refusedLinkCount() >= 3);
    QVERIFY(signOuts >= 3);
}

// The double's "cut" (the line down) drops the link and every new one as a lost network does:
// the device keeps trying and stays signed in, and is back online once the line is.
void ServerLinkTest::cutLineRetriesWithoutSigningOut() {
    int signOuts = 0;
    ServerLink::SessionRefusedHandler previous =
        ServerLink::setSessionRefusedHandler([&](QObject*) {
            ++signOuts;
            return true;
        });
    auto restore = qScopeGuard([&] { ServerLink::setSessionRefusedHandler(previous); });
    connectLink();
    const auto lostOrFailed = [] {
        return std::count_if(gLog.cbegin(), gLog.cend(), [](const QString& line) {
            return line.startsWith("Desktop WebSocket connection failed: ") ||
                   line.contains("Desktop WebSocket stream");
        });
    };
    _server->setRefuseLinks(true);
    _server->abortLinks();
    QTRY_VERIFY(lostOrFailed() >= 3);  // lost, then attempts dropped while the line is down
    QCOMPARE(signOuts, 0);
    QCOMPARE(_server->refusedLinkCount(), 0);
    QVERIFY(!_link->desktopSocketConnected());

    _server->setRefuseLinks(false);
    QTRY_VERIFY(_link->desktopSocketConnected());
    QCOMPARE(signOuts, 0);
}

void ServerLinkTest::unreachableServerRetries() {
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    _siteApi = QStringLiteral("http://127.0.0.1:%1/").arg(probe.serverPort());
    probe.close();  // nothing listens there now
    _link->connectDesktopWebSocket();
    QTRY_VERIFY(std::count_if(gLog.cbegin(), gLog.cend(), [](const QString& line) {
                    return line.startsWith("Desktop WebSocket connection failed: ");
                }) >= 2);  // failed, retried, failed again
    QVERIFY(!_link->desktopSocketConnected());
    // Once the server is reachable, the next retry gets through.
    _siteApi = _server->baseAddress();
    QTRY_VERIFY(_link->desktopSocketConnected());
}

void ServerLinkTest::attemptTimesOut() {
    QTcpServer mute;  // accepts the connection, never answers the handshake
    QVERIFY(mute.listen(QHostAddress::LocalHost));
    _siteApi = QStringLiteral("http://127.0.0.1:%1/").arg(mute.serverPort());
    LinkTimings timings;
    timings.heartbeatMs = 3'600'000;
    timings.retryDelayMs = 3'600'000;
    timings.connectTimeoutMs = 30;
    _link->setTimings(timings);
    _link->connectDesktopWebSocket();
    QVERIFY(_link->desktopSocketConnecting());
    QTRY_VERIFY(_link->retryPending());
    QVERIFY(!_link->desktopSocketConnecting());
    QCOMPARE(statuses().last(), ConnectingState::connectingText());
}

void ServerLinkTest::manualReconnect() {
    connectLink();
    ConnectingState state;
    state.setTextMain(ConnectingState::onlineText());
    _link->start();  // the handler answers "syncProducts"
    ReconnectNotice notice = _link->triggerManualReconnect(state);
    QCOMPARE(notice.kind, ReconnectNotice::Kind::Success);
    QCOMPARE(notice.text, QStringLiteral("اتصال با سرور برقرار و آنلاین است"));
    QCOMPARE(notice.seconds, 2);
    // Already up: "syncProducts" started nothing (an attempt would show at once).
    QVERIFY(_link->desktopSocketConnected());
    QVERIFY(!_link->desktopSocketConnecting());
    QCOMPARE(_server->acceptedLinkCount(), 1);

    state.setTextMain(ConnectingState::updatingText());  // not online
    notice = _link->triggerManualReconnect(state);
    QCOMPARE(notice.kind, ReconnectNotice::Kind::Info);
    QCOMPARE(notice.text, QStringLiteral("در حال تلاش برای برقراری ارتباط با سرور..."));
    QCOMPARE(notice.seconds, 3);
    QCOMPARE(state.textMain(), ConnectingState::connectingText());
    QTRY_COMPARE(_server->acceptedLinkCount(), 2);
    QTRY_COMPARE(_server->openLinkCount(), 1);

    // The state still says online but the server closed the link meanwhile: that is not
    // reported as online, and the link is opened anew at once.
    QTRY_VERIFY(_link->desktopSocketConnected());
    LinkTimings timings;
    timings.heartbeatMs = 3'600'000;
    timings.retryDelayMs = 3'600'000;  // only the reconnect opens it again
    _link->setTimings(timings);
    _server->closeLinks();
    QTRY_VERIFY(!_link->desktopSocketConnected());
    state.setTextMain(ConnectingState::onlineText());
    notice = _link->triggerManualReconnect(state);
    QCOMPARE(notice.kind, ReconnectNotice::Kind::Info);
    QCOMPARE(notice.text, QStringLiteral("در حال تلاش برای برقراری ارتباط با سرور..."));
    QCOMPARE(state.textMain(), ConnectingState::connectingText());
    QTRY_COMPARE(_server->acceptedLinkCount(), 3);
    QTRY_VERIFY(_link->desktopSocketConnected());
}

void ServerLinkTest::repeatedConnectCallsKeepOneChannel() {
    QSignalSpy closed(_server.get(), &TestServer::linkClosed);
    _link->connectDesktopWebSocket();
    _link->connectDesktopWebSocket();
    _bus->invoke("syncProducts");
    ConnectingState offline;
    _link->triggerManualReconnect(offline);  // starts anew while an attempt runs
    _link->connectDesktopWebSocket();
    QTRY_VERIFY(_link->desktopSocketConnected());
    // Every link the server took but one has closed again.
    QTRY_VERIFY(_server->acceptedLinkCount() >= 1 &&
                closed.count() == _server->acceptedLinkCount() - 1);
    QCOMPARE(_server->openLinkCount(), 1);
}

void ServerLinkTest::malformedFrameIsSkipped() {
    connectLink();
    _db.applied = {1};
    _server->sendRawText(kAccount, "this is not json");
    _server->sendRawText(kAccount, "[1,2,3]");
    _server->injectBroadcast(kAccount, change("after"));
    QTRY_COMPARE(_db.rows, QStringList{"after"});
    QVERIFY(_link->desktopSocketConnected());
}

void ServerLinkTest::liveBroadcastStoresItsNumber() {
    _db.applied = {1};
    connectLink();
    _server->setNextTemporaryId(kAccount, 40);
    _server->injectBroadcast(kAccount, change("a"));
    _server->injectBroadcast(kAccount, change("b"));
    QTRY_COMPARE(_db.rows, (QStringList{"a", "b"}));
    QCOMPARE(_db.lastAppliedId(), 41);
}

void ServerLinkTest::repeatedEchoAppliedOnce() {
    _db.applied = {1};
    connectLink();
    _link->start();
    _server->setDuplicateEchoes(true);
    QSignalSpy handled(_link.get(), &ServerLink::frameHandled);
    _bus->invoke("sendMessage", {{"message", R"({"type":"apply","name":"sale"})"}});
    // Both echoes handled and the sale applied: on a slow machine the first may wait behind the
    // backlog's answer after the connection, and be applied only then.
    QTRY_VERIFY(handled.count() >= 2 && !_db.rows.isEmpty());
    QCOMPARE(_db.rows, QStringList{"sale"});
}

void ServerLinkTest::replayOnFreshDeviceAppliesNothing() {
    _server->setBacklogOnConnect(false);
    connectLink();
    _db.firstRunFlag = true;
    _server->sendBacklogFrame(kAccount, {{12, change("x")}, {15, change("y")}}, true);
    QTRY_COMPARE(_db.lastAppliedId(), 15);
    QVERIFY(_db.rows.isEmpty());
    QCOMPARE(_db.firstRunFlag, std::optional<bool>(false));
    pingBarrier();
    QVERIFY(_server->receivedOfType("sync_request").isEmpty());
    // The next frame is replayed against the stored marker.
    _server->sendBacklogFrame(kAccount, {{15, change("y")}, {16, change("z")}}, false);
    QTRY_COMPARE(_db.rows, QStringList{"z"});
}

void ServerLinkTest::replayWithEverythingAppliedAsksAgainWithSameMarker() {
    _server->setBacklogOnConnect(false);
    _db.applied = {3, 4, 5, 6, 7, 8, 9, 10};
    connectLink();
    _server->sendBacklogFrame(kAccount, {{4, change("a")}, {9, change("b")}, {10, change("c")}},
                              true);
    QTRY_COMPARE(_server->receivedOfType("sync_request").size(), 1);
    QCOMPARE(_server->receivedOfType("sync_request").first().value("last_temp_id").toLongLong(),
             10);
    QVERIFY(_db.rows.isEmpty());
    QCOMPARE(_db.applied.size(), size_t(8));
}

void ServerLinkTest::replayAppliesOutOfOrderEntriesAscending() {
    _server->setBacklogOnConnect(false);
    _db.applied = {4};
    connectLink();
    QVariantMap notAnObject;
    _server->sendBacklogFrame(
        kAccount, {{7, change("seven")}, {5, change("five")}, {6, change("six")}}, false);
    QTRY_COMPARE(_db.rows, (QStringList{"five", "six", "seven"}));
    QCOMPARE(_db.lastAppliedId(), 7);
    // An entry without data still counts as done; "hasMore" false asks for nothing.
    _server->sendRawText(kAccount,
                         R"({"message":"tempDate","tempData":[{"id":8},{"id":9,"data":"x"}]})");
    QTRY_COMPARE(_db.lastAppliedId(), 9);
    QVERIFY(_server->receivedOfType("sync_request").isEmpty());
}

void ServerLinkTest::replayStatusQueueAndFirstRun() {
    _server->setBacklogOnConnect(false);
    _db.applied = {1};
    _db.firstRunFlag = true;
    connectLink();
    _statusSpy->clear();
    _server->sendRawText(kAccount, R"({"type":"sync_response","currentTurn":"12",)"
                                   R"("turnResetTime":"  06:30 ","tempData":[],"hasMore":"true"})");
    QTRY_COMPARE(statuses(),
                 (QStringList{ConnectingState::updatingText(), ConnectingState::onlineText()}));
    QCOMPARE(_db.currentTurn, std::optional<int>(12));
    QCOMPARE(_db.turnResetTime, QString("06:30"));
    QCOMPARE(_db.firstRunFlag, std::optional<bool>(false));
    pingBarrier();
    // "hasMore" must be the boolean true, not the text.
    QVERIFY(_server->receivedOfType("sync_request").isEmpty());

    // A backlog frame with a field of the wrong type is dropped; the status stays "updating".
    _statusSpy->clear();
    _server->sendRawText(kAccount, R"({"message":"tempDate","tempData":{"id":3}})");
    QTRY_COMPARE(statuses(), QStringList{ConnectingState::updatingText()});
    QVERIFY(_link->desktopSocketConnected());
}

void ServerLinkTest::replayDrainsWholeBacklogFromServer() {
    _db.applied = {1};
    _server->setNextTemporaryId(kAccount, 2);
    _server->setBatchSize(50);
    QStringList expected;
    for (int i = 2; i <= 121; ++i) {
        _server->addMissedBroadcast(kAccount, change(QString::number(i)));
        expected << QString::number(i);
    }
    connectLink();
    QTRY_COMPARE(_db.rows, expected);
    QCOMPARE(_db.lastAppliedId(), 121);
    QList<qint64> asked;
    for (const QVariantMap& request : _server->receivedOfType("sync_request")) {
        asked << request.value("last_temp_id").toLongLong();
    }
    // The first batch came unasked (ids 1..50 of the store: the double starts at its oldest).
    QCOMPARE(asked, (QList<qint64>{51, 101}));
}

void ServerLinkTest::liveBroadcastDuringBacklogWaitsForIt() {
    _db.applied = {1};
    _server->setNextTemporaryId(kAccount, 2);
    _server->setBatchSize(50);
    for (int i = 2; i <= 100; ++i) {
        _server->addMissedBroadcast(kAccount, change(QString::number(i)));
    }
    // While the device asks for the next batch, another device's sale goes out live: it
    // reaches this device before the batch does.
    bool injected = false;
    connect(_server.get(), &TestServer::frameReceived, this, [&](qint64, const QVariantMap& frame) {
        if (!injected && frame.value("type") == "sync_request") {
            injected = true;
            _server->injectBroadcast(kAccount, change("live"));
        }
    });
    connectLink();
    QTRY_COMPARE(_db.rows.size(), 100);
    QVERIFY(injected);
    QCOMPARE(_db.rows.last(), QString("live"));  // held until the backlog was drained
    for (int i = 2; i <= 100; ++i) {
        QVERIFY2(_db.wasApplied(i), qPrintable(QString::number(i)));
    }
    QCOMPARE(_db.lastAppliedId(), 101);
    QVERIFY(!_link->holdingLiveFrames());
}

void ServerLinkTest::longPageReturnsToTheEventLoopBetweenSlices_data() {
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QStringList>("applied");
    const QStringList page{"2", "3", "4", "5", "6"};
    // A frame read meanwhile waits for the page and is applied after it.
    QTest::newRow("a live frame comes meanwhile") << "live" << page + QStringList{"live"};
    // Frames that wait are handled in the order they came, a page among them too.
    QTest::newRow("a live frame, a page and a live frame come meanwhile")
        << "live, page, live" << page + QStringList{"live", "8", "live 2"};
    // The rest of the page belongs to the old store: neither applied nor recorded.
    QTest::newRow("the account changes meanwhile") << "account" << QStringList{"2", "3"};
}

// A backlog page of many broadcasts is applied a slice at a time: the event loop (the screens,
// the socket) has its turn between slices instead of waiting for the whole page.
void ServerLinkTest::longPageReturnsToTheEventLoopBetweenSlices() {
    QFETCH(QString, meanwhile);
    QFETCH(QStringList, applied);
    _server->setBacklogOnConnect(false);
    _server->setNextTemporaryId(kAccount, 7);  // the live frame follows the page
    _db.applied = {1};
    connectLink();
    QList<TestServer::BacklogEntry> page;
    for (qint64 id = 2; id <= 6; ++id) {
        page << TestServer::BacklogEntry{id, change(QString::number(id), "slow")};
    }
    // What the event loop saw of the page between two of its slices.
    QList<qsizetype> seenBetween;
    QTimer tick;
    tick.setInterval(0);
    connect(&tick, &QTimer::timeout, this, [&] {
        const qsizetype done = _db.rows.size();
        if (done == 0 || done >= page.size() || seenBetween.contains(done)) {
            return;
        }
        seenBetween << done;
        if (done != 2) {
            return;
        }
        if (meanwhile == "account") {
            _db.account = LinkAccount{8, QStringLiteral("other-code")};
            return;
        }
        _server->injectBroadcast(kAccount, change("live"));
        if (meanwhile == "live, page, live") {
            _server->sendBacklogFrame(kAccount, {{8, change("8")}}, false);
            _server->setNextTemporaryId(kAccount, 9);
            _server->injectBroadcast(kAccount, change("live 2"));
        }
    });
    tick.start();
    QSignalSpy handled(_link.get(), &ServerLink::frameHandled);
    QList<qsizetype> appliedWhenHandled;
    connect(_link.get(), &ServerLink::frameHandled, this,
            [&] { appliedWhenHandled << _db.rows.size(); });
    _server->sendBacklogFrame(kAccount, page, false);
    if (meanwhile == "account") {
        QTRY_VERIFY(!_link->busyApplying() && handled.count() >= 1);
        QCOMPARE(_db.rows, applied);
        for (qint64 id = 4; id <= 6; ++id) {
            QVERIFY2(!_db.wasApplied(id), qPrintable(QString::number(id)));
        }
        return;
    }
    QTRY_COMPARE(_db.rows, applied);
    QCOMPARE(seenBetween, (QList<qsizetype>{1, 2, 3, 4}));
    // The page counts as handled once all of it is applied (with the frames read meanwhile, once
    // they are handled too), each of those after it.
    QTRY_COMPARE(appliedWhenHandled.size(), applied.size() - page.size() + 1);
    QVERIFY(appliedWhenHandled.first() >= page.size());
    QVERIFY(std::is_sorted(appliedWhenHandled.cbegin(), appliedWhenHandled.cend()));
    QCOMPARE(_db.lastAppliedId(), 6 + applied.size() - page.size());
    QVERIFY(!_link->busyApplying());
}

void ServerLinkTest::failedBroadcastIsRetriedByBacklog() {
    _server->setBacklogOnConnect(false);
    _db.applied = {9};
    connectLink();
    _server->setNextTemporaryId(kAccount, 10);
    gFlakyFailuresLeft = 1;
    _server->injectBroadcast(kAccount, change("ten", "flaky"));  // fails: nothing recorded
    _server->injectBroadcast(kAccount, change("eleven"));
    // "eleven" lies beyond the hole the failure left: it is held, the backlog after 9 is asked
    // for at once and offers both again, and they apply in the store's order.
    QTRY_VERIFY(_db.wasApplied(11));
    QCOMPARE(_db.rows, (QStringList{"ten", "eleven"}));
    const QList<QVariantMap> asked = _server->receivedOfType("sync_request");
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().value("last_temp_id").toLongLong(), 9);
    QVERIFY(!_link->holdingLiveFrames());

    // A later backlog changes nothing.
    _server->sendBacklogFrame(kAccount, _server->storedBroadcasts(kAccount), false);
    pingBarrier();
    QCOMPARE(_db.rows, (QStringList{"ten", "eleven"}));
}

void ServerLinkTest::liveFrameBeyondHoleWaitsForIt_data() {
    QTest::addColumn<QString>("backlog");
    // The request for the hole is answered at once.
    QTest::newRow("answered") << "answered";
    // The answer is lost: the hole is asked for again, the live frame still held.
    QTest::newRow("an answer lost") << "lost once";
    // No answer ever comes: after three asks the link opens anew, dropping the held frame, and
    // the new link's backlog brings both in order.
    QTest::newRow("never answered") << "never";
    // The whole answer holds neither the missing broadcast nor the held one (the server no
    // longer has them): the store is to be downloaded anew, and the held frame applies rather
    // than wait for ever.
    QTest::newRow("not in the backlog") << "gone";
}

// A live broadcast that comes over a missed one waits for it: the two apply in the store's
// order, and the screens say the link is updating while it waits.
void ServerLinkTest::liveFrameBeyondHoleWaitsForIt() {
    QFETCH(QString, backlog);
    _server->setBacklogOnConnect(backlog == "never");
    _db.applied = {9};
    _server->setNextTemporaryId(kAccount, 10);
    LinkTimings timings;
    timings.heartbeatMs = 3'600'000;
    timings.retryDelayMs = 20;
    timings.connectTimeoutMs = 3000;
    // Short, so a lost answer is asked again soon; long where the test answers by hand.
    timings.backlogHoldMs = backlog == "gone" ? 30000 : 100;
    _link->setTimings(timings);
    QList<QVariantMap> downloads;
    const BusSubscription downloadNeeded = _bus->on(
        busevent::storeDownloadNeeded, [&](const QVariantMap& data) { downloads << data; }, this);
    QSignalSpy handled(_link.get(), &ServerLink::frameHandled);
    connectLink();
    if (backlog == "never") {
        QTRY_COMPARE(handled.count(), 1);  // the first page, empty
    }
    if (backlog == "gone") {
        _server->setNextTemporaryId(kAccount, 11);  // 10 was never kept
    } else {
        _server->addMissedBroadcast(kAccount, change("ten"));
    }
    if (backlog == "lost once" || backlog == "gone") {
        _server->loseBacklogAnswers(1);
    } else if (backlog == "never") {
        _server->loseBacklogAnswers(3);
    }
    _statusSpy->clear();
    _server->injectBroadcast(kAccount, change("eleven"));
    if (backlog == "gone") {
        QTRY_COMPARE(_server->receivedOfType("sync_request").size(), 1);
        QVERIFY(_link->holdingLiveFrames());
        _server->sendRawText(kAccount, R"({"type":"sync_response","tempData":[],"hasMore":false})");
    }
    QTRY_VERIFY(_db.wasApplied(11));
    QVERIFY(!_link->holdingLiveFrames());
    if (backlog == "gone") {
        QCOMPARE(_db.rows, QStringList{"eleven"});
        QTRY_COMPARE(downloads.size(), 1);
        QCOMPARE(downloads.first().value("from").toLongLong(), 10);
        QCOMPARE(downloads.first().value("to").toLongLong(), 10);
        QCOMPARE(_server->receivedOfType("sync_request").size(), 1);
    } else {
        QCOMPARE(_db.rows, (QStringList{"ten", "eleven"}));
        QVERIFY(downloads.isEmpty());
    }
    // Updating while the frame was held, online once it applied.
    QVERIFY2(statuses().contains(ConnectingState::updatingText()),
             qPrintable(statuses().join(",")));
    QTRY_COMPARE(statuses().last(), ConnectingState::onlineText());
    QCOMPARE(_server->acceptedLinkCount(), backlog == "never" ? 2 : 1);
}

void ServerLinkTest::framesHandledWithoutSettingsRow() {
    _db.applied = {1};
    _db.firstRunFlag.reset();  // the Settings row is gone
    connectLink();
    _server->injectBroadcast(kAccount, change("kept"));
    QTRY_COMPARE(_db.rows, QStringList{"kept"});
}

void ServerLinkTest::signedOutAccountClosesLink() {
    _db.applied = {1};
    connectLink();
    _db.account.reset();  // logout cleared the database
    _server->injectBroadcast(kAccount, change("for the old account"));
    QTRY_COMPARE(_server->openLinkCount(), 0);
    QVERIFY(_db.rows.isEmpty());
    QVERIFY(!_link->desktopSocketConnected());
    QVERIFY(!_link->retryPending());
    QVERIFY(!_link->desktopSocketConnecting());  // and no attempt under way
    QCOMPARE(_server->acceptedLinkCount(), 1);
}

void ServerLinkTest::closeForLogoutStopsRetrying() {
    connectLink();
    _link->closeForLogout();
    QCOMPARE(statuses().last(), ConnectingState::connectingText());
    QTRY_COMPARE(_server->openLinkCount(), 0);
    QVERIFY(!_link->retryPending());
    QVERIFY(!_link->desktopSocketConnecting());
    QCOMPARE(_server->acceptedLinkCount(), 1);
    // The next sign-in connects again.
    _link->connectDesktopWebSocket();
    QTRY_COMPARE(_server->openLinkCount(), 1);
}

void ServerLinkTest::anotherAccountsFramesAreNeverApplied_data() {
    QTest::addColumn<bool>("heldBehindBacklog");
    // The account row changed while the link was open, and a frame of the old store came.
    QTest::newRow("live frame") << false;
    // The frame arrived while a backlog was being fetched; the account changed before the old
    // link dropped.
    QTest::newRow("frame held behind a backlog") << true;
}

void ServerLinkTest::anotherAccountsFramesAreNeverApplied() {
    QFETCH(bool, heldBehindBacklog);
    const LinkAccount other{8, QStringLiteral("other-code")};
    _server->addAccount(other.id, other.code);
    _db.applied = {1};
    QSignalSpy handled(_link.get(), &ServerLink::frameHandled);
    if (heldBehindBacklog) {
        _server->setBatchSize(1);
        _server->setNextTemporaryId(kAccount, 2);
        _server->addMissedBroadcast(kAccount, change("2"));
        _server->addMissedBroadcast(kAccount, change("3"));
        // On the request for the next batch a live frame goes out, and the batch never does.
        connect(_server.get(), &TestServer::frameReceived, this,
                [this](qint64, const QVariantMap& frame) {
                    if (frame.value("type") == "sync_request" && !_server->openLinkCount(8)) {
                        _server->injectBroadcast(kAccount, change("old store"));
                        _server->setSilenced(true);
                    }
                });
        connectLink();
        QTRY_COMPARE(handled.count(), 2);  // the first batch, then the live frame (held)
        QVERIFY(_link->holdingLiveFrames());
        QCOMPARE(_db.rows, QStringList{"2"});
        _db.account = other;  // signed in to another store
        _server->setSilenced(false);
        _server->closeLinks(kAccount);
    } else {
        connectLink();
        QTRY_COMPARE(handled.count(), 1);  // the (empty) first backlog frame
        _db.account = other;
        _server->injectBroadcast(kAccount, change("old store"));
    }
    // The link is the new account's, and nothing of the old store was applied or recorded.
    QTRY_COMPARE(_server->openLinkCount(other.id), 1);
    QCOMPARE(_server->openLinkCount(kAccount), 0);
    QVERIFY(!_db.rows.contains("old store"));
    QVERIFY(!_db.wasApplied(_server->storedBroadcasts(kAccount).last().id));
    QVERIFY(!_link->holdingLiveFrames());
}

QTEST_GUILESS_MAIN(ServerLinkTest)
#include "server_link_test.moc"
