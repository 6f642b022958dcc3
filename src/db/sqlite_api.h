#pragma once

class QSqlDatabase;

// SQLite's own C functions, reached through the library the Qt driver loaded (the same copy of
// SQLite, no build dependency of its own). For the few paths where QSqlQuery's cost per value is
// most of the work: a bulk build of millions of rows, the update hook of the name index,
// checkpoints off the writing thread.
class SqliteApi {
public:
    using Statement = void;
    using Destructor = void (*)(void*);

    int (*prepare)(void* db, const char* sql, int bytes, Statement** statement,
                   const char** tail) = nullptr;
    int (*step)(Statement*) = nullptr;
    int (*reset)(Statement*) = nullptr;
    int (*finalize)(Statement*) = nullptr;
    int (*columnType)(Statement*, int column) = nullptr;
    long long (*columnInt64)(Statement*, int column) = nullptr;
    double (*columnDouble)(Statement*, int column) = nullptr;
    const unsigned char* (*columnText)(Statement*, int column) = nullptr;
    int (*columnBytes)(Statement*, int column) = nullptr;
    const void* (*columnText16)(Statement*, int column) = nullptr;
    int (*columnBytes16)(Statement*, int column) = nullptr;
    const void* (*columnBlob)(Statement*, int column) = nullptr;
    int (*bindInt64)(Statement*, int index, long long value) = nullptr;
    int (*bindText)(Statement*, int index, const char* text, int bytes,
                    Destructor destructor) = nullptr;
    int (*bindDouble)(Statement*, int index, double value) = nullptr;
    int (*bindNull)(Statement*, int index) = nullptr;
    int (*bindText16)(Statement*, int index, const void* text, int bytes,
                      Destructor destructor) = nullptr;
    int (*clearBindings)(Statement*) = nullptr;
    const char* (*errorMessage)(void* db) = nullptr;
    // For checkpoints on a thread of their own (WalCheckpointer).
    using CommitCallback = int (*)(void* argument, void* db, const char* database, int frames);
    void* (*walHook)(void* db, CommitCallback callback, void* argument) = nullptr;
    int (*walAutoCheckpoint)(void* db, int frames) = nullptr;
    int (*walCheckpoint)(void* db, const char* database, int mode, int* logFrames,
                         int* copiedFrames) = nullptr;
    int (*open)(const char* path, void** db, int flags, const char* vfs) = nullptr;
    int (*close)(void* db) = nullptr;
    int (*exec)(void* db, const char* sql, void* callback, void* argument, char** error) = nullptr;
    // SQL functions of our own, so a trigger works a value out with the program's own rules.
    using Context = void;
    using Value = void;
    using ScalarFunction = void (*)(Context*, int count, Value** values);
    int (*createFunction)(void* db, const char* name, int arguments, int flags, void* data,
                          ScalarFunction scalar, void* step, void* final,
                          Destructor destroy) = nullptr;
    int (*valueType)(Value*) = nullptr;
    const void* (*valueText16)(Value*) = nullptr;
    int (*valueBytes16)(Value*) = nullptr;
    long long (*valueInt64)(Value*) = nullptr;
    double (*valueDouble)(Value*) = nullptr;
    void (*resultDouble)(Context*, double value) = nullptr;
    void (*resultNull)(Context*) = nullptr;
    void (*resultInt64)(Context*, long long value) = nullptr;
    // Whether the connection is outside any transaction (BEGIN or SAVEPOINT).
    int (*getAutocommit)(void* db) = nullptr;
    // sqlite3_file_control: a request to a connection's database file.
    int (*fileControl)(void* db, const char* database, int operation, void* argument) = nullptr;
    // sqlite3_progress_handler: called every `instructions` steps of a statement; a non-zero
    // answer interrupts it.
    using ProgressCallback = int (*)(void* argument);
    void (*progressHandler)(void* db, int instructions, ProgressCallback callback,
                            void* argument) = nullptr;
    // sqlite3_busy_handler: called while another connection holds the lock wanted, with the
    // number of calls before; a non-zero answer tries again.
    using BusyCallback = int (*)(void* argument, int calls);
    int (*busyHandler)(void* db, BusyCallback callback, void* argument) = nullptr;
    // sqlite3_interrupt: the statement running on the connection (from any thread) stops at
    // its next step with SQLITE_INTERRUPT.
    void (*interrupt)(void* db) = nullptr;

    static constexpr int kRow = 100;              // SQLITE_ROW
    static constexpr int kDone = 101;             // SQLITE_DONE
    static constexpr int kInteger = 1;            // SQLITE_INTEGER
    static constexpr int kFloat = 2;              // SQLITE_FLOAT
    static constexpr int kText = 3;               // SQLITE_TEXT
    static constexpr int kBlob = 4;               // SQLITE_BLOB
    static constexpr int kNull = 5;               // SQLITE_NULL
    static constexpr int kUtf8 = 1;               // SQLITE_UTF8
    static constexpr int kDeterministic = 0x800;  // SQLITE_DETERMINISTIC
    static constexpr int kInnocuous = 0x200000;   // SQLITE_INNOCUOUS
    static constexpr int kOk = 0;                 // SQLITE_OK
    static constexpr int kCheckpointPassive = 0;  // SQLITE_CHECKPOINT_PASSIVE
    static constexpr int kOpenReadWrite = 0x2;    // SQLITE_OPEN_READWRITE (never creates)
    static constexpr int kFileChunkSize = 6;      // SQLITE_FCNTL_CHUNK_SIZE
    static constexpr int kFilePointer = 7;        // SQLITE_FCNTL_FILE_POINTER
    // SQLITE_TRANSIENT: SQLite copies the bound text before the call returns.
    static inline const Destructor kTransient = reinterpret_cast<Destructor>(-1);

    // The functions, or nullptr when the driver's library does not offer them all.
    static const SqliteApi* get();
    // The connection's sqlite3 handle, or nullptr for another driver.
    static void* handle(const QSqlDatabase& connection);
    // Prepares `sql` on `handle` into `statement`; false with `error` set to SQLite's reason.
    bool prepareText(void* handle, const QString& sql, void** statement, QString& error) const;
    // Writes the pages of the connection's "main" database file held by the system out to the
    // disk, as SQLite's own sync does; false when the file could not be reached or synced.
    bool syncDatabaseFile(void* handle) const;
    // One function of the library by its C name, or nullptr.
    static void* symbol(const char* name);
    // Keeps the library loaded until released, for a thread that may outlive the driver's use
    // of it (the program's exit); nullptr when it is not loaded.
    static void* holdLibrary();
    static void releaseLibrary(void* held);
};
