#include "link/server_link.h"

#include "constants.h"
#include "bus/bus_events.h"
#include "bus/safe_background_service.h"
#include "link/link_status.h"
#include "util/application_end.h"
#include "util/json_number.h"

#include <QDateTime>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QWebSocket>

#include <algorithm>
#include <exception>
#include <utility>

namespace {

const QString kStatusKey = QStringLiteral("text");

QString compactJson(const QVariantMap& map) {
    return QString::fromUtf8(
        QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact));
}

bool isBacklogFrame(const QVariantMap& frame) {
    return frame.value(QStringLiteral("message")).toString() == QLatin1String("tempDate") ||
           frame.value(QStringLiteral("type")).toString() == QLatin1String("sync_response");
}

bool isPresent(const QVariantMap& data, const QString& key) {
    const auto found = data.constFind(key);
    return found != data.constEnd() && found->isValid() && !found->isNull();
}

// A live broadcast's running number; 0 when it carries none (or none that reads, which its
// handling refuses).
qint64 runningNumberOf(const QVariantMap& frame) {
    const QString key = QStringLiteral("temporaryId");
    if (!isPresent(frame, key)) {
        return 0;
    }
    return jsonnum::readWhole(frame.value(key)).value_or(0);
}

QPointer<ServerLink>& processLink() {
    static QPointer<ServerLink> link;
    return link;
}

ServerLink::SessionRefusedHandler& sessionRefusedHandler() {
    static ServerLink::SessionRefusedHandler handler;
    return handler;
}

}  // namespace

ServerLink::ServerLink(SafeBackgroundService& bus, LinkDatabase& database, QString deviceId,
                       QObject* parent)
    : QObject(parent),
      _bus(bus),
      _database(database),
      _adapter(bus),
      _handler(std::make_unique<BroadcastHandler>(database, _adapter, std::move(deviceId))),
      _nowMs([] { return QDateTime::currentMSecsSinceEpoch(); }),
      _siteApi([] { return constants::siteAPI(); }) {
    _retry.setSingleShot(true);
    _connectTimeout.setSingleShot(true);
    _holdTimeout.setSingleShot(true);
    // A zero wait: the frames the socket has already read arrive before it fires.
    _liveDrain.setSingleShot(true);
    _liveDrain.setInterval(0);
    connect(&_liveDrain, &QTimer::timeout, this, &ServerLink::drainLiveFrames);
    _nextSlice.setSingleShot(true);
    _nextSlice.setInterval(0);
    connect(&_nextSlice, &QTimer::timeout, this, &ServerLink::applyNextSlice);
    setTimings(LinkTimings{});
    connect(&_heartbeat, &QTimer::timeout, this, &ServerLink::heartbeatTick);
    connect(&_retry, &QTimer::timeout, this, &ServerLink::connectDesktopWebSocket);
    connect(&_connectTimeout, &QTimer::timeout, this, [this] {
        if (_connecting && _channel) {
            onAttemptFailed(_channel, QStringLiteral("connection timed out"));
        }
    });
    connect(&_holdTimeout, &QTimer::timeout, this, &ServerLink::onBacklogOverdue);
}

ServerLink::~ServerLink() {
    dropChannel();
}

QString ServerLink::linkAddress(const QString& siteApi, const LinkAccount& account) {
    QString address = siteApi;
    if (address.startsWith(QLatin1String("https"))) {
        address.replace(0, 5, QStringLiteral("wss"));
    } else {
        const qsizetype at = address.indexOf(QLatin1String("http"));
        if (at >= 0) {
            address.replace(at, 4, QStringLiteral("ws"));
        }
    }
    if (address.endsWith(QLatin1Char('/'))) {
        address.chop(1);
    }
    const QString id = QString::number(account.id);
    return address + QStringLiteral("/ws/main/") + id + QLatin1Char('/') + id +
           QStringLiteral("/1/") + account.code + QLatin1Char('/');
}

void ServerLink::setTimings(const LinkTimings& timings) {
    _timings = timings;
    _heartbeat.setInterval(timings.heartbeatMs);
    _retry.setInterval(timings.retryDelayMs);
    _connectTimeout.setInterval(timings.connectTimeoutMs);
    _holdTimeout.setInterval(timings.backlogHoldMs);
}

void ServerLink::setClock(std::function<qint64()> nowMs) {
    _nowMs = nowMs;
    _handler->setClock(std::move(nowMs));
}

void ServerLink::setSiteApi(std::function<QString()> siteApi) {
    _siteApi = std::move(siteApi);
}

void ServerLink::start() {
    // The bus may outlive the link (it is deleted as the application ends, before the pages).
    _bus.setHandler(
        [self = QPointer<ServerLink>(this)](const QString& name, const QVariantMap& data) {
            if (self) {
                self->handleBusRequest(name, data);
            }
        });
    QMetaObject::invokeMethod(this, &ServerLink::connectDesktopWebSocket, Qt::QueuedConnection);
}

void ServerLink::handleBusRequest(const QString& name, const QVariantMap& data) {
    if (name == busevent::sendMessage) {
        const QVariant message = data.value(QStringLiteral("message"));
        if (!message.isValid() || message.isNull() || !_channel || !_connected) {
            return;  // nothing is queued: the sending screen learns it by its own time-out
        }
        const QString text = message.typeId() == QMetaType::QVariantMap
                                 ? compactJson(message.toMap())
                                 : message.toString();
        send(text, "Desktop WebSocket send error: ");
    } else if (name == busevent::syncProducts) {
        connectDesktopWebSocket();
    }
}

void ServerLink::setStatus(const QString& text) {
    _bus.emitLocal(busevent::updateSituation, {{kStatusKey, text}});
    emit statusChanged(text);
}

void ServerLink::clearFlags() {
    _connected = false;
    _connecting = false;
}

void ServerLink::dropChannel() {
    _heartbeat.stop();
    _connectTimeout.stop();
    forgetBacklogState();
    ++_channelNumber;
    // Frames held behind a hole go with their channel, never applied over it: not recorded as
    // applied, so the next link's backlog brings them again, in order.
    _holdTimeout.stop();
    _holding = false;
    if (const int held = int(std::exchange(_heldFrames, {}).size()); held > 0) {
        qInfo() << "Desktop WebSocket held frames dropped with their channel:" << held;
    }
    // Read on the channel that is going and not handled yet: not recorded as applied, so the
    // backlog brings them again.
    const int dropped = int(std::exchange(_waitingFrames, {}).size());
    if (dropped > 0) {
        qInfo() << "Desktop WebSocket frames dropped with their channel:" << dropped;
        reportHandled(dropped);
    }
    if (QWebSocket* old = _channel.data()) {
        // Cut the old channel off first, so none of its late events can touch the new one.
        old->disconnect(this);
        old->abort();
        old->deleteLater();
    }
    _channel = nullptr;
}

void ServerLink::connectDesktopWebSocket() {
    if (_connected || _connecting) {
        return;
    }
    _retry.stop();
    _connecting = true;
    setStatus(linkstatus::connectingText());
    dropChannel();

    try {
        _account = _database.firstAccount();
    } catch (const std::exception& error) {
        onAttemptFailed(nullptr, QString::fromUtf8(error.what()));
        return;
    }
    if (!_account) {
        _connecting = false;
        setStatus(linkstatus::connectingText());
        return;  // signed out: no retry until someone connects again
    }

    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    _channel = socket;
    connect(socket, &QWebSocket::connected, this, [this, socket] { onConnected(socket); });
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this, socket](QAbstractSocket::SocketError) {
                // The socket may report the server's closing as an error before it is closed.
                if (onSessionRefused(socket)) {
                    return;
                }
                if (_connecting) {
                    onAttemptFailed(socket, socket->errorString());
                } else {
                    onChannelLost(socket, QStringLiteral("Desktop WebSocket stream error: ") +
                                              redact(socket->errorString()));
                }
            });
    connect(socket, &QWebSocket::disconnected, this, [this, socket] {
        if (onSessionRefused(socket)) {
            return;
        }
        if (_connecting) {
            onAttemptFailed(socket, QStringLiteral("the connection closed"));
        } else {
            onChannelLost(socket, QStringLiteral("Desktop WebSocket stream closed"));
        }
    });
    connect(socket, &QWebSocket::textMessageReceived, this,
            [this, socket](const QString& text) { onFrame(socket, text); });
    _connectTimeout.start();
    socket->open(QUrl(linkAddress(_siteApi(), *_account)));
}

void ServerLink::onConnected(QWebSocket* socket) {
    if (socket != _channel || !_connecting) {
        return;
    }
    _connectTimeout.stop();
    _connected = true;
    _connecting = false;
    _lastMessageTime = _nowMs();
    _heartbeat.start();
    // The server sends the first backlog page unasked; when none comes it is asked for.
    _pageDue = true;
    _holdTimeout.start();
    setStatus(linkstatus::onlineText());
    // The account id only: the address carries the code.
    qInfo().noquote() << "Desktop WebSocket connected for account" << _account->id;
}

void ServerLink::onAttemptFailed(QWebSocket* socket, const QString& error) {
    if (socket && socket != _channel) {
        return;  // a replaced attempt
    }
    qWarning().noquote() << "Desktop WebSocket connection failed: " + redact(error);
    dropChannel();
    clearFlags();
    setStatus(linkstatus::connectingText());
    scheduleRetry();
}

ServerLink::SessionRefusedHandler ServerLink::setSessionRefusedHandler(
    SessionRefusedHandler handler) {
    return std::exchange(sessionRefusedHandler(), std::move(handler));
}

bool ServerLink::onSessionRefused(QWebSocket* socket) {
    if (socket != _channel || socket->closeCode() != QWebSocketProtocol::CloseCodePolicyViolated) {
        return false;
    }
    qWarning() << "Desktop WebSocket refused: the session of this account has ended";
    dropChannel();
    clearFlags();
    setStatus(linkstatus::connectingText());
    // Signed out after this event is done, outside the socket's own signal. Without a handler
    // (or an account) it retries as for a lost link.
    QMetaObject::invokeMethod(
        this,
        [this] {
            const SessionRefusedHandler& signOut = sessionRefusedHandler();
            if (!signOut || !signOut(nullptr)) {
                scheduleRetry();
            }
        },
        Qt::QueuedConnection);
    return true;
}

void ServerLink::onChannelLost(QWebSocket* socket, const QString& why) {
    if (socket != _channel) {
        return;
    }
    qWarning().noquote() << why;
    dropChannel();
    clearFlags();
    setStatus(linkstatus::connectingText());
    scheduleRetry();
}

void ServerLink::scheduleRetry() {
    _retry.start();
}

void ServerLink::closeForLogout() {
    _retry.stop();
    _holdTimeout.stop();
    _holding = false;
    _heldFrames.clear();  // the old account's broadcasts must not reach the new one
    _liveDrain.stop();
    _liveFrames.clear();
    // What is left of a burst under way belongs to the old account too.
    _bursts.clear();
    _nextSlice.stop();
    dropChannel();
    clearFlags();
    _account.reset();
    setStatus(linkstatus::connectingText());
    reportHandled(0);
}

void ServerLink::followAccount() {
    closeForLogout();
    connectDesktopWebSocket();  // without an account it stays down, with no retry
}

ReconnectNotice ServerLink::triggerManualReconnect(LinkStatusHolder& state) {
    // Online is said only of a link that is open now: a state left online by a link that has
    // gone meanwhile is corrected and the link opened anew.
    if (state.online() && _connected && _channel &&
        _channel->state() == QAbstractSocket::ConnectedState) {
        _bus.invoke(busevent::syncProducts, {});
        return {ReconnectNotice::Kind::Success, QStringLiteral("اتصال با سرور برقرار و آنلاین است"),
                2};
    }
    state.setTextMain(linkstatus::connectingText());
    clearFlags();
    connectDesktopWebSocket();
    return {ReconnectNotice::Kind::Info,
            QStringLiteral("در حال تلاش برای برقراری ارتباط با سرور..."), 3};
}

void ServerLink::heartbeatTick() {
    if (!_connected || !_channel) {
        _heartbeat.stop();
        return;
    }
    send(QStringLiteral("{\"type\":\"ping\"}"), "Desktop ping send error: ");
    const qint64 silentSeconds = (_nowMs() - _lastMessageTime) / 1000;
    if (silentSeconds > _timings.silenceLimitSeconds) {
        qWarning() << "⚠️ Desktop Heartbeat timeout: reconnecting...";
        dropChannel();
        clearFlags();
        connectDesktopWebSocket();
    }
}

void ServerLink::send(const QString& text, const char* errorPrefix) {
    if (!_channel) {
        return;
    }
    const qint64 written = _channel->sendTextMessage(text);
    if (written < 0 || (written == 0 && !text.isEmpty())) {
        qWarning().noquote() << QString::fromLatin1(errorPrefix) + redact(_channel->errorString());
    }
}

QString ServerLink::redact(const QString& text) const {
    QString safe = text;
    if (_account && !_account->code.isEmpty()) {
        safe.replace(_account->code, QStringLiteral("***"));
    }
    return safe;
}

void ServerLink::onFrame(QWebSocket* socket, const QString& text) {
    if (socket != _channel) {
        return;
    }
    _lastMessageTime = _nowMs();
    if (busyApplying()) {
        _waitingFrames << text;
        return;
    }
    handleFrame(text);
}

void ServerLink::handleFrame(const QString& text) {
    try {
        QJsonParseError parseError{};
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
        if (!document.isObject()) {
            qWarning().noquote() << "Desktop WebSocket frame dropped: not a JSON object (" +
                                        parseError.errorString() + QLatin1Char(')');
            reportHandled(1);
            return;
        }
        const QVariantMap frame = document.object().toVariantMap();
        if (frame.value(QStringLiteral("type")).toString() == QLatin1String("pong")) {
            reportHandled(1);
            return;
        }
        // A link whose account has signed out (or been replaced) is closed: its broadcasts
        // belong to another store's copy.
        const std::optional<LinkAccount> account = _database.firstAccount();
        if (!account || account != _account) {
            qInfo() << "Desktop WebSocket closed: the account it was opened for is gone";
            followAccount();
            reportHandled(1);
            return;
        }
        // No Settings row (signed out, or sign-in still writing it) counts as not first run.
        const bool firstRun = _database.firstRun().value_or(false);
        if (isBacklogFrame(frame)) {
            // Live frames read before it keep their place ahead of it: when they take more than
            // a slice, the page waits for them (only for a burst: frames still waiting behind
            // this one come after it).
            drainLiveFrames();
            if (!_bursts.empty()) {
                _waitingFrames.prepend(text);
                return;
            }
            replay(frame, firstRun);
        } else if (_holding) {
            _heldFrames << frame;
        } else {
            // Handled, and reported, with the frames read together with it.
            _liveFrames << frame;
            _liveDrain.start();
            return;
        }
    } catch (const std::exception& error) {
        qWarning().noquote() << "Desktop WebSocket frame failed: " +
                                    redact(QString::fromUtf8(error.what()));
        waitForPageAgain();
    }
    reportHandled(1);
}

void ServerLink::handleLive(const QList<QVariantMap>& frames) {
    QList<QueuedBroadcast> burst;
    burst.reserve(frames.size());
    for (const QVariantMap& frame : frames) {
        burst.append(QueuedBroadcast{frame});
    }
    applyBurst(std::move(burst), {}, true);
}

void ServerLink::applyBurst(QList<QueuedBroadcast> burst, std::function<void()> then, bool live) {
    auto pending = std::make_shared<PendingBurst>();
    pending->outcomes.assign(static_cast<size_t>(burst.size()), BroadcastHandler::Outcome::Failed);
    pending->burst = std::move(burst);
    pending->then = std::move(then);
    pending->channel = _channelNumber;
    pending->live = live;
    _bursts.push_back(std::move(pending));
    if (_bursts.size() == 1) {
        // The first slice at once: a burst of one slice is applied before this returns.
        applyNextSlice();
    }
}

void ServerLink::applyNextSlice() {
    if (_bursts.empty()) {
        handleWaitingFrames();
        return;
    }
    const std::shared_ptr<PendingBurst> current = _bursts.front();
    if (current->next < current->burst.size()) {
        bool sameAccount = current->next == 0;
        if (!sameAccount) {
            // The account may have changed between slices: none of its broadcasts may land in
            // another account's copy. Not recorded as applied, so the backlog brings them again.
            try {
                sameAccount = _account && _database.firstAccount() == _account;
            } catch (const std::exception& error) {
                qWarning().noquote() << "Desktop WebSocket burst stopped: " +
                                            redact(QString::fromUtf8(error.what()));
            }
        }
        if (sameAccount && current->live) {
            _handler->processSlice(
                current->burst, current->next, current->outcomes,
                [this, &current](qsizetype index) { return liveFrameMayApply(*current, index); });
            holdRestOfBurst(*current);
        } else if (sameAccount) {
            _handler->processSlice(current->burst, current->next, current->outcomes);
        } else {
            qInfo() << "Desktop WebSocket burst stopped: the account changed";
            current->next = current->burst.size();
            current->then = nullptr;  // nor is anything asked of the old store's link
        }
    }
    // A listener of the slice's events may have signed out, which forgets every burst.
    if (_bursts.empty() || _bursts.front() != current) {
        return;
    }
    if (current->next < current->burst.size()) {
        _nextSlice.start();
        return;
    }
    _bursts.pop_front();
    if (current->then && current->channel == _channelNumber) {
        try {
            current->then();
        } catch (const std::exception& error) {
            qWarning().noquote() << "Desktop WebSocket frame failed: " +
                                        redact(QString::fromUtf8(error.what()));
            waitForPageAgain();
        }
    }
    if (!_bursts.empty() || !_waitingFrames.isEmpty()) {
        // The next burst, or the frames read meanwhile, after the event loop has had its turn.
        _nextSlice.start();
        return;
    }
    reportHandled(0);
}

void ServerLink::handleWaitingFrames() {
    while (_bursts.empty() && !_waitingFrames.isEmpty()) {
        handleFrame(_waitingFrames.takeFirst());
    }
    reportHandled(0);
}

void ServerLink::reportHandled(int frames) {
    _unreportedFrames += frames;
    if (busyApplying()) {
        return;
    }
    for (int reported = std::exchange(_unreportedFrames, 0); reported > 0; --reported) {
        emit frameHandled();
    }
}

void ServerLink::drainLiveFrames() {
    _liveDrain.stop();
    const QList<QVariantMap> frames = std::exchange(_liveFrames, {});
    if (frames.isEmpty()) {
        return;
    }
    try {
        // Checked when each was read; the account may have changed since. Dropped frames are not
        // recorded as applied, so the backlog brings them again.
        if (_account && _database.firstAccount() == _account) {
            handleLive(frames);
        } else {
            qInfo() << "Desktop WebSocket frames dropped: the account changed";
        }
    } catch (const std::exception& error) {
        qWarning().noquote() << "Desktop WebSocket frame failed: " +
                                    redact(QString::fromUtf8(error.what()));
    }
    reportHandled(int(frames.size()));
}

void ServerLink::replay(const QVariantMap& frame, bool firstRun) {
    // A page came: the request waiting for one, if any, is answered by it.
    const std::optional<qint64> askedAfter = std::exchange(_askedAfter, std::nullopt);
    const bool answersRequest = askedAfter && frame.value(QStringLiteral("type")).toString() ==
                                                  QLatin1String("sync_response");
    _pageDue = false;
    _asks = 0;
    setStatus(linkstatus::updatingText());
    if (isPresent(frame, QStringLiteral("currentTurn"))) {
        const auto turn = jsonnum::readWhole(frame.value(QStringLiteral("currentTurn")));
        if (!turn) {
            throw LinkDatabaseError("currentTurn is not a number");
        }
        _database.updateCurrentTurnIfGreater(static_cast<int>(*turn));
    }
    if (isPresent(frame, QStringLiteral("turnResetTime"))) {
        const QString resetTime = frame.value(QStringLiteral("turnResetTime")).toString().trimmed();
        if (!resetTime.isEmpty()) {
            _database.updateTurnResetTime(resetTime);
        }
    }

    struct Entry {
        qint64 id = 0;
        QVariant data;
    };
    std::vector<Entry> entries;
    const QVariant listValue = frame.value(QStringLiteral("tempData"));
    if (listValue.isValid() && !listValue.isNull()) {
        if (listValue.typeId() != QMetaType::QVariantList) {
            throw LinkDatabaseError("tempData is not a list");
        }
        for (const QVariant& item : listValue.toList()) {
            const QVariantMap entry = item.toMap();
            qint64 id = 0;
            const QVariant idValue = entry.value(QStringLiteral("id"));
            if (idValue.isValid() && !idValue.isNull()) {
                const auto given = jsonnum::readWhole(idValue);
                if (!given) {
                    throw LinkDatabaseError("a backlog id is not a number");
                }
                id = *given;
            }
            entries.push_back(Entry{id, entry.value(QStringLiteral("data"))});
        }
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.id < b.id; });

    const QVariant hasMore = frame.value(QStringLiteral("hasMore"));
    const bool more = hasMore.typeId() == QMetaType::Bool && hasMore.toBool();

    // What the link asks next, once the page is applied.
    auto finish = [this, more, firstRun, answersRequest](qint64 marker) {
        if (firstRun) {
            _database.clearFirstRun();
        }
        const bool askMore = more && marker > 0 && _channel;
        if (askMore) {
            // Live broadcasts wait until the backlog is drained, so they apply in order.
            askForBacklog(marker, true);
        } else {
            if (answersRequest) {
                checkUnfillableHole();
            }
            releaseHeldFrames();
            askForHoles();
        }
        // While frames are held (behind the next page, or behind a hole a held frame showed
        // again) the screens go on saying the link is updating.
        setStatus(_holding ? linkstatus::updatingText() : linkstatus::onlineText());
    };

    if (_database.lastAppliedId() == 0) {
        // Nothing was ever recorded here: the first download holds this state already.
        qint64 greatest = 0;
        for (const Entry& entry : entries) {
            greatest = std::max(greatest, entry.id);
        }
        if (greatest > 0) {
            _database.storeAppliedId(greatest);
        }
        _appliedThrough = -1;
        finish(0);
        return;
    }
    // An entry is skipped only when that very id was applied here (or it predates the first
    // number this device recorded, which its first download already held). So a broadcast that
    // failed before is tried again, and none is skipped because a later one moved the marker
    // past it.
    const qint64 baseline = _database.firstAppliedId();
    QList<QueuedBroadcast> burst;
    for (const Entry& entry : entries) {
        if (entry.id <= baseline || _database.wasApplied(entry.id)) {
            continue;
        }
        // An entry without a broadcast has nothing to apply; it is still recorded, in its
        // place, so what this device holds is always a prefix of the backlog.
        burst.append(QueuedBroadcast{entry.data.toMap(), true, entry.id});
    }
    // The page holds every broadcast of the store from where it starts to its last entry: right
    // after the number asked when it answers a request, else from its first entry. An answer
    // with nothing more to come holds everything after the number asked, so all this device
    // applied meanwhile is accounted for too. Where the page joins what is held here, what is
    // held reaches its end; failed entries are passed over for this link (the next link's
    // backlog tries them again), so a broadcast that keeps failing cannot make the link ask for
    // the same page forever.
    const qint64 from = answersRequest    ? *askedAfter
                        : entries.empty() ? -1
                                          : entries.front().id - 1;
    const qint64 last = entries.empty() ? from : entries.back().id;
    applyBurst(std::move(burst), [this, from, last, answersRequest, more, finish] {
        const qint64 held = appliedThrough();
        if (from >= 0 && from <= held) {
            qint64 to = last;
            if (answersRequest && !more) {
                to = std::max(to, _database.lastAppliedId());
            }
            _appliedThrough = std::max(held, to);
        }
        // The next page starts after what is held without a hole, never merely after the
        // highest number applied: a hole behind that is fetched too.
        finish(appliedThrough());
    });
}

qint64 ServerLink::appliedThrough() {
    if (_appliedThrough < 0) {
        _appliedThrough = _database.appliedRunEnd();
    }
    while (_appliedThrough > 0 && _database.wasApplied(_appliedThrough + 1)) {
        ++_appliedThrough;
    }
    return _appliedThrough;
}

void ServerLink::askForBacklog(qint64 after, bool holdLive) {
    _askedAfter = after;
    _pageDue = true;
    ++_asks;
    if (holdLive) {
        _holding = true;
    }
    _holdTimeout.start();
    send(compactJson({{QStringLiteral("type"), QStringLiteral("sync_request")},
                      {QStringLiteral("last_temp_id"), after}}),
         "Error requesting next batch on Desktop: ");
}

void ServerLink::askForHoles() {
    if (_askedAfter || !_connected || !_channel) {
        return;
    }
    const qint64 held = appliedThrough();
    if (held > 0 && _database.lastAppliedId() > held) {
        qInfo() << "Broadcasts missing after" << held << ": asking the backlog for them";
        askForBacklog(held, false);
    }
}

void ServerLink::onBacklogOverdue() {
    // Live broadcasts held meanwhile stay held: applied now, they would land over the hole.
    if (!_connected || !_channel || (!_pageDue && !_holding)) {
        return;
    }
    if (_pageDue && _asks >= kBacklogAsks) {
        qWarning() << "Backlog pages unanswered: connecting anew";
        dropChannel();
        clearFlags();
        setStatus(linkstatus::connectingText());
        scheduleRetry();
        return;
    }
    try {
        // A device that holds no number yet takes none from the backlog.
        const qint64 held = appliedThrough();
        if (held > 0) {
            askForBacklog(held, _holding);
        } else {
            _pageDue = false;
            releaseHeldFrames();
        }
    } catch (const std::exception& error) {
        qWarning().noquote() << "Backlog request failed: " +
                                    redact(QString::fromUtf8(error.what()));
        _holdTimeout.start();
    }
}

void ServerLink::waitForPageAgain() {
    // Frames held behind a page that broke stay held; the page is asked for again when the
    // wait ends, and after three asks the link is opened anew.
    if (_holding && _connected && _channel) {
        _pageDue = true;
        _holdTimeout.start();
    }
}

bool ServerLink::liveFrameMayApply(PendingBurst& pending, qsizetype index) {
    if (index > 0) {
        const qint64 previous = runningNumberOf(pending.burst.at(index - 1).data);
        if (previous > 0) {
            if (pending.outcomes[static_cast<size_t>(index - 1)] ==
                BroadcastHandler::Outcome::Failed) {
                // Its number stays missing: the backlog brings it again before the rest.
                _appliedThrough = -1;
                pending.halted = true;
                return false;
            }
            noteSettled(previous);
        }
    }
    const qint64 number = runningNumberOf(pending.burst.at(index).data);
    if (number <= 0) {
        return true;
    }
    const qint64 held = appliedThrough();
    // A device that holds no number yet (its first page still to come) takes frames as they
    // come; one already held is skipped by the handler.
    if (held <= 0 || number <= held + 1) {
        return true;
    }
    pending.halted = true;
    return false;
}

void ServerLink::noteSettled(qint64 number) {
    if (_appliedThrough >= 0 && number == _appliedThrough + 1) {
        _appliedThrough = number;
    }
}

void ServerLink::holdRestOfBurst(PendingBurst& pending) {
    if (!pending.halted) {
        if (pending.next == pending.burst.size() && pending.next > 0) {
            const qsizetype last = pending.next - 1;
            const qint64 number = runningNumberOf(pending.burst.at(last).data);
            if (number > 0) {
                if (pending.outcomes[static_cast<size_t>(last)] ==
                    BroadcastHandler::Outcome::Failed) {
                    _appliedThrough = -1;
                } else {
                    noteSettled(number);
                }
            }
        }
        return;
    }
    QList<QVariantMap> rest;
    for (qsizetype i = pending.next; i < pending.burst.size(); ++i) {
        rest.append(pending.burst.at(i).data);
    }
    pending.next = pending.burst.size();
    _heldFrames = rest + _heldFrames;
    holdBehindHole();
}

void ServerLink::holdBehindHole() {
    _holding = true;
    setStatus(linkstatus::updatingText());
    if (!_holdTimeout.isActive()) {
        _holdTimeout.start();
    }
    if (_askedAfter || !_connected || !_channel) {
        return;  // the page asked for (or the next link's backlog) fills the hole first
    }
    const qint64 held = appliedThrough();
    qInfo() << "Broadcasts missing after" << held << ": holding later ones until the backlog"
            << "brings them";
    askForBacklog(held, true);
}

void ServerLink::checkUnfillableHole() {
    const qint64 held = appliedThrough();
    for (const QVariantMap& frame : std::as_const(_heldFrames)) {
        const qint64 number = runningNumberOf(frame);
        if (number <= 0) {
            continue;
        }
        if (number > held + 1) {
            // The whole answer came and the hole is still there: the server no longer holds
            // those broadcasts. Kept for ever, the hole would stop every later one; the store is
            // downloaded anew instead, and this link goes on after it meanwhile.
            qWarning() << "Broadcasts" << held + 1 << "to" << number - 1
                       << "are not in the backlog: the store must be downloaded anew";
            // Named by its account: heard a turn later, it is for that store alone.
            _bus.emitLocal(busevent::storeDownloadNeeded,
                           {{QStringLiteral("from"), held + 1},
                            {QStringLiteral("to"), number - 1},
                            {QStringLiteral("accountId"), _account ? _account->id : 0}});
            _appliedThrough = number - 1;
        }
        return;
    }
}

void ServerLink::forgetBacklogState() {
    _appliedThrough = -1;
    _askedAfter.reset();
    _pageDue = false;
    _asks = 0;
}

void ServerLink::releaseHeldFrames() {
    _holdTimeout.stop();
    _holding = false;
    const QList<QVariantMap> held = std::exchange(_heldFrames, {});
    if (held.isEmpty()) {
        return;
    }
    // They came over the link of _account: none may land in another account's copy. Dropped
    // frames are not recorded as applied, so the backlog brings them again.
    bool sameAccount = false;
    try {
        sameAccount = _account && _database.firstAccount() == _account;
    } catch (const std::exception& error) {
        qWarning().noquote() << "Desktop WebSocket held frames dropped: " +
                                    redact(QString::fromUtf8(error.what()));
        return;
    }
    if (!sameAccount) {
        qInfo() << "Desktop WebSocket held frames dropped: the account changed";
        return;
    }
    handleLive(held);
}

ServerLink* desktopLink() {
    return processLink().data();
}

void initDesktopWebSocket(LinkDatabase& database, const QString& deviceId) {
    delete processLink().data();
    processLink() = new ServerLink(constants::newService(), database, deviceId);
    // Its socket goes before the application does, like the network managers.
    applicationend::deleteAtEnd(processLink());
    processLink()->start();
}

void linkFollowStoredAccount() {
    if (ServerLink* link = desktopLink()) {
        link->followAccount();
    }
}
