#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QString>

#include <optional>
#include <vector>

// The product names held in memory, so that a "name contains" search on a large catalogue does
// not visit every row of StoreProducts (about 10 ms for 100k products, too slow for a search
// box on the UI thread). The index follows every change to StoreProducts on the main connection
// through SQLite's update hook; where the hook cannot be reached the index stays unused and the
// search runs in SQL as before.
class ProductNameIndex {
public:
    // The one index of the main connection.
    static ProductNameIndex& instance();

    // The ids whose name contains `text` (ASCII letters compared without case, as LIKE does),
    // or nullopt when the index cannot answer (no hook, empty text, read failure) or more than
    // `maxMatches` products match (a common word: SQL finds its first page quickly anyway).
    std::optional<QList<qint64>> matchingIds(QSqlDatabase connection, const QString& text,
                                             int maxMatches);

    // Called by the update hook: the row changed, was added or was deleted.
    void markDirty(qint64 rowId);

    // Folds ASCII capitals to lower case and leaves every other character as it is.
    static QString fold(const QString& text);

private:
    ProductNameIndex() = default;
    bool attach(QSqlDatabase& connection);
    bool rebuild(QSqlDatabase& connection);
    bool refreshDirty(QSqlDatabase& connection);
    void setName(qint64 id, const QString& name);
    void remove(qint64 id);

    std::vector<qint64> _ids;
    std::vector<QString> _names;  // folded
    QHash<qint64, size_t> _slotOf;
    QSet<qint64> _dirty;
    bool _built = false;
    bool _overflow = false;  // too many changes to follow one by one: rebuild
};
