#include "db/product_name_index.h"

#include <QSqlDriver>
#include <QSqlQuery>

#if defined(Q_OS_UNIX)
#include <dlfcn.h>
#endif

namespace {

constexpr int kMaxDirtyRows = 2000;

// SQLite's update hook, reached through the library the Qt driver loaded.
using UpdateCallback = void (*)(void*, int, const char*, const char*, long long);
using UpdateHookFn = void* (*)(void*, UpdateCallback, void*);

UpdateHookFn updateHookFunction() {
#if defined(Q_OS_UNIX)
    static UpdateHookFn fn = []() -> UpdateHookFn {
        void* library = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_NOLOAD);
        void* symbol = library ? dlsym(library, "sqlite3_update_hook")
                               : dlsym(RTLD_DEFAULT, "sqlite3_update_hook");
        return reinterpret_cast<UpdateHookFn>(symbol);
    }();
    return fn;
#else
    return nullptr;
#endif
}

void onUpdate(void* self, int /*operation*/, const char* database, const char* table,
              long long rowId) {
    if (qstrcmp(database, "main") == 0 && qstrcmp(table, "StoreProducts") == 0) {
        static_cast<ProductNameIndex*>(self)->markDirty(rowId);
    }
}

void* sqliteHandle(const QSqlDatabase& connection) {
    const QVariant handle = connection.driver() ? connection.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) {
        return nullptr;
    }
    return *static_cast<void* const*>(handle.constData());
}

}  // namespace

ProductNameIndex& ProductNameIndex::instance() {
    static ProductNameIndex index;
    return index;
}

QString ProductNameIndex::fold(const QString& text) {
    QString folded = text;
    for (QChar& c : folded) {
        if (c.unicode() >= 'A' && c.unicode() <= 'Z') {
            c = QChar(c.unicode() + ('a' - 'A'));
        }
    }
    return folded;
}

void ProductNameIndex::markDirty(qint64 rowId) {
    if (_overflow) {
        return;
    }
    _dirty.insert(rowId);
    if (_dirty.size() > kMaxDirtyRows) {
        _overflow = true;
        _dirty.clear();
    }
}

bool ProductNameIndex::attach(QSqlDatabase& connection) {
    const UpdateHookFn hook = updateHookFunction();
    void* handle = sqliteHandle(connection);
    if (!hook || !handle) {
        return false;
    }
    // The hook answers with the previous owner: anything but this index means a connection
    // that this index has not followed (a new file or a reopened one), so start afresh.
    void* previous = hook(handle, &onUpdate, this);
    if (previous != this) {
        _built = false;
    }
    return true;
}

bool ProductNameIndex::rebuild(QSqlDatabase& connection) {
    _ids.clear();
    _names.clear();
    _slotOf.clear();
    _dirty.clear();
    _overflow = false;
    _built = false;
    QSqlQuery query(connection);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT id, name FROM StoreProducts"))) {
        return false;
    }
    while (query.next()) {
        setName(query.value(0).toLongLong(), query.value(1).toString());
    }
    _built = true;
    return true;
}

void ProductNameIndex::setName(qint64 id, const QString& name) {
    const auto found = _slotOf.constFind(id);
    if (found != _slotOf.constEnd()) {
        _names[*found] = fold(name);
        return;
    }
    _slotOf.insert(id, _ids.size());
    _ids.push_back(id);
    _names.push_back(fold(name));
}

void ProductNameIndex::remove(qint64 id) {
    const auto found = _slotOf.constFind(id);
    if (found == _slotOf.constEnd()) {
        return;
    }
    const size_t slot = *found;
    const size_t last = _ids.size() - 1;
    if (slot != last) {
        _ids[slot] = _ids[last];
        _names[slot] = std::move(_names[last]);
        _slotOf[_ids[slot]] = slot;
    }
    _ids.pop_back();
    _names.pop_back();
    _slotOf.remove(id);
}

bool ProductNameIndex::refreshDirty(QSqlDatabase& connection) {
    const QSet<qint64> dirty = std::exchange(_dirty, {});
    QSqlQuery query(connection);
    query.setForwardOnly(true);
    if (!query.prepare(QStringLiteral("SELECT name FROM StoreProducts WHERE id = ?"))) {
        return false;
    }
    for (const qint64 id : dirty) {
        query.addBindValue(id);
        if (!query.exec()) {
            return false;
        }
        if (query.next()) {
            setName(id, query.value(0).toString());
        } else {
            remove(id);
        }
        query.finish();
    }
    return true;
}

std::optional<QList<qint64>> ProductNameIndex::matchingIds(QSqlDatabase connection,
                                                           const QString& text, int maxMatches) {
    if (text.isEmpty() || !attach(connection)) {
        return std::nullopt;
    }
    if (!_built || _overflow) {
        if (!rebuild(connection)) {
            return std::nullopt;
        }
    } else if (!_dirty.isEmpty() && !refreshDirty(connection)) {
        _built = false;
        return std::nullopt;
    }
    // A whole-table delete skips the hook: the row count tells.
    QSqlQuery count(connection);
    if (!count.exec(QStringLiteral("SELECT COUNT(*) FROM StoreProducts")) || !count.next()) {
        return std::nullopt;
    }
    if (count.value(0).toLongLong() != qint64(_ids.size()) && !rebuild(connection)) {
        return std::nullopt;
    }

    const QString needle = fold(text);
    QList<qint64> ids;
    for (size_t i = 0; i < _names.size(); ++i) {
        if (_names[i].contains(needle)) {
            if (ids.size() >= maxMatches) {
                return std::nullopt;
            }
            ids.append(_ids[i]);
        }
    }
    return ids;
}
