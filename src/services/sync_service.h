#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

// The answer of one upload run.
struct SyncResult {
    bool success = false;
    int totalCount = 0;
    int syncedCount = 0;  // invoices registered in the run
    QString message;
};

// What the uploader needs from the database and the link. The process-wide uploader uses the
// `DB` singleton and the shared bus; tests give their own.
struct SyncBackend {
    enum class Lookup { Pending, Registered, Failed };

    // Number of unregistered sale invoices; no value when the count failed.
    std::function<std::optional<int>()> countUnregistered;
    // Every unregistered sale invoice, oldest local id first, as rows keyed by column name;
    // no value when the listing failed.
    std::function<std::optional<QList<QVariantMap>>()> listUnregistered;
    // Whether the invoice kept under this local key is registered yet.
    std::function<Lookup(const QString& payId)> lookup;
    // Name of the customer with this phone; empty when none or on failure.
    std::function<QString(const QString& phone)> customerName;
    // Writes one change message (JSON text) to the link through the bus.
    std::function<void(const QString& message)> send;
    // This device's identity on the link.
    std::function<QString()> deviceId;
    // Follows the link's status texts; the returned handle keeps the subscription alive.
    std::function<std::shared_ptr<void>(std::function<void(const QVariantMap&)>)> watchSituation;
};

// The backend over the `DB` singleton and the shared bus (what SyncService::instance() uses).
SyncBackend defaultSyncBackend();

// Durations of the uploader; tests shorten them so that nothing waits real seconds.
struct SyncTimings {
    int pollMs = 300;
    int confirmTimeoutMs = 5000;
    int periodicMs = 30000;
    int onlineDelayMs = 2000;
};

// Sends the sales kept while offline, one at a time, and waits for each to come back registered.
// At most one run is under way and at most one invoice is in flight.
class SyncService : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const SyncResult&)>;

    static SyncService& instance();

    explicit SyncService(SyncBackend backend, SyncTimings timings = {}, QObject* parent = nullptr);

    int pendingCount() const { return _pendingCount; }
    bool isSyncing() const { return _isSyncing; }
    int syncedCount() const { return _syncedCount; }
    int totalCount() const { return _totalCount; }
    QString statusText() const { return _statusText; }
    bool isInitialized() const { return _isInitialized; }
    double syncProgress() const;

    // Starts the automatic runs (30 s ticks and after the link comes up); only the first call acts.
    void initialize();
    // Recounts the unregistered invoices; on failure keeps and returns the old count.
    int refreshPendingCount();
    // One upload run; `done` gets its answer (at once when a run is already under way).
    void syncAllPending(Done done = {});

    // The message that uploads one unregistered invoice row (JSON text, keys in the wire order).
    static QString uploadMessage(const QVariantMap& invoice, const QString& customerName,
                                 const QString& deviceId);

    static const QString readyText;
    static const QString nothingToSendText;
    static const QString runningText;
    static const QString allSyncedText;
    static const QString preparingText;
    static const QString allDoneText;
    static const QString errorPrefix;

signals:
    void changed();
    void runFinished(const SyncResult& result);

private:
    void _onSituation(const QVariantMap& data);
    void _forgetStore();
    void _sendNext();
    void _syncSingleInvoice(const QVariantMap& invoice);
    void _poll();
    void _invoiceAnswered(bool registered);
    void _finishRun();
    void _failRun(const QString& error);
    void _answer(const SyncResult& result);
    std::optional<int> _count();

    SyncBackend _backend;
    SyncTimings _timings;

    int _pendingCount = 0;
    bool _isSyncing = false;
    int _syncedCount = 0;
    int _totalCount = 0;
    QString _statusText;
    bool _isInitialized = false;

    // The run under way.
    bool _runUnderWay = false;
    QList<QVariantMap> _queue;
    int _registered = 0;
    QList<Done> _waiting;

    // The invoice in flight.
    QString _payId;
    QElapsedTimer _sentAt;
    QTimer _pollTimer;

    QTimer _periodicTimer;
    std::shared_ptr<void> _situationWatch;
};

Q_DECLARE_METATYPE(SyncResult)
