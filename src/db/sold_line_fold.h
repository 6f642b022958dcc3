#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

class QThreadPool;

// The sold lines of the invoices noted in SoldLinesPending, worked out after their write rather
// than inside it (db_sold_lines.cpp): every read of SoldLines or SoldProductTotals catches up
// first (SoldLinesCaughtUp), so it sees the lines of every invoice stored before it, as a full
// build would make them.
namespace soldlinefold {

// Makes the lines of up to `limit` noted invoices (all when 0) again from the invoice table, in one
// savepoint on the writable `connection`, and clears their notes; *folded (when given) is how many
// invoices that was. Needs the sold lines' SQL functions on the connection. False, with the
// reason in *error, when a statement failed; nothing of the attempt then remains.
bool foldOn(QSqlDatabase connection, int limit, int* folded, QString* error);

// The statements that make, on a read-only connection, temporary views named SoldLines and
// SoldProductTotals holding what the tables would hold once every noted invoice is folded.
QStringList caughtUpViews();

// The limit of the batch after a full one of `batch` invoices: eight times larger, up to
// SoldLineFolder::kMaxBatch; all the rest (0) when the notes hold at least half of the store's
// invoices, which a batch then folds as a build would, its indexes made afresh (a writer waits
// for that batch as it waits for a build).
int nextBatchOn(QSqlDatabase connection, int batch);

}  // namespace soldlinefold

// Held over a read of SoldLines or SoldProductTotals on `connection`, so the read sees the lines of
// every invoice stored before it. The writable connection folds the noted invoices; a read-only
// one (a worker's, which must not wait for the writer) reads in a transaction of its own, through
// views that add the noted invoices' lines to the tables, until this goes.
class SoldLinesCaughtUp {
public:
    explicit SoldLinesCaughtUp(QSqlDatabase connection);
    ~SoldLinesCaughtUp();
    SoldLinesCaughtUp(const SoldLinesCaughtUp&) = delete;
    SoldLinesCaughtUp& operator=(const SoldLinesCaughtUp&) = delete;

    // False when the notes could not be taken in: the read would miss lines.
    bool ok() const { return _error.isEmpty(); }
    QString error() const { return _error; }

private:
    QSqlDatabase _connection;
    QString _error;
    bool _inTransaction = false;
    bool _views = false;
};

// Folds the noted invoices on a worker once the writes pause, so the reads seldom have any left to
// fold. One for the process; the writes tell it through noteWrites.
class SoldLineFolder {
public:
    // How long the writes must pause before a fold starts; it then works in batches of kBatch
    // invoices, each its own transaction, and stops at the first write noted meanwhile. Each full
    // batch is followed by a larger one (soldlinefold::nextBatchOn), never above kMaxBatch: a
    // backlog of many invoices (a bulk load) is folded set-based, a small batch at a time. A
    // writer that comes during a batch waits at most for that one batch: its statements give way
    // (onProgress), but the reading of its lines in C++ and its commit do not, and a batch of
    // thousands of invoices held a writer for seconds there on a busy disk.
    static constexpr std::chrono::milliseconds kQuietTime{50};
    static constexpr int kBatch = 25;
    static constexpr int kMaxBatch = 200;

    static SoldLineFolder& instance();
    SoldLineFolder(const SoldLineFolder&) = delete;
    SoldLineFolder& operator=(const SoldLineFolder&) = delete;
    ~SoldLineFolder();

    // `writes` committed writes to the file at filePath may have noted invoices.
    void noteWrites(const QString& filePath, int writes = 1);
    // Off: the notes wait for the next read (tests of that read). On by default.
    void setEnabled(bool enabled);
    // Waits until no fold is running or due; false when that took longer than timeoutMs.
    bool waitUntilIdle(int timeoutMs);
    // Held by a writer of invoices over its transaction: the fold starts no batch while it is
    // held, and a writer that comes during a batch waits for the batch's end here rather than
    // sleeping in SQLite's busy wait. Taken inside a transaction of the store's connection, on
    // its thread, it is not waited for and holds nothing (the lock owns no mutex): a batch may
    // be waiting for the write lock that transaction holds.
    std::unique_lock<std::mutex> writerTurn();
    // The turn if no writer holds it, else a lock that owns nothing: for a short write of a
    // thread of its own that must never keep a writer waiting long.
    std::unique_lock<std::mutex> tryWriterTurn();
    // The store's connection waits through this for a write lock another connection holds, as
    // long as its busy timeout did (kStoreLockWait), and a bounded batch of the fold that holds
    // it gives way, as for a writer waiting for the turn: a write of the UI thread that asks for
    // no turn (a sale kept offline, a product edited) waited for the whole batch. False when
    // SQLite's functions cannot be reached (the timeout set at the open stays). Static, so the
    // open does not make the folder: made there, it ended later among the exit's destructors,
    // where the instrumented build's leak checker crashed.
    static bool waitForLocksOn(const QSqlDatabase& connection);
    static constexpr std::chrono::milliseconds kStoreLockWait{5000};

private:
    // Interrupts a bounded batch on the fold's connection once a writer waits for the turn: the
    // batch is undone and folded again at the next pause, so the writer (the UI thread, for a
    // broadcast) waits a moment instead of a batch of thousands of invoices.
    static int onProgress(void* self);
    // The store connection's busy handler: counts the wait, sleeps a millisecond, tries again.
    static int onStoreBusy(void* unused, int calls);
    // Statements' steps between two looks at a waiting writer (some tens of microseconds).
    static constexpr int kProgressSteps = 1000;
    SoldLineFolder();
    void run();
    // Switches folding off for good and waits for the fold under way.
    void stopFolding();
    // Whether the fold begun at `start` must give way: writes came since, or folding is off.
    bool writesSince(std::chrono::steady_clock::time_point start);

    std::mutex _mutex;
    std::mutex _turn;
    std::atomic<int> _writersWaiting{0};
    // Calls of the store connection's busy handler so far, and their count when the running batch
    // began (the fold's thread only): a new call means the store waits for the batch's lock.
    std::atomic<unsigned> _storeWaits{0};
    unsigned _storeWaitsAtBatch = 0;
    bool _batchInterrupted = false;  // the fold's thread only
    std::condition_variable _changed;
    QString _filePath;
    std::chrono::steady_clock::time_point _lastWrite;
    int _waiting = 0;
    bool _running = false;
    bool _enabled = true;
    QThreadPool* _pool;
};
