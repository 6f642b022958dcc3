#pragma once

#include "server/broadcast_answers.h"

#include <QHash>
#include <QAbstractHttpServer>
#include <QList>
#include <QSet>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class QWebSocket;
class TestServer;

// The HTTP side of the double: the route table of http_routes, and WebSocket upgrades handed
// over to the link side (Qt 6.4 upgrades only requests that the server reports as handled).
class DoubleHttpServer : public QAbstractHttpServer {
public:
    explicit DoubleHttpServer(TestServer& owner) : _owner(owner) {}

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    TestServer& _owner;
};

// A stand-in for the central server, on 127.0.0.1: the HTTP endpoints of http_routes and the
// WebSocket link "/ws/main/<id>/<id>/1/<code>/" on the same port. It answers "ping" with "pong",
// keeps numbered broadcasts per store ("temporaryId"), answers "sync_request" with backlog
// batches, and answers each change message as broadcast_answers says (by default broadcast to
// every device of the store, the sender included). Tests steer it through the controls below.
class TestServer : public QObject {
    Q_OBJECT
public:
    struct ReceivedFrame {
        qint64 accountId = 0;
        int linkId = 0;
        QString text;
        QVariantMap json;  // empty when the text was not a JSON object
    };
    struct BacklogEntry {
        qint64 id = 0;
        QVariantMap data;
        // An answer to a device's message (its effect is in the books), not one a test put in.
        bool answered = false;
    };
    enum class EchoMode {
        Normal,    // answer at once (or after the echo delay)
        Withhold,  // number and keep the answer, send it only on releaseWithheld()
        Drop,      // the message is lost: no answer, nothing kept
    };

    explicit TestServer(QObject* parent = nullptr);
    ~TestServer() override;

    // Listens on 127.0.0.1; port 0 picks a free one. False when it cannot listen.
    bool start(quint16 port = 0);
    quint16 port() const { return _port; }
    // "http://127.0.0.1:<port>/": what SOLVANTA_SITE_API is set to.
    QString baseAddress() const;

    // Accounts whose links are accepted; a link with an unknown id or another code is closed.
    void addAccount(qint64 id, const QString& code);
    bool hasAccount(qint64 id) const;
    QString accountCode(qint64 id) const;
    // Whether a link account signs in with this code (an account with no store of the HTTP
    // routes, as the two-device harness makes).
    bool hasAccountCode(const QString& code) const;

    // ---- Backlog ----
    // Entries per backlog frame (default 50).
    void setBatchSize(int size) { _batchSize = size; }
    // Whether a new link gets a first backlog frame unasked, from the store's oldest entry, and
    // the store's supplier orders (default true).
    void setBacklogOnConnect(bool on) { _backlogOnConnect = on; }
    // Queue state the backlog frames carry ("currentTurn", "turnResetTime").
    void setStoreTurn(qint64 storeId, int currentTurn, const QString& turnResetTime);
    // The stock counts the double keeps for the store (product id -> count); sales lower them.
    void setStoreStock(qint64 storeId, const QHash<qint64, double>& stock);
    QHash<qint64, double> storeStock(qint64 storeId) const;
    // The next `count` answers to "sync_request" are lost on the way (the link stays open).
    void loseBacklogAnswers(int count) { _lostBacklogAnswers = count; }
    // The next running number the store gives out.
    void setNextTemporaryId(qint64 storeId, qint64 id);
    // Every numbered broadcast kept for the store, in number order.
    QList<BacklogEntry> storedBroadcasts(qint64 storeId) const;
    // The running number a download of the store reflects (its summary's "last_temp_id"): the
    // newest broadcast the store's books hold, never below `floor` (the fixture's own). What no
    // download kind carries, the supplier orders, a new link gets as they stand, to it alone and
    // not numbered, after its first backlog frame; so no order is announced again to the store.
    qint64 downloadMark(qint64 storeId, qint64 floor);

    // ---- Broadcasts ----
    // Numbers, keeps and sends a broadcast to every device of the store; returns its number.
    qint64 injectBroadcast(qint64 storeId, const QVariantMap& broadcast);
    // Numbers and keeps a broadcast without sending it: one the devices missed.
    qint64 addMissedBroadcast(qint64 storeId, const QVariantMap& broadcast);
    // Sends a backlog frame of the given entries to every device of the store.
    void sendBacklogFrame(qint64 storeId, const QList<BacklogEntry>& entries, bool hasMore,
                          const QVariantMap& extra = {});
    // Sends a text frame exactly as given (malformed frames included).
    void sendRawText(qint64 storeId, const QString& text);
    // While set, a frame sent to the whole store that `lost` picks never reaches the link
    // `linkId` (a frame lost inside an open link); the store's other links get it, and a numbered
    // broadcast is kept for the backlog as ever. An empty `lost` ends it.
    void setLostOnLink(int linkId, std::function<bool(const QVariantMap& frame)> lost);

    // ---- Answers to change messages ----
    void setEchoMode(EchoMode mode) { _echoMode = mode; }
    // Sends every withheld answer now, in the order they were made.
    void releaseWithheld();
    int withheldCount() const { return static_cast<int>(_withheld.size()); }
    // Answers go out after this many milliseconds (0: at once).
    void setEchoDelay(int milliseconds) { _echoDelayMs = milliseconds; }
    // Every answer is sent twice, with the same running number.
    void setDuplicateEchoes(bool on) { _duplicateEchoes = on; }
    // Holds back the answers to one received "type" for this many milliseconds (0: the echo
    // delay again), so a device's time-out path runs: the counter's sale after 4 s, say.
    void setAnswerDelay(const QString& type, int milliseconds);
    int answerDelay(const QString& type) const;
    // Leaves the messages of one sent "type" unread, as a server that has not taken them in yet:
    // nothing is numbered, registered, kept for the backlog or answered, so a device that
    // connects meanwhile learns nothing of them (their fate is unknown to every device).
    // takeInUnread() then reads them, in the order they came, as if they arrived only now.
    void setLeftUnread(const QString& type, bool on);
    void takeInUnread();
    int unreadCount() const { return static_cast<int>(_unread.size()); }

    // ---- Customer transactions ----
    // The transactions the double booked for the store (credit sales, settlements, payment
    // documents), oldest first.
    QVariantList customerTransactions(qint64 storeId) const;
    // Whether the store's credit sales and settlements book transactions (default on); off for
    // a test that counts one broadcast per message.
    void setTransactionsBooked(qint64 storeId, bool on);

    // ---- The store's books ----
    // What the answers keep of a store (stock, sales, transactions, club credit, device
    // numbers...), as store_books reads it; a store the double does not hold yet starts empty.
    QVariantMap& storeMemory(qint64 storeId) { return store(storeId).memory; }
    // The stores the double holds anything of.
    QList<qint64> storeIds() const { return _stores.keys(); }
    // Teaches the club credit memory the store's customers (rows with "id", "phone", "lottery").
    void rememberCustomers(qint64 storeId, const QVariantList& rows);

    // ---- Products ----
    // Products the double holds for the store (rows with "id", "price", "count"), which bulk
    // price changes are computed from; answers keep it current afterwards.
    void rememberProducts(qint64 storeId, const QVariantList& rows);
    // Seeds the store's raw-material stock (rows with "id" and "count").
    void rememberInitProducts(qint64 storeId, const QVariantList& rows);
    // The raw-material stock the double keeps for a store.
    QHash<qint64, double> initStock(qint64 storeId) const;
    // The held price of a product, or none.
    std::optional<double> productPrice(qint64 storeId, qint64 productId);
    // While on, the bulk kind ("bulkIncreasePrice", "deleteMultipleStoreProducts") is refused
    // with "e".
    void setBulkRefused(const QString& type, bool on);

    // ---- Links ----
    // A silenced server sends nothing at all: no pong, no answers, no backlog.
    void setSilenced(bool on) { _silenced = on; }
    // Closes every link of the store (all stores when storeId is 0) with a close handshake.
    void closeLinks(qint64 storeId = 0);
    // Drops the links without a close handshake.
    void abortLinks(qint64 storeId = 0);
    // While on, every new link is dropped without a close code, as a cut line drops it (the
    // devices keep trying; none reads it as its session ended).
    void setRefuseLinks(bool on) { _refuseLinks = on; }
    int openLinkCount(qint64 storeId = 0) const;
    // Links opened since the start (accepted ones only).
    int acceptedLinkCount() const { return _acceptedLinks; }
    // Links refused for an unknown account or a wrong code.
    int refusedLinkCount() const { return _refusedLinks; }

    // ---- Sessions ----
    // Ends every session of the account, as when one device asks to remove the others: the
    // account's code is replaced by a new one (returned; only the asking device learns it, from
    // its answer), the account's links are closed as a policy violation (which tells each device
    // that its session ended), and from then on a link with the old code is refused and an HTTP
    // request with it is answered "logout".
    QString endSessions(qint64 accountId);
    bool isEndedCode(const QString& code) const;
    // The account whose links sign in with this code (0: none).
    qint64 accountOfCode(const QString& code) const;

    // ---- What the devices sent ----
    const QList<ReceivedFrame>& receivedFrames() const { return _received; }
    QList<QVariantMap> receivedOfType(const QString& type) const;
    void clearReceived() { _received.clear(); }

signals:
    void linkOpened(qint64 accountId);
    void linkClosed(qint64 accountId);
    void frameReceived(qint64 accountId, const QVariantMap& frame);

private:
    QSet<QString> _endedCodes;
    int _sessionEnds = 0;

    struct Link {
        QWebSocket* socket = nullptr;
        qint64 accountId = 0;
        int id = 0;
    };
    struct Store {
        qint64 nextTemporaryId = 1;
        QList<BacklogEntry> log;
        QVariantMap memory;
        std::optional<int> currentTurn;
        QString turnResetTime;
    };
    struct Pending {
        qint64 storeId = 0;
        int senderLinkId = 0;
        testserver::Outgoing outgoing;
    };
    struct Unread {
        Link link;
        QVariantMap message;
    };

    void acceptSocket();
    void onText(int linkId, const QString& text);
    void onClosed(int linkId);
    void answerChange(const Link& link, const QVariantMap& message);
    void deliver(const Pending& pending);
    void sendBatch(int linkId, qint64 storeId, qint64 afterId, bool asResponse);
    void sendToStore(qint64 storeId, const QString& text);
    void sendToLink(int linkId, const QString& text);
    // The sockets of the store's links (all stores when storeId is 0), for a walk that may close
    // them.
    QList<QPointer<QWebSocket>> storeSockets(qint64 storeId) const;
    Store& store(qint64 storeId);
    qint64 number(qint64 storeId, QVariantMap& broadcast);

    DoubleHttpServer _http{*this};
    quint16 _port = 0;
    QHash<qint64, QString> _accounts;
    QHash<qint64, Store> _stores;
    QHash<int, Link> _links;
    int _nextLinkId = 1;
    int _acceptedLinks = 0;
    int _refusedLinks = 0;
    QList<ReceivedFrame> _received;
    QList<Pending> _withheld;
    int _batchSize = 50;
    int _lostBacklogAnswers = 0;
    bool _backlogOnConnect = true;
    EchoMode _echoMode = EchoMode::Normal;
    int _echoDelayMs = 0;
    bool _duplicateEchoes = false;
    bool _silenced = false;
    bool _refuseLinks = false;
    QHash<QString, bool> _refusedBulk;
    QHash<QString, int> _answerDelays;
    QSet<QString> _leftUnreadTypes;
    QList<Unread> _unread;
    int _lossLinkId = 0;
    std::function<bool(const QVariantMap& frame)> _lostOnLink;
};
