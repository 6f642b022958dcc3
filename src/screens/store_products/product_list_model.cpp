/*
 * Feeds a list view with products one page at a time and takes another page when the view asks
 * through canFetchMore and fetchMore. A change of search or order goes through reload, which
 * empties the list and starts again from either a page read or the sales ranking. Pages are read
 * directly in the calling thread, while the ranking arrives later through a future and must be
 * there before its first page is cut. The flags for loading and for more rows decide together
 * whether a page may be read, and _append is where rows enter the list and the offset moves on.
 */
#include "screens/store_products/product_list_model.h"
#include "db/db.h"
#include "db/product_store.h"
#include "util/worker_result.h"

#include <QDebug>
#include <QPointer>

ProductListModel::ProductListModel(DB& db, QObject* parent) : QAbstractListModel(parent), _db(db) {
    // Holds db by reference, so the database must outlive the model and the reader.
    _rankingReader = [&db](const QString& query) {
        return ProductStore(db).bestSellerRankingAsync(query);
    };
}

int ProductListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(_rows.size());
}

QVariant ProductListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= _rows.size()) {
        return {};
    }
    const StoreProducts& p = _rows.at(index.row());
    switch (role) {
        case Qt::DisplayRole:
            return p.name;
        case ProductRole:
            // Hands out the row number, not the product; a delegate passes it to product() to
            // reach the values without copying them through a QVariant.
            return QVariant::fromValue(index.row());
        default:
            return {};
    }
}

bool ProductListModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && _hasMore && !_loading;
}

void ProductListModel::fetchMore(const QModelIndex& parent) {
    if (canFetchMore(parent)) {
        _loadPage();
    }
}

QList<qint64> ProductListModel::ids() const {
    QList<qint64> ids;
    ids.reserve(_rows.size());
    for (const auto& p : _rows) {
        ids.append(p.id);
    }
    return ids;
}

int ProductListModel::rowOf(qint64 id) const {
    for (int i = 0; i < _rows.size(); ++i) {
        if (_rows.at(i).id == id) {
            return i;
        }
    }
    // A product that exists but whose page is not loaded yet also gives -1.
    return -1;
}

void ProductListModel::setQuery(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed == _query) {
        return;
    }
    _query = trimmed;
    reload();
}

void ProductListModel::setOrder(ProductStore::ProductOrder order) {
    _order = order;
    _bestSellers = false;
    reload();
}

void ProductListModel::setBestSellers() {
    _bestSellers = true;
    reload();
}

void ProductListModel::reload() {
    // Raised before anything else, so that a ranking still being made for the old list no longer
    // matches when it arrives.
    ++_generation;
    beginResetModel();
    _rows.clear();
    _offset = 0;
    _hasMore = true;
    _ranking.clear();
    _rankingReady = false;
    endResetModel();
    // A ranking dropped for its old generation leaves the flag alone, so it is cleared here; left
    // set, it would make _loadPage return at once.
    _setLoading(false);
    if (_bestSellers) {
        _startRanking();
    } else {
        _loadPage();
    }
}

void ProductListModel::_setLoading(bool loading) {
    if (_loading != loading) {
        _loading = loading;
        emit loadingChanged();
    }
}

void ProductListModel::_startRanking() {
    _setLoading(true);
    const quint64 generation = _generation;
    workerresult::onResult(
        this, _rankingReader(_query), [this, generation](const ReadResult<QList<qint64>>& result) {
            if (generation != _generation) {
                return;  // the list was reloaded meanwhile; that load owns the flag now
            }
            // Must come before _loadPage, which does nothing while the flag is set.
            _setLoading(false);
            if (!result.ok) {
                // Stops the view from asking again after a failure; reload sets it back to true.
                _hasMore = false;
                emit loadFailed(result.error);
                return;
            }
            _ranking = result.value;
            _rankingReady = true;
            _loadPage();
        });
}

void ProductListModel::_loadPage() {
    if (_loading || !_hasMore) {
        return;
    }
    if (_bestSellers) {
        if (!_rankingReady) {
            return;
        }
        const QList<qint64> pageIds = _ranking.mid(_offset, kPageSize);
        // Counts the ids taken, not the rows found. If 2 of the first 50 ids have no product, 48
        // rows are added but the offset becomes 50, so the next page starts at the right id.
        _append(ProductStore(_db).getProductsByIds(pageIds), int(pageIds.size()));
        _hasMore = _offset < _ranking.size();
        return;
    }
    QList<StoreProducts> page;
    if (_query.isEmpty()) {
        // With no rows yet there is no key to continue from, and an empty `after` asks for the
        // first page.
        std::optional<StoreProducts> after;
        if (!_rows.isEmpty()) {
            after = _rows.constLast();
        }
        page = ProductStore(_db).getProductsPageAfter(_order, after, kPageSize);
    } else {
        // A search pages by offset instead of by key.
        page = ProductStore(_db).searchProductsByNamePaginated(_query, kPageSize, _offset, _order);
    }
    const int got = int(page.size());
    _append(page, got);
    // A short page is the last. With exactly 100 matches, two full pages leave _hasMore true and a
    // third, empty read ends it.
    if (got < kPageSize) {
        _hasMore = false;
    }
}

void ProductListModel::_append(const QList<StoreProducts>& rows, int consumed) {
    _offset += consumed;
    // An empty insert would give beginInsertRows a last row before its first. The last row is
    // inclusive: 20 rows added to 50 are announced as 50 to 69.
    if (rows.isEmpty()) {
        return;
    }
    beginInsertRows(QModelIndex(), int(_rows.size()), int(_rows.size() + rows.size() - 1));
    _rows.append(rows);
    endInsertRows();
}

void ProductListModel::refreshIds(const QList<qint64>& ids) {
    for (const qint64 id : ids) {
        const int row = rowOf(id);
        if (row >= 0) {
            emit dataChanged(index(row), index(row));
        }
    }
}

bool ProductListModel::updateProduct(const StoreProducts& product) {
    const int row = rowOf(product.id);
    if (row < 0) {
        return false;
    }
    // The row keeps its place, even when the new value is one the list is sorted by.
    _rows[row] = product;
    emit dataChanged(index(row), index(row));
    return true;
}

void ProductListModel::refreshAll() {
    if (!_rows.isEmpty()) {
        emit dataChanged(index(0), index(int(_rows.size()) - 1));
    }
}
