/*
 * Runs a local HTTP and WebSocket server that plays the store's server for tests. Plain requests
 * go through the route table, while upgrades become links tied to an account. A change sent over a
 * link is recorded, answered by answerFor, numbered into its store's log when the answer asks for
 * it, and then delivered, delayed or withheld as the test has set. The log feeds the backlog and
 * sync answers, and each store's memory follows every numbered broadcast. Links are found by id on
 * each use because sockets can leave the table in the middle of a call.
 */
#include "server/test_server.h"

#include "server/download_rows.h"
#include "server/http_routes.h"
#include "server/store_account_memory.h"
#include "server/store_keeping_answers.h"
#include "server/table_checkout_answers.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>

namespace {

QString toText(const QVariantMap& map) {
    return QString::fromUtf8(
        QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact));
}

}  // namespace

bool DoubleHttpServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    if (request.value(QByteArrayLiteral("upgrade")).compare("websocket", Qt::CaseInsensitive) ==
        0) {
        // Returning true tells the HTTP server the request is handled, so no route or not-found
        // answer is written for the upgrade.
        return true;  // the link side takes it (TestServer::acceptSocket)
    }
    const QString path = request.url().path();
    // The first matching route wins, so the table's order matters when a prefix route covers
    // another path. A path that matches with another method is passed over and may end as not
    // found.
    for (const testserver::HttpRoute& route : testserver::httpRoutes()) {
        const QString routePath = QLatin1Char('/') + route.path;
        const bool matches = route.prefix ? path.startsWith(routePath) : path == routePath;
        if (matches && (route.methods & request.method())) {
            route.handler(request, _owner).write(makeResponder(request, socket));
            return true;
        }
    }
    return false;
}

void DoubleHttpServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}

TestServer::TestServer(QObject* parent) : QObject(parent) {
    connect(&_http, &QAbstractHttpServer::newWebSocketConnection, this, &TestServer::acceptSocket);
}

TestServer::~TestServer() {
    for (Link& link : _links) {
        // Must come before abort(), which emits "disconnected" inside the call: onClosed would
        // then erase from _links while this loop walks it.
        link.socket->disconnect(this);
        link.socket->abort();
        delete link.socket;
    }
    _links.clear();
}

bool TestServer::start(quint16 port) {
    // Port 0 lets the system choose a free port. listen() gives the port in use, or 0 on failure.
    _port = _http.listen(QHostAddress::LocalHost, port);
    return _port != 0;
}

QString TestServer::baseAddress() const {
    return QStringLiteral("http://127.0.0.1:%1/").arg(_port);
}

void TestServer::addAccount(qint64 id, const QString& code) {
    _accounts.insert(id, code);
}

bool TestServer::hasAccount(qint64 id) const {
    return _accounts.contains(id);
}

QString TestServer::accountCode(qint64 id) const {
    return _accounts.value(id);
}

bool TestServer::hasAccountCode(const QString& code) const {
    // An empty code never counts as known, even if an account were stored with one.
    return !code.isEmpty() &&
           std::find(_accounts.cbegin(), _accounts.cend(), code) != _accounts.cend();
}

QString TestServer::endSessions(qint64 accountId) {
    const QString ended = _accounts.value(accountId);
    // The counter is shared by all accounts and each code builds on the last: "abc" becomes
    // "abc-s1", and if it ends again next, "abc-s1-s2".
    const QString fresh = QStringLiteral("%1-s%2").arg(ended).arg(++_sessionEnds);
    if (!ended.isEmpty()) {
        _endedCodes.insert(ended);
    }
    // The new code is in place before the links close, so a device that reconnects at once with
    // the old one is refused.
    _accounts.insert(accountId, fresh);
    // As the server does: the links of the ended sessions close as a policy violation, which
    // tells each device at once that its session ended.
    for (const QPointer<QWebSocket>& socket : storeSockets(accountId)) {
        if (socket) {
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated,
                          QStringLiteral("session ended"));
        }
    }
    return fresh;
}

bool TestServer::isEndedCode(const QString& code) const {
    return !code.isEmpty() && _endedCodes.contains(code);
}

qint64 TestServer::accountOfCode(const QString& code) const {
    for (auto it = _accounts.cbegin(); it != _accounts.cend(); ++it) {
        if (!code.isEmpty() && it.value() == code) {
            return it.key();
        }
    }
    // 0 stands for no account.
    return 0;
}

void TestServer::setStoreTurn(qint64 storeId, int currentTurn, const QString& turnResetTime) {
    // Once a turn is set, each batch sendBatch makes for this store carries it with the reset
    // time.
    store(storeId).currentTurn = currentTurn;
    store(storeId).turnResetTime = turnResetTime;
}

void TestServer::setStoreStock(qint64 storeId, const QHash<qint64, double>& stock) {
    // The new map replaces the kept stock whole, so products not in it are no longer kept. Ids
    // become text because a QVariantMap has string keys.
    QVariantMap kept;
    for (auto it = stock.cbegin(); it != stock.cend(); ++it) {
        kept.insert(QString::number(it.key()), it.value());
    }
    store(storeId).memory.insert(QStringLiteral("stock"), kept);
}

QHash<qint64, double> TestServer::storeStock(qint64 storeId) const {
    QHash<qint64, double> stock;
    // Looks the store up without store(), which would create it and cannot be called from a const
    // method.
    const auto found = _stores.constFind(storeId);
    if (found == _stores.constEnd()) {
        return stock;
    }
    const QVariantMap kept = found->memory.value(QStringLiteral("stock")).toMap();
    for (auto it = kept.cbegin(); it != kept.cend(); ++it) {
        stock.insert(it.key().toLongLong(), it.value().toDouble());
    }
    return stock;
}

void TestServer::setNextTemporaryId(qint64 storeId, qint64 id) {
    store(storeId).nextTemporaryId = id;
}

QList<TestServer::BacklogEntry> TestServer::storedBroadcasts(qint64 storeId) const {
    return _stores.value(storeId).log;
}

qint64 TestServer::downloadMark(qint64 storeId, qint64 floor) {
    // Supplier orders, which no download kind carries, reach a device that signs in when its
    // link opens (acceptSocket), so the mark passes every broadcast and none is sent again.
    qint64 mark = floor;
    // An empty log leaves the mark at the floor. With a floor of 5 and entries 3 and 8 the mark is
    // 8.
    for (const BacklogEntry& entry : std::as_const(store(storeId).log))
        mark = std::max(mark, entry.id);
    return mark;
}

qint64 TestServer::injectBroadcast(qint64 storeId, const QVariantMap& broadcast) {
    // number() writes "temporaryId" into this copy, so the frame sent has the same number as the
    // log entry.
    QVariantMap numbered = broadcast;
    const qint64 id = number(storeId, numbered);
    sendToStore(storeId, toText(numbered));
    return id;
}

// Numbered and logged but not sent, so devices learn of it only from a later backlog or sync
// answer.
qint64 TestServer::addMissedBroadcast(qint64 storeId, const QVariantMap& broadcast) {
    QVariantMap numbered = broadcast;
    return number(storeId, numbered);
}

void TestServer::sendBacklogFrame(qint64 storeId, const QList<BacklogEntry>& entries, bool hasMore,
                                  const QVariantMap& extra) {
    // The extra fields go in first, so the frame's own "message", "tempData" and "hasMore" win
    // over the same names in them.
    QVariantMap frame = extra;
    frame.insert(QStringLiteral("message"), QStringLiteral("tempDate"));
    QVariantList list;
    for (const BacklogEntry& entry : entries) {
        list << QVariantMap{{QStringLiteral("id"), entry.id}, {QStringLiteral("data"), entry.data}};
    }
    frame.insert(QStringLiteral("tempData"), list);
    frame.insert(QStringLiteral("hasMore"), hasMore);
    sendToStore(storeId, toText(frame));
}

void TestServer::sendRawText(qint64 storeId, const QString& text) {
    sendToStore(storeId, text);
}

void TestServer::setLostOnLink(int linkId, std::function<bool(const QVariantMap& frame)> lost) {
    // lost is tested before the move below empties it. An empty function clears the link id too,
    // which turns the loss off.
    _lossLinkId = lost ? linkId : 0;
    _lostOnLink = std::move(lost);
}

void TestServer::releaseWithheld() {
    // The queue is emptied before anything is sent, so answers withheld from here on wait for the
    // next release.
    const QList<Pending> pending = std::exchange(_withheld, {});
    for (const Pending& item : pending) {
        deliver(item);
    }
}

void TestServer::closeLinks(qint64 storeId) {
    for (const QPointer<QWebSocket>& socket : storeSockets(storeId)) {
        if (socket) {
            // Closes with the WebSocket handshake; abortLinks drops the connection without one.
            socket->close();
        }
    }
}

void TestServer::abortLinks(qint64 storeId) {
    for (const QPointer<QWebSocket>& socket : storeSockets(storeId)) {
        if (socket) {
            socket->abort();
        }
    }
}

QList<QPointer<QWebSocket>> TestServer::storeSockets(qint64 storeId) const {
    // A socket closed or aborted leaves _links at once (its "disconnected" comes inside the
    // call), which moves other entries of the table: walking it meanwhile skipped some of them.
    QList<QPointer<QWebSocket>> sockets;
    for (const Link& link : _links) {
        // Store 0 stands for the links of all stores.
        if (storeId == 0 || link.accountId == storeId) {
            sockets << link.socket;
        }
    }
    return sockets;
}

int TestServer::openLinkCount(qint64 storeId) const {
    return static_cast<int>(std::count_if(_links.cbegin(), _links.cend(), [&](const Link& link) {
        // A socket still closing may be in the table but is not counted as open.
        return (storeId == 0 || link.accountId == storeId) &&
               link.socket->state() == QAbstractSocket::ConnectedState;
    }));
}

QList<QVariantMap> TestServer::receivedOfType(const QString& type) const {
    QList<QVariantMap> frames;
    for (const ReceivedFrame& frame : _received) {
        if (frame.json.value(QStringLiteral("type")).toString() == type) {
            frames << frame.json;
        }
    }
    return frames;
}

void TestServer::acceptSocket() {
    // The path carries the account id twice and then the code, as in "/ws/main/7/7/1/abc/".
    static const QRegularExpression linkPath(QStringLiteral("^/ws/main/(\\d+)/(\\d+)/1/([^/]+)/$"));
    while (_http.hasPendingWebSocketConnections()) {
        // release() hands over ownership; setParent makes this server own the socket until it is
        // deleted.
        QWebSocket* socket = _http.nextPendingWebSocketConnection().release();
        socket->setParent(this);
        const QRegularExpressionMatch match = linkPath.match(socket->requestUrl().path());
        const qint64 accountId = match.hasMatch() ? match.captured(1).toLongLong() : 0;
        if (_refuseLinks) {
            // A cut line: dropped as a lost network drops it. A policy-violation close would
            // tell the device its session ended, and it would sign out.
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // The two ids must be equal and the code must be the account's current one, so a code
        // replaced by endSessions is refused here.
        const bool accepted = match.hasMatch() && match.captured(1) == match.captured(2) &&
                              _accounts.contains(accountId) &&
                              _accounts.value(accountId) == match.captured(3);
        if (!accepted) {
            ++_refusedLinks;
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
            socket->deleteLater();
            continue;
        }
        const int linkId = _nextLinkId++;
        _links.insert(linkId, Link{socket, accountId, linkId});
        ++_acceptedLinks;
        // The handlers capture the link's id, not its entry, which can move or go; onText and
        // onClosed look it up again.
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, linkId](const QString& text) { onText(linkId, text); });
        connect(socket, &QWebSocket::disconnected, this, [this, linkId] { onClosed(linkId); });
        emit linkOpened(accountId);
        if (_backlogOnConnect) {
            // Starts after id 0, so the link gets the log from its beginning, up to one batch.
            sendBatch(linkId, accountId, 0, false);
            // The store's supplier orders as they stand, to this link alone and not numbered
            // (a download carries none): a device that signed in holds them, and the store's
            // other devices are told nothing again.
            for (const QVariantMap& order : testserver::supplierOrdersNow(store(accountId).memory))
                sendToLink(linkId, toText(order));
        }
    }
}

void TestServer::onText(int linkId, const QString& text) {
    const auto found = _links.constFind(linkId);
    if (found == _links.constEnd()) {
        return;
    }
    // A copy, because slots on frameReceived may close links and so take the entry out of the
    // table.
    const Link link = *found;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    // Text that is not a JSON object gives an empty map: it is still recorded and reported, but
    // not answered.
    const QVariantMap json = document.isObject() ? document.object().toVariantMap() : QVariantMap{};
    _received << ReceivedFrame{link.accountId, linkId, text, json};
    emit frameReceived(link.accountId, json);

    const QString type = json.value(QStringLiteral("type")).toString();
    if (type == QLatin1String("ping")) {
        sendToLink(linkId, QStringLiteral("{\"type\":\"pong\"}"));
    } else if (type == QLatin1String("sync_request")) {
        // Each lost answer uses up one count; the device's request is already recorded.
        if (_lostBacklogAnswers > 0) {
            --_lostBacklogAnswers;
            return;
        }
        // A request without "last_temp_id" reads as 0 and gets the log from its start.
        sendBatch(linkId, link.accountId, json.value(QStringLiteral("last_temp_id")).toLongLong(),
                  true);
    } else if (_leftUnreadTypes.contains(type)) {
        // Recorded as received but neither answered nor numbered until takeInUnread. The link is
        // kept by value, so its store is still known if the device leaves.
        _unread << Unread{link, json};
    } else if (!json.isEmpty()) {
        answerChange(link, json);
    }
}

void TestServer::onClosed(int linkId) {
    const auto found = _links.find(linkId);
    if (found == _links.end()) {
        return;
    }
    const qint64 accountId = found->accountId;
    // deleteLater, because this runs inside the socket's own "disconnected" signal.
    found->socket->deleteLater();
    // Erased before linkClosed is emitted, so a slot that counts links no longer finds this one.
    _links.erase(found);
    emit linkClosed(accountId);
}

void TestServer::rememberProducts(qint64 storeId, const QVariantList& rows) {
    testserver::rememberProducts(store(storeId).memory, rows);
}

void TestServer::rememberInitProducts(qint64 storeId, const QVariantList& rows) {
    testserver::rememberInitProducts(store(storeId).memory, rows);
}

void TestServer::rememberCustomers(qint64 storeId, const QVariantList& rows) {
    testserver::rememberCustomers(store(storeId).memory, rows);
}

QHash<qint64, double> TestServer::initStock(qint64 storeId) const {
    QHash<qint64, double> stock;
    const auto found = _stores.constFind(storeId);
    if (found == _stores.constEnd()) {
        return stock;
    }
    const QVariantMap kept = found->memory.value(QStringLiteral("initStock")).toMap();
    for (auto it = kept.cbegin(); it != kept.cend(); ++it) {
        stock.insert(it.key().toLongLong(), it.value().toDouble());
    }
    return stock;
}

std::optional<double> TestServer::productPrice(qint64 storeId, qint64 productId) {
    const QVariantMap products = store(storeId).memory.value(QStringLiteral("products")).toMap();
    const auto found = products.constFind(QString::number(productId));
    // No value means the product is not kept; a kept product without a "price" gives 0.
    if (found == products.constEnd()) {
        return std::nullopt;
    }
    return found->toMap().value(QStringLiteral("price")).toDouble();
}

void TestServer::setBulkRefused(const QString& type, bool on) {
    _refusedBulk.insert(type, on);
}

void TestServer::setAnswerDelay(const QString& type, int milliseconds) {
    // Zero or less removes the type's own delay, and answerDelay then falls back to _echoDelayMs.
    if (milliseconds > 0)
        _answerDelays.insert(type, milliseconds);
    else
        _answerDelays.remove(type);
}

int TestServer::answerDelay(const QString& type) const {
    return _answerDelays.value(type, _echoDelayMs);
}

void TestServer::setLeftUnread(const QString& type, bool on) {
    if (on)
        _leftUnreadTypes.insert(type);
    else
        _leftUnreadTypes.remove(type);
}

void TestServer::takeInUnread() {
    // A sender that has gone since still has its message answered to the store.
    const QList<Unread> unread = std::exchange(_unread, {});
    for (const Unread& message : unread) {
        answerChange(message.link, message.message);
    }
}

void TestServer::setTransactionsBooked(qint64 storeId, bool on) {
    // The memory keeps the opposite flag: switching booking on writes false.
    store(storeId).memory.insert(QStringLiteral("transactionsOff"), !on);
}

QVariantList TestServer::customerTransactions(qint64 storeId) const {
    const auto found = _stores.constFind(storeId);
    return found == _stores.constEnd() ? QVariantList()
                                       : testserver::customerTransactions(found->memory);
}

void TestServer::answerChange(const Link& link, const QVariantMap& message) {
    // The message stays in the received list, but nothing is changed, numbered or sent.
    if (_echoMode == EchoMode::Drop) {
        return;
    }
    Store& target = store(link.accountId);
    // Copied into the store's memory before every answer, so a refusal switched on or off between
    // two messages applies to the next one.
    for (auto it = _refusedBulk.constBegin(); it != _refusedBulk.constEnd(); ++it) {
        target.memory.insert(testserver::failBulkKey(it.key()), it.value());
    }
    testserver::AnswerContext context{
        link.accountId, target.memory, [this](const QString& path, const QByteArray& bytes) {
            testserver::HttpState::of(*this).media.insert(path, bytes);
        }};
    // Taken by value, because number() writes the id into the broadcast before it is queued or
    // sent.
    for (testserver::Outgoing outgoing : testserver::answerFor(message, context)) {
        // Numbering happens now even if delivery is delayed or withheld, so a sync request in
        // between already gets the entry from the log.
        if (outgoing.numbered) {
            number(link.accountId, outgoing.broadcast);
            // number() has just appended the entry, so last() is this answer's.
            target.log.last().answered = true;
        }
        Pending pending{link.accountId, link.id, outgoing};
        const int delayMs = answerDelay(message.value(QStringLiteral("type")).toString());
        // Withholding wins over any delay set for the type.
        if (_echoMode == EchoMode::Withhold) {
            _withheld << pending;
        } else if (delayMs > 0) {
            // The answer is captured by value, since it outlives this call. Naming this as context
            // drops the timer if the server is destroyed first.
            QTimer::singleShot(delayMs, this, [this, pending] { deliver(pending); });
        } else {
            deliver(pending);
        }
    }
}

void TestServer::deliver(const Pending& pending) {
    const QString text = toText(pending.outgoing.broadcast);
    // Both copies carry the same "temporaryId", which lets a test see how a device takes a
    // repeated frame.
    const int times = _duplicateEchoes ? 2 : 1;
    for (int i = 0; i < times; ++i) {
        if (pending.outgoing.audience == testserver::Outgoing::Audience::SenderOnly) {
            sendToLink(pending.senderLinkId, text);
        } else {
            sendToStore(pending.storeId, text);
        }
    }
}

void TestServer::sendBatch(int linkId, qint64 storeId, qint64 afterId, bool asResponse) {
    const Store& source = store(storeId);
    QVariantList entries;
    bool hasMore = false;
    for (const BacklogEntry& entry : source.log) {
        if (entry.id <= afterId) {
            continue;
        }
        // Checked only when a further entry exists, so a batch that just fits reports no more.
        // With a batch size of 2 and entries 5, 6 and 7, a request after 4 gets 5 and 6 with
        // "hasMore" true, and the next one, after 6, gets 7 with false.
        if (entries.size() >= _batchSize) {
            hasMore = true;
            break;
        }
        entries << QVariantMap{{QStringLiteral("id"), entry.id},
                               {QStringLiteral("data"), entry.data}};
    }
    QVariantMap frame;
    if (asResponse) {
        frame.insert(QStringLiteral("type"), QStringLiteral("sync_response"));
    } else {
        frame.insert(QStringLiteral("message"), QStringLiteral("tempDate"));
    }
    frame.insert(QStringLiteral("tempData"), entries);
    frame.insert(QStringLiteral("hasMore"), hasMore);
    if (source.currentTurn) {
        frame.insert(QStringLiteral("currentTurn"), *source.currentTurn);
        frame.insert(QStringLiteral("turnResetTime"), source.turnResetTime);
    }
    sendToLink(linkId, toText(frame));
}

void TestServer::sendToStore(qint64 storeId, const QString& text) {
    for (const Link& link : std::as_const(_links)) {
        if (link.accountId != storeId) {
            continue;
        }
        // The link is compared first, so the test's function sees only frames meant for its own
        // link. Frames sent straight through sendToLink, such as a pong or a sync answer, do not
        // pass this check.
        if (_lostOnLink && link.id == _lossLinkId &&
            _lostOnLink(QJsonDocument::fromJson(text.toUtf8()).object().toVariantMap())) {
            continue;
        }
        sendToLink(link.id, text);
    }
}

void TestServer::sendToLink(int linkId, const QString& text) {
    // Silencing stops every outgoing frame, while incoming ones are still recorded and changes
    // still numbered.
    if (_silenced) {
        return;
    }
    const auto found = _links.constFind(linkId);
    // A link that closed since a delayed or withheld answer was made is passed over.
    if (found != _links.constEnd() && found->socket->state() == QAbstractSocket::ConnectedState) {
        found->socket->sendTextMessage(text);
    }
}

TestServer::Store& TestServer::store(qint64 storeId) {
    // The [] creates a store with default values on first use, so no caller has to register one.
    return _stores[storeId];
}

qint64 TestServer::number(qint64 storeId, QVariantMap& broadcast) {
    Store& target = store(storeId);
    // Ids rise by one per store, which keeps the log in order for sendBatch unless
    // setNextTemporaryId moves the counter back.
    const qint64 id = target.nextTemporaryId++;
    broadcast.insert(QStringLiteral("temporaryId"), id);
    // Logged after the id is inserted, so the stored data carries its own "temporaryId".
    target.log << BacklogEntry{id, broadcast};
    // A later download and sign-in hold what the broadcast changed.
    testserver::followInDownload(target.memory, broadcast);
    testserver::followInAccount(target.memory, broadcast);
    testserver::followTableOrders(target.memory, broadcast);
    return id;
}
