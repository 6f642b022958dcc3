#pragma once

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class QSqlDatabase;

// Copies the write-ahead log back into the database file on a thread and connection of its own.
// Done by the writer, as SQLite does by default, every few hundred sales held the UI thread for
// 100-300 ms while thousands of pages were copied and the file synced. Here the writer's commit
// only wakes the checkpointer. Under a stream of writes with no pause the thread copies in steps
// but never the whole log, which only a checkpoint ending with no write in between lets start
// again from its beginning; the log grows until the writes pause. Only past the writer's bound
// (far beyond any backlog a store's devices send) does the writer checkpoint what is left itself.
// Once the writes pause and the whole log is copied, the thread starts the log again itself, so
// the next write neither syncs a new header nor cuts the file on the UI thread.
class WalCheckpointer {
public:
    // SQLite's own default for checkpointing, in pages.
    static constexpr int kBackgroundFrames = 1000;
    // The writer's own checkpoint: 256 MB of log, some six thousand sales with no pause. As the
    // thread syncs each step, the writer's syncs carry only what its last step left (15-45 ms
    // on a busy machine); a crash with a log this long costs its recovery at the next open (up
    // to a second, a few from a cold disk).
    static constexpr int kWriterFrames = 65536;
    // The log file is reused from its start but never shrinks by itself: a large write (the
    // one-time build of the sold lines, a long backlog) would leave hundreds of megabytes of it
    // for as long as the program runs. After each whole copy it is cut back toward this.
    static constexpr long long kLogFileBytes = 64LL * 1024 * 1024;
    // It is cut by at most this much a step: the cut holds the writers' turn, and cutting a few
    // hundred megabytes at once held a broadcast that came then for a fifth of a second, 32 MB
    // some 20-30 ms; 4 MB takes 3-5 ms.
    static constexpr long long kLogCutBytes = 4LL * 1024 * 1024;
    // The database file grows by this much at a time as checkpoints copy pages past its end,
    // rather than by each page: fewer changes of size for each sync to write to the disk.
    static constexpr int kFileChunkBytes = 4 * 1024 * 1024;
    // How long the writes must pause before the end of the log is copied.
    static constexpr std::chrono::milliseconds kQuietTime{50};

    // The thresholds in pages of log; smaller ones only for tests.
    explicit WalCheckpointer(int backgroundFrames = kBackgroundFrames,
                             int writerFrames = kWriterFrames)
        : _backgroundFrames(backgroundFrames), _writerFrames(writerFrames) {}
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;
    ~WalCheckpointer();

    // Takes over the checkpoints of this connection to the file at filePath. False when SQLite's
    // functions cannot be reached; the connection then keeps checkpointing by itself.
    bool start(const QSqlDatabase& connection, const QString& filePath);
    // Hands the checkpoints back to nobody and waits for a running one to end; call it before
    // the connection closes.
    void stop();

    // Checkpoints finished by the thread and by the writer since start.
    int backgroundCheckpoints() const { return _backgroundCheckpoints.load(); }
    int writerCheckpoints() const { return _writerCheckpoints.load(); }
    // Nothing asked of the thread is left undone (the log may still hold the writes that came
    // after its last wake).
    bool isCaughtUp();

private:
    static int onCommit(void* self, void* connection, const char* database, int frames);
    void wake();
    void run();
    // logBytes: the log file's size now.
    void startLogAgain(void* own, qint64 logBytes);

    const int _backgroundFrames;
    const int _writerFrames;
    void* _connection = nullptr;
    QByteArray _path;
    void* _library = nullptr;  // keeps SQLite loaded while the thread may call it
    // The log's length at the last wake and at the last commit (writer's thread only).
    int _framesAtWake = 0;
    int _framesAtLastCommit = 0;
    std::atomic<bool> _writerCheckpointDue{false};

    std::thread _thread;
    std::mutex _mutex;
    std::condition_variable _wakeUp;
    bool _pending = false;
    bool _stopping = false;
    bool _caughtUp = true;
    std::atomic<bool> _committedSinceCheckpoint{false};
    // When the store's connection last committed (steady clock, nanoseconds).
    std::atomic<long long> _lastCommitNs{0};
    std::atomic<int> _backgroundCheckpoints{0};
    std::atomic<int> _writerCheckpoints{0};
};
