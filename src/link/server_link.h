#pragma once

#include "link/broadcast_handler.h"
#include "link/desktop_service_adapter.h"
#include "link/link_database.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

class LinkStatusHolder;
class QWebSocket;
class SafeBackgroundService;

// Intervals of the link. Tests shorten them or drive the ticks by hand.
struct LinkTimings {
    int heartbeatMs = 25000;
    int silenceLimitSeconds = 45;  // more than this many whole seconds of silence drops the link
    int retryDelayMs = 5000;
    int connectTimeoutMs = 10000;
    // Longest wait for a backlog page (the one a new link brings unasked, or one asked for):
    // the page is asked for again, the live broadcasts still held behind it (three asks, then
    // the link is opened anew).
    int backlogHoldMs = 30000;
};

// What the manual reconnect asks the UI to show.
struct ReconnectNotice {
    enum class Kind { Success, Info } kind = Kind::Info;
    QString text;
    int seconds = 0;
};

// The one WebSocket link of this device to the central server, for the signed-in account. It
// writes the bus's "sendMessage" requests to the server, hands every broadcast to the broadcast
// handler, replays backlog frames in order of their running numbers, keeps itself alive with a
// ping, drops a silent server and retries a failed connection. Its state goes out as status
// texts on the bus event "updateSituation".
//
// Broadcasts are applied in the store's order: a live broadcast whose running number lies
// beyond a hole in what this device holds is held, with every frame after it, until the
// backlog has filled the hole; only then do they apply. So an older broadcast never lands after
// a newer one that ended or changed its record (an order checked out, a sale deleted).
class ServerLink : public QObject {
    Q_OBJECT
public:
    ServerLink(SafeBackgroundService& bus, LinkDatabase& database, QString deviceId,
               QObject* parent = nullptr);
    ~ServerLink() override;

    // What the link does when the server refuses this account's session on the link (it closes
    // the link as a policy violation: the account's sessions were ended elsewhere). The window
    // installs the same sign-out as for an HTTP refusal; returns the handler it replaces.
    using SessionRefusedHandler = std::function<bool(QObject* context)>;
    static SessionRefusedHandler setSessionRefusedHandler(SessionRefusedHandler handler);

    // The link address for an account: "https" becomes "wss" (else "http" becomes "ws"), one
    // trailing "/" is dropped, then "/ws/main/<id>/<id>/1/<code>/".
    static QString linkAddress(const QString& siteApi, const LinkAccount& account);

    // Installs the bus handler and starts the first attempt (initDesktopWebSocket).
    void start();
    // Connects unless the link is up or an attempt is under way (connectDesktopWebSocket).
    void connectDesktopWebSocket();
    // The action behind the connection indicators: reconnects anew unless the state is online.
    ReconnectNotice triggerManualReconnect(LinkStatusHolder& state);
    // Closes the link with no retry: the account signed out.
    void closeForLogout();
    // The stored account changed (sign-in, sign-up, logout): the link of the previous account
    // closes, with whatever it still held, and one opens for the account now stored, if any.
    void followAccount();

    bool desktopSocketConnected() const { return _connected; }
    bool desktopSocketConnecting() const { return _connecting; }
    // Clears both flags, as the first download after sign-in does before it connects.
    void clearFlags();

    // ---- For tests ----
    void setTimings(const LinkTimings& timings);
    void setClock(std::function<qint64()> nowMs);
    void setSiteApi(std::function<QString()> siteApi);
    BroadcastHandler& handler() { return *_handler; }
    // One heartbeat tick, as the timer does it.
    void heartbeatTick();
    bool heartbeatActive() const { return _heartbeat.isActive(); }
    int heartbeatInterval() const { return _heartbeat.interval(); }
    bool retryPending() const { return _retry.isActive(); }
    bool holdingLiveFrames() const { return _holding; }
    // A burst is being applied a slice at a time, or frames read meanwhile wait their turn.
    bool busyApplying() const { return !_bursts.empty() || !_waitingFrames.isEmpty(); }

signals:
    // Every status text raised, also on the bus ("updateSituation").
    void statusChanged(const QString& text);
    // Every incoming frame has been handled (tests wait on it).
    void frameHandled();

private:
    void handleBusRequest(const QString& name, const QVariantMap& data);
    void setStatus(const QString& text);
    void dropChannel();
    void onConnected(QWebSocket* socket);
    void onAttemptFailed(QWebSocket* socket, const QString& error);
    void onChannelLost(QWebSocket* socket, const QString& why);
    // True when the server closed the channel refusing the session; the sign-out then follows.
    bool onSessionRefused(QWebSocket* socket);
    void onFrame(QWebSocket* socket, const QString& text);
    void replay(const QVariantMap& frame, bool firstRun);
    // Asks for the backlog after `after`; `holdLive` holds live broadcasts until the page comes.
    void askForBacklog(qint64 after, bool holdLive);
    // Asks for the backlog after the end of what is held here when something applied lies
    // beyond it (a backlog entry failed), unless a page is asked for already.
    void askForHoles();
    // A live frame lay beyond a hole: it and the frames after it are held, the screens say the
    // link is updating, and the backlog is asked for the hole unless a request is waiting.
    void holdBehindHole();
    // After a whole answer of the backlog: a held frame still beyond a hole means the server no
    // longer has what is missing; the store must be downloaded anew.
    void checkUnfillableHole();
    // The end of the unbroken run of broadcasts held here, as far as this link knows.
    qint64 appliedThrough();
    void onBacklogOverdue();
    // A page broke while frames were held: they stay held, and the page is asked for again
    // when the wait for it ends.
    void waitForPageAgain();
    void forgetBacklogState();
    // Live frames, applied in order, each once what comes before it is held here.
    void handleLive(const QList<QVariantMap>& frames);
    // Applies a burst a slice at a time, returning to the event loop between slices; `then`
    // runs once the whole burst is applied, unless the channel it came on was dropped first.
    // Bursts asked for meanwhile wait behind it, in order.
    void applyBurst(QList<QueuedBroadcast> burst, std::function<void()> then = {},
                    bool live = false);
    void applyNextSlice();
    // The frames read while a burst was applied, in order, once it is done.
    void handleWaitingFrames();
    void handleFrame(const QString& text);
    // Every incoming frame is reported handled once what it brought is applied.
    void reportHandled(int frames);
    void drainLiveFrames();
    void releaseHeldFrames();
    void scheduleRetry();
    void send(const QString& text, const char* errorPrefix);
    QString redact(const QString& text) const;

    SafeBackgroundService& _bus;
    LinkDatabase& _database;
    DesktopServiceAdapter _adapter;
    std::unique_ptr<BroadcastHandler> _handler;
    LinkTimings _timings;
    std::function<qint64()> _nowMs;
    std::function<QString()> _siteApi;

    QPointer<QWebSocket> _channel;  // the open channel, or the attempt under way
    std::optional<LinkAccount> _account;
    bool _connected = false;
    bool _connecting = false;
    qint64 _lastMessageTime = 0;
    QTimer _heartbeat;
    QTimer _retry;
    QTimer _connectTimeout;
    QTimer _holdTimeout;
    bool _holding = false;
    // Every broadcast up to this number is held here, or is known from a backlog page to be
    // none of this store's (-1: read from the database when next needed).
    qint64 _appliedThrough = -1;
    // The number the waiting request asked the backlog after.
    std::optional<qint64> _askedAfter;
    // A backlog page is expected: the one a new link brings unasked, or one asked for.
    bool _pageDue = false;
    // Requests sent since the last page came; past kBacklogAsks the link is opened anew.
    int _asks = 0;
    static constexpr int kBacklogAsks = 3;
    QList<QVariantMap> _heldFrames;
    // Live frames read together, applied as one burst once the read is done.
    QList<QVariantMap> _liveFrames;
    QTimer _liveDrain;
    // Bursts applied a slice at a time; the first is under way.
    struct PendingBurst {
        QList<QueuedBroadcast> burst;
        std::vector<BroadcastHandler::Outcome> outcomes;
        qsizetype next = 0;
        std::function<void()> then;
        quint64 channel = 0;  // _channelNumber when it was asked for
        // Live frames: each applies only once everything before it is held here.
        bool live = false;
        // A live frame of it lay beyond a hole: it and the rest were held.
        bool halted = false;
    };
    // Whether the live frame at `index` may apply now: it carries no running number, or the
    // number follows what is held here. Notes the frame before it as settled; false after a
    // numbered frame that failed (what follows would land over its hole).
    bool liveFrameMayApply(PendingBurst& pending, qsizetype index);
    // A settled broadcast (applied, already held, or refused by its branch) extends the run.
    void noteSettled(qint64 number);
    // After a slice of live frames: a halted burst's rest is held behind the hole; a whole one
    // notes its last frame as settled.
    void holdRestOfBurst(PendingBurst& pending);
    // Shared: a listener of a slice's events may sign out, which forgets the bursts.
    std::deque<std::shared_ptr<PendingBurst>> _bursts;
    QTimer _nextSlice;
    // Frames read while a burst was applied; handled after it, in order.
    QStringList _waitingFrames;
    int _unreportedFrames = 0;
    // Changes whenever a channel is dropped: what a replay asks after its burst belongs to the
    // channel its page came on.
    quint64 _channelNumber = 0;
};

// The process's link, made by initDesktopWebSocket() at start-up (none before, and none once the
// application has ended: it is deleted then, see util/application_end.h).
ServerLink* desktopLink();
// Creates the process's link over DB and starts it.
void initDesktopWebSocket(LinkDatabase& database, const QString& deviceId);
// The process's link follows the stored account (see ServerLink::followAccount); nothing when
// there is no link.
void linkFollowStoredAccount();
