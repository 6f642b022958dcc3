#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include "models/store_products.h"
#include "db/product_store.h"

class DB;

// The product list's rows, fifty at a time: the whole catalogue or a name search, in one of the
// ten column orders or ranked by sales. Column orders page by key (the last row loaded), so the
// last page of a large catalogue costs what the first does. The sales ranking of every product
// that matches the search is made once on a worker; its pages are read by id.
class ProductListModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int kPageSize = 50;
    enum Roles { ProductRole = Qt::UserRole + 1 };

    // Makes the best-sellers ranking (product ids, most sold first) for a search text; runs on a
    // worker. The default reads the database's sold lines.
    using RankingReader = std::function<QFuture<ReadResult<QList<qint64>>>(const QString& query)>;

    explicit ProductListModel(DB& db, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool canFetchMore(const QModelIndex& parent = QModelIndex()) const override;
    void fetchMore(const QModelIndex& parent = QModelIndex()) override;

    const StoreProducts& product(int row) const { return _rows.at(row); }
    const QList<StoreProducts>& products() const { return _rows; }
    QList<qint64> ids() const;
    int rowOf(qint64 id) const;

    QString query() const { return _query; }
    ProductStore::ProductOrder order() const { return _order; }
    bool bestSellers() const { return _bestSellers; }
    bool isLoading() const { return _loading; }
    bool hasMore() const { return _hasMore; }

    // The search text in force (trimmed; blanks only is no search); reloads when it changed.
    void setQuery(const QString& text);
    // A column order; reloads.
    void setOrder(ProductStore::ProductOrder order);
    // The sales ranking; reloads (the ranking is made again).
    void setBestSellers();
    // From the first page again, with the search and order in force.
    void reload();

    void setRankingReader(RankingReader reader) { _rankingReader = std::move(reader); }

    // Repaints the rows of these ids (their selection changed).
    void refreshIds(const QList<qint64>& ids);
    void refreshAll();
    // Puts the stored values of a product it shows in its row (a change applied elsewhere);
    // false when the product is not among its rows.
    bool updateProduct(const StoreProducts& product);

signals:
    void loadingChanged();
    // A page or the ranking could not be read.
    void loadFailed(const QString& error);

private:
    void _loadPage();
    void _append(const QList<StoreProducts>& rows, int consumed);
    void _startRanking();
    void _setLoading(bool loading);

    DB& _db;
    QList<StoreProducts> _rows;
    QString _query;
    ProductStore::ProductOrder _order = ProductStore::ProductOrder::IdDesc;
    bool _bestSellers = false;
    bool _loading = false;
    bool _hasMore = true;
    int _offset = 0;  // rows (or ranked ids) consumed so far
    QList<qint64> _ranking;
    bool _rankingReady = false;
    quint64 _generation = 0;  // a ranking made for an older list is dropped
    RankingReader _rankingReader;
};
