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
    static void* const library = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_NOLOAD);
    return library ? dlsym(library, name) : dlsym(RTLD_DEFAULT, name);
#else
    Q_UNUSED(name);
    return nullptr;
#endif
}

void* SqliteApi::handle(const QSqlDatabase& connection) {
    const QVariant handle = connection.driver() ? connection.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) {
        return nullptr;
    }
    return *static_cast<void* const*>(handle.constData());
}

const SqliteApi* SqliteApi::get() {
    static const SqliteApi* const api = []() -> const SqliteApi* {
        static SqliteApi found;
        bool complete = true;
        auto take = [&](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(symbol(name));
            complete = complete && function != nullptr;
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
        take(found.bindInt64, "sqlite3_bind_int64");
        take(found.bindText, "sqlite3_bind_text");
        take(found.errorMessage, "sqlite3_errmsg");
        return complete ? &found : nullptr;
    }();
    return api;
}
