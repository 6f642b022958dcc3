/*
 * Finds SQLite's C functions at run time in the copy the process has already loaded, and adds
 * small helpers on top of them. get() fills one shared table of function pointers through symbol()
 * and hands it out only once it is complete, so a caller tests a single pointer instead of every
 * function. handle() then supplies the raw connection that the table's functions and the helpers
 * work on. On a system that is not Unix symbol() finds nothing, so get() gives nullptr there and
 * callers need another way.
 */
#include "db/sqlite_api.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <type_traits>

#if defined(Q_OS_UNIX)
#include <dlfcn.h>
#endif

void* SqliteApi::symbol(const char* name) {
#if defined(Q_OS_UNIX)
    // Looked up when asked, not once for good: before the driver has loaded the library nothing
    // is found, and that must not stick.
    void* library = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_NOLOAD);
    // Without a library of that name the search goes over the symbols the process already offers
    // globally, which covers an SQLite brought in another way.
    void* found = library ? dlsym(library, name) : dlsym(RTLD_DEFAULT, name);
    if (library) {
        dlclose(library);  // the driver keeps it loaded
    }
    return found;
#else
    Q_UNUSED(name);
    return nullptr;
#endif
}

// RTLD_NOLOAD only raises the count of a library already loaded, it never loads one. Unlike
// symbol(), the reference is kept, so each non-null result needs one releaseLibrary().
void* SqliteApi::holdLibrary() {
#if defined(Q_OS_UNIX)
    return dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_NOLOAD);
#else
    return nullptr;
#endif
}

void SqliteApi::releaseLibrary(void* held) {
#if defined(Q_OS_UNIX)
    if (held != nullptr) {
        dlclose(held);
    }
#else
    Q_UNUSED(held);
#endif
}

// The null tail means that only the first statement in `sql` is compiled and text after it goes
// unnoticed. On success `error` keeps what it held.
bool SqliteApi::prepareText(void* handle, const QString& sql, void** statement,
                            QString& error) const {
    const QByteArray text = sql.toUtf8();
    if (prepare(handle, text.constData(), int(text.size()), statement, nullptr) == kOk) {
        return true;
    }
    error = QString::fromUtf8(errorMessage(handle));
    return false;
}

namespace {

// The head of SQLite's sqlite3_file and sqlite3_io_methods, whose layout SQLite keeps stable
// across versions (a VFS built for one version works with later ones).
struct OpenFile;
// SQLite's own method table is read through this struct, so the order and the signatures of the
// members must stay as they are; sync is reached by its position after the four before it.
struct FileMethods {
    int version;
    int (*close)(OpenFile*);
    int (*read)(OpenFile*, void*, int, long long);
    int (*write)(OpenFile*, const void*, int, long long);
    int (*truncate)(OpenFile*, long long);
    int (*sync)(OpenFile*, int flags);
};
struct OpenFile {
    const FileMethods* methods;
};
constexpr int kSyncNormal = 0x2;  // SQLITE_SYNC_NORMAL

}  // namespace

// SQLite writes the file's pointer into `file`. Both it and its method table are tested, since a
// database without an open file has no methods to call.
bool SqliteApi::syncDatabaseFile(void* handle) const {
    OpenFile* file = nullptr;
    if (fileControl(handle, "main", kFilePointer, &file) != kOk || file == nullptr ||
        file->methods == nullptr || file->methods->sync == nullptr) {
        return false;
    }
    return file->methods->sync(file, kSyncNormal) == kOk;
}

// The driver's QVariant stores the sqlite3* itself, so constData() points at that pointer and one
// dereference gives the handle. The type name is compared first because another driver's handle
// would be misread by the cast.
void* SqliteApi::handle(const QSqlDatabase& connection) {
    const QVariant handle = connection.driver() ? connection.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) {
        return nullptr;
    }
    return *static_cast<void* const*>(handle.constData());
}

// The lookup repeats on each call until every name is found, so a call made before the driver
// loads SQLite does not spoil later ones. One missing function keeps the whole table back.
const SqliteApi* SqliteApi::get() {
    static SqliteApi found;
    static bool complete = false;
    if (!complete) {
        bool all = true;
        auto take = [&](auto& function, const char* name) {
            // `function` is a reference to a member, so its reference is stripped to get the
            // pointer type to cast to; each symbol thus takes the signature declared in the
            // header.
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(symbol(name));
            all = all && function != nullptr;
        };
        take(found.prepare, "sqlite3_prepare_v2");
        take(found.step, "sqlite3_step");
        take(found.reset, "sqlite3_reset");
        take(found.finalize, "sqlite3_finalize");
        take(found.columnType, "sqlite3_column_type");
        take(found.columnInt64, "sqlite3_column_int64");
        take(found.columnDouble, "sqlite3_column_double");
        take(found.columnText, "sqlite3_column_text");
        take(found.columnBytes, "sqlite3_column_bytes");
        take(found.columnText16, "sqlite3_column_text16");
        take(found.columnBytes16, "sqlite3_column_bytes16");
        take(found.columnBlob, "sqlite3_column_blob");
        take(found.bindInt64, "sqlite3_bind_int64");
        take(found.bindText, "sqlite3_bind_text");
        take(found.bindDouble, "sqlite3_bind_double");
        take(found.bindNull, "sqlite3_bind_null");
        take(found.bindText16, "sqlite3_bind_text16");
        take(found.clearBindings, "sqlite3_clear_bindings");
        take(found.errorMessage, "sqlite3_errmsg");
        take(found.walHook, "sqlite3_wal_hook");
        take(found.walAutoCheckpoint, "sqlite3_wal_autocheckpoint");
        take(found.walCheckpoint, "sqlite3_wal_checkpoint_v2");
        take(found.open, "sqlite3_open_v2");
        take(found.close, "sqlite3_close");
        take(found.exec, "sqlite3_exec");
        take(found.createFunction, "sqlite3_create_function_v2");
        take(found.valueType, "sqlite3_value_type");
        take(found.valueText16, "sqlite3_value_text16");
        take(found.valueBytes16, "sqlite3_value_bytes16");
        take(found.valueInt64, "sqlite3_value_int64");
        take(found.valueDouble, "sqlite3_value_double");
        take(found.resultDouble, "sqlite3_result_double");
        take(found.resultNull, "sqlite3_result_null");
        take(found.resultInt64, "sqlite3_result_int64");
        take(found.getAutocommit, "sqlite3_get_autocommit");
        take(found.fileControl, "sqlite3_file_control");
        take(found.progressHandler, "sqlite3_progress_handler");
        take(found.busyHandler, "sqlite3_busy_handler");
        take(found.interrupt, "sqlite3_interrupt");
        complete = all;
    }
    return complete ? &found : nullptr;
}
