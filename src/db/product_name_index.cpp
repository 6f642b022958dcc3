/*
 * Keeps a copy of the product names and sort columns in step with StoreProducts and answers one
 * page of a name search from it. searchPage first calls ready, which hooks the connection, reads
 * the rows marked since the last search and compares the row count, rebuilding on a mismatch.
 * Matches are then found in one joined byte text and mapped back to entries by their start
 * offsets. Changes arrive through onUpdate as bare row ids and are read only at the next search.
 * No lock guards this state, so it belongs to one thread; the worker fills a list of its own.
 */
#include "db/product_name_index.h"
#include "db/product_store.h"

#include "util/json_number.h"
#include "util/worker_result.h"

#include "db/sqlite_api.h"

#include <QCoreApplication>
#include <QFuture>
#include <QSqlQuery>
#include <QtConcurrent>

#include <algorithm>
#include <functional>

#if defined(Q_OS_UNIX)
#include <string.h>
#endif

namespace {

constexpr int kMaxDirtyRows = 2000;
// Up to this many products the names are read on the spot (a few milliseconds).
constexpr qint64 kBuildOnTheSpotLimit = 5000;

// SQLite's update hook, reached through the library the Qt driver loaded.
using UpdateCallback = void (*)(void*, int, const char*, const char*, long long);
using UpdateHookFn = void* (*)(void*, UpdateCallback, void*);

UpdateHookFn updateHookFunction() {
    static UpdateHookFn fn = nullptr;  // kept once found
    if (fn == nullptr) {
        fn = reinterpret_cast<UpdateHookFn>(SqliteApi::symbol("sqlite3_update_hook"));
    }
    return fn;
}

// Runs inside the statement that changes the row, where SQLite forbids using the connection, so it
// only notes the id. The kind of operation is not needed: refreshDirty looks the row up and takes
// a missing one as deleted. The check for main passes over tables of the same name in other
// attached databases.
void onUpdate(void* self, int /*operation*/, const char* database, const char* table,
              long long rowId) {
    if (qstrcmp(database, "main") == 0 && qstrcmp(table, "StoreProducts") == 0) {
        static_cast<ProductNameIndex*>(self)->markDirty(rowId);
    }
}

}  // namespace

ProductNameIndex& ProductNameIndex::instance() {
    static ProductNameIndex index;
    return index;
}

// Bytes can be changed one at a time because UTF-8 never uses an ASCII byte inside a longer
// sequence: 'T' (84) becomes 't' (116), while Persian letters stay as they are. Names and search
// text must both pass through here, or the byte search would miss matches.
QByteArray ProductNameIndex::fold(const QString& text) {
    QByteArray folded = text.toUtf8();
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') {
            c = char(c + ('a' - 'A'));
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

// Installs the hook again on each call, which is how a changed connection is noticed. With a new
// one everything known is dropped, and the raised generation makes buildInBackground refuse a
// worker result still under way.
bool ProductNameIndex::attach(QSqlDatabase& connection) {
    const UpdateHookFn hook = updateHookFunction();
    void* handle = SqliteApi::handle(connection);
    if (!hook || !handle) {
        return false;
    }
    // The hook answers with the previous owner: anything but this index means a connection
    // that this index has not followed (a new file or a reopened one), so start afresh.
    void* previous = hook(handle, &onUpdate, this);
    if (previous != this) {
        _built = false;
        _building = false;
        _dirty.clear();
        _overflow = false;
        ++_generation;
    }
    return true;
}

bool ProductNameIndex::readEntries(QSqlDatabase& connection, std::vector<Entry>* entries) {
    QSqlQuery query(connection);
    query.setForwardOnly(true);
    if (!query.exec(
            QStringLiteral("SELECT id, name, category, price, count, off FROM StoreProducts"))) {
        return false;
    }
    while (query.next()) {
        entries->push_back({query.value(0).toLongLong(), fold(query.value(1).toString()),
                            query.value(2).toString(), jsonnum::realOr(query.value(3)),
                            jsonnum::realOr(query.value(4)), jsonnum::realOr(query.value(5))});
    }
    return true;
}

// Leaves _dirty as it is: rows marked while a worker was reading may be newer than these entries,
// and ready reads them again before the next search.
void ProductNameIndex::install(std::vector<Entry> entries) {
    _entries.clear();
    _slotOf.clear();
    _haystackStale = true;
    for (Entry& entry : entries) {
        put(std::move(entry));
    }
    _built = true;
}

// The marks are dropped before the read, since a full read on this same connection sees those
// changes already. _built stays false until install, so after a failed read the next search tries
// again.
bool ProductNameIndex::rebuild(QSqlDatabase& connection) {
    _dirty.clear();
    _overflow = false;
    _built = false;
    ++_generation;  // a build under way would be older than this one
    _building = false;
    std::vector<Entry> entries;
    if (!readEntries(connection, &entries)) {
        return false;
    }
    install(std::move(entries));
    return true;
}

void ProductNameIndex::buildInBackground(QSqlDatabase connection) {
    if (_building || !attach(connection) || (_built && !_overflow)) {
        return;
    }
    // While this is set ready answers false, so the old entries are not searched even though the
    // overflow flag is cleared next.
    _building = true;
    // Rows marked from here on are read again once the names are in; those marked before stay
    // marked (one may belong to a transaction the worker's snapshot does not see yet).
    _overflow = false;
    const quint64 generation = _generation;
    struct Built {
        bool ok = false;
        std::vector<Entry> entries;
    };
    // Only the file path goes to the worker, because a Qt SQL connection may be used only in the
    // thread that opened it; the worker reads through a connection of its own.
    workerresult::runOnWorker(
        QCoreApplication::instance(),
        [filePath = connection.databaseName()] {
            Built built;
            DB::withWorkerConnection(
                filePath,
                [&](QSqlDatabase& worker) { built.ok = readEntries(worker, &built.entries); },
                nullptr);
            return built;
        },
        [this, generation](Built built) {
            if (generation != _generation) {
                return;  // another file, or built meanwhile on the spot
            }
            _building = false;
            if (!built.ok || _overflow) {
                _built = false;  // the next search starts again
                return;
            }
            install(std::move(built.entries));
        });
}

bool ProductNameIndex::buildNowIfSmall(QSqlDatabase& connection, qint64 rowCount) {
    if (rowCount > kBuildOnTheSpotLimit) {
        buildInBackground(connection);
        return false;
    }
    return rebuild(connection);
}

// A known id is overwritten in its slot, so _slotOf stays right; a new one goes to the end, and
// its slot must be taken from the size before the push.
void ProductNameIndex::put(Entry entry) {
    _haystackStale = true;
    const auto found = _slotOf.constFind(entry.id);
    if (found != _slotOf.constEnd()) {
        _entries[*found] = std::move(entry);
        return;
    }
    _slotOf.insert(entry.id, _entries.size());
    _entries.push_back(std::move(entry));
}

void ProductNameIndex::remove(qint64 id) {
    const auto found = _slotOf.constFind(id);
    if (found == _slotOf.constEnd()) {
        return;
    }
    _haystackStale = true;
    const size_t slot = *found;
    const size_t last = _entries.size() - 1;
    // Fills the gap with the last entry so that no other slot moves: removing slot 1 of 5 puts
    // entry 4 there and updates its slot. Entry order therefore means nothing, and searchPage
    // sorts its matches itself.
    if (slot != last) {
        _entries[slot] = std::move(_entries[last]);
        _slotOf[_entries[slot].id] = slot;
    }
    _entries.pop_back();
    _slotOf.remove(id);
}

// Takes the marks out first; when a query fails they are lost, and ready makes up for it by
// clearing _built, which forces a full read.
bool ProductNameIndex::refreshDirty(QSqlDatabase& connection) {
    const QSet<qint64> dirty = std::exchange(_dirty, {});
    QSqlQuery query(connection);
    query.setForwardOnly(true);
    if (!query.prepare(QStringLiteral(
            "SELECT name, category, price, count, off FROM StoreProducts WHERE id = ?"))) {
        return false;
    }
    for (const qint64 id : dirty) {
        query.addBindValue(id);
        if (!query.exec()) {
            return false;
        }
        if (query.next()) {
            put({id, fold(query.value(0).toString()), query.value(1).toString(),
                 jsonnum::realOr(query.value(2)), jsonnum::realOr(query.value(3)),
                 jsonnum::realOr(query.value(4))});
        } else {
            remove(id);
        }
        query.finish();
    }
    return true;
}

bool ProductNameIndex::ready(QSqlDatabase& connection) {
    if (!attach(connection)) {
        return false;
    }
    if (_building) {
        return false;
    }
    // A whole-table delete skips the hook: the row count tells.
    QSqlQuery count(connection);
    if (!count.exec(QStringLiteral("SELECT COUNT(*) FROM StoreProducts")) || !count.next()) {
        return false;
    }
    const qint64 rowCount = count.value(0).toLongLong();
    if (!_built || _overflow) {
        if (!buildNowIfSmall(connection, rowCount)) {
            return false;
        }
    } else if (!_dirty.isEmpty() && !refreshDirty(connection)) {
        _built = false;
        return false;
    }
    // Catches changes that came without a mark: 0 rows against 300 entries starts a new build. It
    // is checked after the dirty rows are applied, since ordinary additions and deletions would
    // otherwise show up as a mismatch.
    if (rowCount != qint64(_entries.size())) {
        _built = false;
        return buildNowIfSmall(connection, rowCount);
    }
    return true;
}

std::optional<QList<qint64>> ProductNameIndex::searchPage(
    QSqlDatabase connection, const QString& text, const std::optional<QString>& category,
    ProductStore::ProductOrder orderBy, int pageSize, int offset, int maxMatches) {
    if (text.isEmpty() || !ready(connection)) {
        return std::nullopt;
    }
    const QByteArray needle = fold(text);
    if (_haystackStale) {
        rebuildHaystack();
    }
    const char* hay = _haystack.constData();
    const qsizetype hayLength = _haystack.size();
#if !defined(Q_OS_UNIX)
    const std::boyer_moore_horspool_searcher searcher(needle.cbegin(), needle.cend());
#endif
    std::vector<const Entry*> matches;
    qsizetype from = 0;
    while (from < hayLength) {
#if defined(Q_OS_UNIX)
        const void* found =
            memmem(hay + from, size_t(hayLength - from), needle.constData(), size_t(needle.size()));
        if (!found) {
            break;
        }
        const qsizetype hit = static_cast<const char*>(found) - hay;
#else
        const char* found = std::search(hay + from, hay + hayLength, searcher);
        if (found == hay + hayLength) {
            break;
        }
        const qsizetype hit = found - hay;
#endif
        // The last start not beyond the hit belongs to its name. With the names "tea" and "green
        // tea" the starts are 0 and 4; a hit for "tea" at 10 gives slot 1, whose name ends at 13,
        // so 10 + 3 fits. The end check rejects a hit that runs over a zero byte into the next
        // name.
        const size_t slot =
            size_t(std::upper_bound(_starts.begin(), _starts.end(), hit) - _starts.begin()) - 1;
        const Entry& entry = _entries[slot];
        if (hit + needle.size() <= _starts[slot] + entry.name.size() &&
            (!category || entry.category == *category)) {
            // Exactly maxMatches are still answered; one more gives up.
            if (int(matches.size()) >= maxMatches) {
                return std::nullopt;
            }
            matches.push_back(&entry);
        }
        // On to the next name: one match per product.
        from = _starts[slot] + entry.name.size() + 1;
    }

    // A page past the last match is an empty list, an answer in itself; nullopt would send the
    // caller to SQL. With 50 matches, offset 40 and page size 20, first is 40 and end is 50.
    const size_t first = size_t(std::max(offset, 0));
    if (first >= matches.size() || pageSize <= 0) {
        return QList<qint64>{};
    }
    const size_t end = std::min(matches.size(), first + size_t(pageSize));
    // The page's rows only: the ones before it are set apart in linear time, then the page is
    // picked from the rest. A partial sort up to the page's end cost a heap of every earlier
    // match, most of the time of a late page.
    auto sortPage = [&](auto less) {
        const auto pageStart = matches.begin() + qsizetype(first);
        if (first > 0) {
            std::nth_element(matches.begin(), pageStart, matches.end(), less);
        }
        std::partial_sort(pageStart, matches.begin() + qsizetype(end), matches.end(), less);
    };
    // The orderings of the SQL clauses: ascending ones break ties by id ascending, descending
    // ones by id descending.
    auto byNumber = [](double Entry::*key, bool descending) {
        return [key, descending](const Entry* a, const Entry* b) {
            if (a->*key != b->*key) {
                return descending ? a->*key > b->*key : a->*key < b->*key;
            }
            return descending ? a->id > b->id : a->id < b->id;
        };
    };
    auto byName = [](bool descending) {
        return [descending](const Entry* a, const Entry* b) {
            const int cmp = a->name.compare(b->name);
            if (cmp != 0) {
                return descending ? cmp > 0 : cmp < 0;
            }
            return descending ? a->id > b->id : a->id < b->id;
        };
    };
    switch (orderBy) {
        case ProductStore::ProductOrder::IdDesc:
            sortPage([](const Entry* a, const Entry* b) { return a->id > b->id; });
            break;
        case ProductStore::ProductOrder::IdAsc:
            sortPage([](const Entry* a, const Entry* b) { return a->id < b->id; });
            break;
        case ProductStore::ProductOrder::PriceAsc:
            sortPage(byNumber(&Entry::price, false));
            break;
        case ProductStore::ProductOrder::PriceDesc:
            sortPage(byNumber(&Entry::price, true));
            break;
        case ProductStore::ProductOrder::CountAsc:
            sortPage(byNumber(&Entry::count, false));
            break;
        case ProductStore::ProductOrder::CountDesc:
            sortPage(byNumber(&Entry::count, true));
            break;
        case ProductStore::ProductOrder::OffAsc:
            sortPage(byNumber(&Entry::off, false));
            break;
        case ProductStore::ProductOrder::OffDesc:
            sortPage(byNumber(&Entry::off, true));
            break;
        case ProductStore::ProductOrder::NameAsc:
            sortPage(byName(false));
            break;
        case ProductStore::ProductOrder::NameDesc:
            sortPage(byName(true));
            break;
    }
    QList<qint64> page;
    page.reserve(qsizetype(end - first));
    for (size_t i = first; i < end; ++i) {
        page.append(matches[i]->id);
    }
    return page;
}

// The zero byte keeps ordinary search text from matching across two neighbouring names. The size
// is summed first so that the text is allocated once. _starts and _entries share their numbering,
// so a put or remove makes both the text and the starts stale.
void ProductNameIndex::rebuildHaystack() {
    qsizetype total = 0;
    for (const Entry& entry : _entries) {
        total += entry.name.size() + 1;
    }
    _haystack.clear();
    _haystack.reserve(total);
    _starts.clear();
    _starts.reserve(_entries.size());
    for (const Entry& entry : _entries) {
        _starts.push_back(_haystack.size());
        _haystack.append(entry.name);
        _haystack.append('\0');
    }
    _haystackStale = false;
}
