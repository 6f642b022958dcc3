#pragma once

#include "db/db.h"
#include "db/product_store.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QString>

#include <optional>
#include <vector>

// The product names (with the columns the product list orders by) held in memory, so that a
// "name contains" search on a large catalogue neither visits every row of StoreProducts nor
// walks an ordering index past thousands of rows that do not match (each about 10 ms for 100k
// products, too slow for a search box on the UI thread). The index follows every change to
// StoreProducts on the main connection through SQLite's update hook; where the hook cannot be
// reached, and while a large catalogue is read on a worker, the search runs in SQL.
class ProductNameIndex {
public:
    // The one index of the main connection.
    static ProductNameIndex& instance();

    // One page of the ids whose name contains `text` (ASCII letters compared without case, as
    // LIKE does), optionally within one category, in the order `orderBy` gives (the same order
    // the SQL clause gives, ties broken by id). Nullopt when the index cannot answer (no hook,
    // empty text, read failure) or more than `maxMatches` products match: such a common text
    // is met early by the SQL scan in every ordering.
    std::optional<QList<qint64>> searchPage(QSqlDatabase connection, const QString& text,
                                            const std::optional<QString>& category,
                                            ProductStore::ProductOrder orderBy, int pageSize,
                                            int offset, int maxMatches);

    // Called by the update hook: the row changed, was added or was deleted.
    void markDirty(qint64 rowId);

    // Starts reading the names on a worker connection, so that the first search at the counter
    // after a start does not read 100k names on the UI thread; searches go to SQL until it is in.
    void buildInBackground(QSqlDatabase connection);

    // UTF-8 with ASCII capitals folded to lower case: the comparison of LIKE and of
    // COLLATE NOCASE.
    static QByteArray fold(const QString& text);

private:
    struct Entry {
        qint64 id = 0;
        QByteArray name;  // folded UTF-8
        QString category;
        double price = 0;
        double count = 0;
        double off = 0;
    };

    ProductNameIndex() = default;
    bool attach(QSqlDatabase& connection);
    bool rebuild(QSqlDatabase& connection);
    // Builds now on a small catalogue; on a large one starts the worker and answers false.
    bool buildNowIfSmall(QSqlDatabase& connection, qint64 rowCount);
    static bool readEntries(QSqlDatabase& connection, std::vector<Entry>* entries);
    void install(std::vector<Entry> entries);
    bool refreshDirty(QSqlDatabase& connection);
    bool ready(QSqlDatabase& connection);
    void put(Entry entry);
    void remove(qint64 id);

    void rebuildHaystack();

    std::vector<Entry> _entries;
    // Every folded name one after another, each ended by a zero byte, searched in one pass;
    // _starts[i] is where _entries[i]'s name begins. Remade on the first search after a change.
    QByteArray _haystack;
    std::vector<qsizetype> _starts;
    bool _haystackStale = true;
    QHash<qint64, size_t> _slotOf;
    QSet<qint64> _dirty;
    bool _built = false;
    bool _overflow = false;   // too many changes to follow one by one: rebuild
    bool _building = false;   // a worker reads the names
    quint64 _generation = 0;  // a build for an earlier connection is not installed
};
