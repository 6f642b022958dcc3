#include "db/wal_checkpointer.h"

#include "db/sold_line_fold.h"
#include "db/sqlite_api.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QString>

#include <algorithm>
#include <system_error>

namespace {

// The steady clock's time as a plain count, so the writer's thread can hand it over atomically.
long long steadyNanoseconds() {
    return std::chrono::steady_clock::now().time_since_epoch() / std::chrono::nanoseconds(1);
}

}  // namespace

WalCheckpointer::~WalCheckpointer() {
    stop();
}

bool WalCheckpointer::start(const QSqlDatabase& connection, const QString& filePath) {
    stop();
    const SqliteApi* api = SqliteApi::get();
    void* handle = SqliteApi::handle(connection);
    if (api == nullptr || handle == nullptr) {
        return false;
    }
    _library = SqliteApi::holdLibrary();
    if (_library == nullptr) {
        return false;
    }
    _connection = handle;
    _path = filePath.toUtf8();
    _pending = false;
    _stopping = false;
    _caughtUp = true;
    _committedSinceCheckpoint = false;
    _framesAtWake = 0;
    _framesAtLastCommit = 0;
    _writerCheckpointDue = false;
    _backgroundCheckpoints = 0;
    _writerCheckpoints = 0;
    int chunk = kFileChunkBytes;
    api->fileControl(_connection, "main", SqliteApi::kFileChunkSize, &chunk);
    // Replaces the connection's own automatic checkpoint, which is a hook of the same kind.
    api->walHook(_connection, &WalCheckpointer::onCommit, this);
    return true;
}

void WalCheckpointer::stop() {
    if (_connection == nullptr) {
        return;
    }
    // The connection checkpoints by itself again, with the writer's bound, for as long as it
    // stays open.
    if (const SqliteApi* api = SqliteApi::get()) {
        api->walAutoCheckpoint(_connection, _writerFrames);
    }
    _connection = nullptr;
    if (_thread.joinable()) {
        {
            std::lock_guard lock(_mutex);
            _stopping = true;
        }
        _wakeUp.notify_one();
        _thread.join();
    }
    SqliteApi::releaseLibrary(_library);
    _library = nullptr;
}

// Runs on the writer's thread inside its commit: it must stay short.
int WalCheckpointer::onCommit(void* self, void* connection, const char* database, int frames) {
    auto* checkpointer = static_cast<WalCheckpointer*>(self);
    const SqliteApi* api = SqliteApi::get();
    const bool main = qstrcmp(database, "main") == 0;
    if (main) {
        if (frames < checkpointer->_framesAtLastCommit) {
            // The log started again from its beginning.
            checkpointer->_framesAtWake = 0;
            checkpointer->_writerCheckpointDue = false;
        }
        checkpointer->_framesAtLastCommit = frames;
        checkpointer->_committedSinceCheckpoint = true;
        checkpointer->_lastCommitNs = steadyNanoseconds();
    }
    if (frames >= checkpointer->_writerFrames) {
        // From here the thread starts no checkpoint of its own: one running when the writer's
        // begins makes the writer's give up, and under a steady stream that could go on forever.
        if (main) {
            checkpointer->_writerCheckpointDue = true;
        }
        int logFrames = -1;
        int copiedFrames = -1;
        if (api != nullptr &&
            api->walCheckpoint(connection, database, SqliteApi::kCheckpointPassive, &logFrames,
                               &copiedFrames) == SqliteApi::kOk) {
            ++checkpointer->_writerCheckpoints;
            // A large write (a store replaced by a download) with nothing after it: the thread
            // cuts the log's file once the writes pause.
            if (main && copiedFrames == logFrames) {
                checkpointer->wake();
            }
        }
    } else if (main && frames - checkpointer->_framesAtWake >= checkpointer->_backgroundFrames) {
        // Once per so many frames of new log, not after every commit: each checkpoint syncs the
        // files and copies the same hot index pages again.
        checkpointer->_framesAtWake = frames;
        checkpointer->wake();
    }
    return SqliteApi::kOk;
}

void WalCheckpointer::wake() {
    {
        std::lock_guard lock(_mutex);
        _pending = true;
        _caughtUp = false;
    }
    // Made on first need: most files never reach a thousand pages between checkpoints.
    if (!_thread.joinable()) {
        try {
            _thread = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            // No exception may cross SQLite's commit; the writer's own bound still holds.
            std::lock_guard lock(_mutex);
            _pending = false;
            _caughtUp = true;
            return;
        }
    }
    _wakeUp.notify_one();
}

void WalCheckpointer::run() {
    const SqliteApi* api = SqliteApi::get();
    void* own = nullptr;
    // After a checkpoint: the writes that came during it are still to be copied once they pause,
    // so that the next write can start the log again from its beginning.
    bool followingUp = false;
    bool copiedAll = true;
    // The log's file was cut a step and is still long: the next step follows the next quiet time.
    bool moreToCut = false;
    // The whole log is copied, but the writes had not paused yet: it is started again once they
    // have.
    bool startAgainDue = false;
    for (;;) {
        {
            std::unique_lock lock(_mutex);
            const auto called = [this] { return _pending || _stopping; };
            bool due = false;
            if (followingUp) {
                due = _wakeUp.wait_for(lock, kQuietTime, called) || _committedSinceCheckpoint ||
                      !copiedAll || moreToCut || startAgainDue;
                if (!due) {
                    followingUp = false;
                    _caughtUp = true;
                }
            }
            if (!due) {
                _wakeUp.wait(lock, called);
            }
            if (_stopping) {
                break;
            }
            _pending = false;
            _caughtUp = false;
        }
        _committedSinceCheckpoint = false;
        if (_writerCheckpointDue) {
            // The writer copies the rest while the writes go on; woken again once the log has
            // started afresh. Woken by the writer's own complete copy, the thread goes on only
            // once the writes pause, to cut the log's file.
            std::unique_lock lock(_mutex);
            const bool calledAgain =
                _wakeUp.wait_for(lock, kQuietTime, [this] { return _pending || _stopping; });
            if (calledAgain || _committedSinceCheckpoint) {
                followingUp = false;
                _caughtUp = true;
                continue;
            }
        }
        if (own == nullptr) {
            // A connection finds the log on its first read; before that its checkpoint does
            // nothing. Its write that starts the log again syncs the log once, for the new
            // header, as the store's connection's writes do: at SQLite's default it synced again
            // at the commit, holding the writer's turn twice as long. The checkpoints still sync.
            const QByteArray sizeLimit =
                "PRAGMA journal_size_limit = " + QByteArray::number(kLogFileBytes);
            if (api->open(_path.constData(), &own, SqliteApi::kOpenReadWrite, nullptr) !=
                    SqliteApi::kOk ||
                api->exec(own, "PRAGMA schema_version", nullptr, nullptr, nullptr) !=
                    SqliteApi::kOk ||
                api->exec(own, sizeLimit.constData(), nullptr, nullptr, nullptr) !=
                    SqliteApi::kOk ||
                api->exec(own, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr) !=
                    SqliteApi::kOk) {
                // The writer's own checkpoint still bounds the log.
                api->close(own);
                own = nullptr;
                followingUp = false;
                std::lock_guard lock(_mutex);
                _caughtUp = true;
                continue;
            }
            int chunk = kFileChunkBytes;
            api->fileControl(own, "main", SqliteApi::kFileChunkSize, &chunk);
        }
        // Busy (the writer checkpointing itself) or a reader still using old pages leave part
        // of the log uncopied: tried again once the writes pause.
        int logFrames = -1;
        int copiedFrames = -1;
        const int result = api->walCheckpoint(own, "main", SqliteApi::kCheckpointPassive,
                                              &logFrames, &copiedFrames);
        if (result == SqliteApi::kOk) {
            ++_backgroundCheckpoints;
            // SQLite syncs the database file only when a checkpoint reaches the log's end, which
            // under a stream of writes none does: the writer's checkpoint at its bound would then
            // sync every page copied since the log started, on the UI thread. Each step's pages
            // go to the disk here instead.
            if (copiedFrames > 0) {
                api->syncDatabaseFile(own);
            }
        }
        copiedAll = result == SqliteApi::kOk && copiedFrames == logFrames;
        // Only once the writes have paused: under a steady stream (a sale every few dozen
        // milliseconds) a sale would now and then wait for this write's sync and the writers'
        // turn, longer than starting the log again itself takes on a quiet disk. A log file left
        // long by a large write is cut pause or not: the store's own writes never cut it.
        const bool wholeLogCopied = copiedAll && logFrames > 0 && !_committedSinceCheckpoint;
        const QString log = QString::fromUtf8(_path) + QStringLiteral("-wal");
        const qint64 logBytes = wholeLogCopied ? QFileInfo(log).size() : 0;
        const std::chrono::nanoseconds sinceCommit(steadyNanoseconds() - _lastCommitNs.load());
        startAgainDue = wholeLogCopied && sinceCommit < kQuietTime && logBytes <= kLogFileBytes;
        if (wholeLogCopied && !startAgainDue) {
            // Only while no broadcast writes: one that comes meanwhile waits for the turn, a
            // few milliseconds, rather than in SQLite's busy wait; when one is writing, the
            // next pause tries again.
            const std::unique_lock turn = SoldLineFolder::instance().tryWriterTurn();
            if (turn.owns_lock()) {
                startLogAgain(own, logBytes);
                const qint64 after = QFileInfo(log).size();
                moreToCut = after < logBytes && after > kLogFileBytes;
            }
        }
        followingUp = true;
    }
    if (own != nullptr) {
        api->close(own);
    }
}

// The write that starts the log again from its beginning writes the log's new header and syncs it
// to the disk before anything else (a few milliseconds, tens on a busy disk), and cuts the file
// back to the connection's journal_size_limit (a tenth of a second or more for a few hundred
// megabytes, so a long file is cut a step each pause). Both are made here, by a write that changes
// nothing, and not left to the next broadcast on the UI thread. A writer at work, or a reader
// still on old pages, leave it for the next pause.
void WalCheckpointer::startLogAgain(void* own, qint64 logBytes) {
    const SqliteApi* api = SqliteApi::get();
    const long long cutTo = std::max(kLogFileBytes, logBytes - kLogCutBytes);
    const QByteArray sizeLimit = "PRAGMA journal_size_limit = " + QByteArray::number(cutTo);
    if (api->exec(own, sizeLimit.constData(), nullptr, nullptr, nullptr) != SqliteApi::kOk ||
        api->exec(own, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SqliteApi::kOk) {
        return;
    }
    SqliteApi::Statement* read = nullptr;
    long long version = -1;
    if (api->prepare(own, "PRAGMA user_version", -1, &read, nullptr) == SqliteApi::kOk &&
        api->step(read) == SqliteApi::kRow) {
        version = api->columnInt64(read, 0);
    }
    api->finalize(read);
    const QByteArray rewrite = "PRAGMA user_version = " + QByteArray::number(version);
    if (version < 0 ||
        api->exec(own, rewrite.constData(), nullptr, nullptr, nullptr) != SqliteApi::kOk ||
        api->exec(own, "COMMIT", nullptr, nullptr, nullptr) != SqliteApi::kOk) {
        api->exec(own, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

bool WalCheckpointer::isCaughtUp() {
    std::lock_guard lock(_mutex);
    return _caughtUp && !_pending;
}
