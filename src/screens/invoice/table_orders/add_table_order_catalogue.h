#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

#include "models/store_products.h"

class DB;
class QHBoxLayout;
class QLabel;
class QListView;
class CatalogueTileModel;

// The catalogue beside the new-order form: a strip of categories over a grid of product tiles,
// read from the database 20 at a time as the grid is scrolled. A tap on a tile asks the sheet to
// put the product into the order or take it out; the sheet says which tiles are marked.
class OrderCataloguePane : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPageSize = 20;

    OrderCataloguePane(DB& db, std::function<bool(qint64 productId)> isMarked,
                       QWidget* parent = nullptr);

    // The reads the sheet starts when it opens.
    void _loadCategories();
    void _loadProducts(bool reset = false);
    void _loadMore();
    void _onCategorySelected(const std::optional<QString>& category);
    // Marks follow the sheet's lines again.
    void refreshMarks();

    QList<StoreProducts>& catalogProducts() { return _catalogProducts; }
    const QStringList& categories() const { return _categories; }
    const std::optional<QString>& selectedCategory() const { return _selectedCategory; }
    bool hasMoreProducts() const { return _hasMoreProducts; }
    bool isLoadingProducts() const { return _isLoadingProducts; }
    int productOffset() const { return _productOffset; }
    QListView* grid() const { return _view; }
    // Whether a product has a tile, and whether that tile is marked.
    bool hasTile(qint64 productId) const;
    bool tileMarked(qint64 productId) const;
    // The extra cell that shows more products may follow.
    bool showsMoreCell() const;
    QWidget* categoryStrip() const { return _strip; }
    // The picture of a product's tile once loaded (null before, or without one).
    static QImage cachedImage(const QString& url);

    // A tile's name: the first 20 characters and "..." when longer.
    static QString tileName(const QString& name);
    // Whether an image address names a picture (not empty, not the bare image folder).
    static bool hasPicture(const QString& image);

signals:
    void productTapped(qint64 productId);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _buildStrip();
    void _buildGrid();
    void _loadImage(const StoreProducts& product);
    void _restyle();
    void _fitTiles();

    DB& _db;
    std::function<bool(qint64)> _isMarked;
    QList<StoreProducts> _catalogProducts;
    bool _isLoadingProducts = false;
    bool _hasMoreProducts = true;
    int _productOffset = 0;
    QStringList _categories;
    std::optional<QString> _selectedCategory;
    bool _isLoadingCategories = true;

    QWidget* _strip = nullptr;
    QHBoxLayout* _stripLayout = nullptr;
    QListView* _view = nullptr;
    CatalogueTileModel* _model = nullptr;
    class QStyledItemDelegate* _delegate = nullptr;
    QLabel* _empty = nullptr;
    static QHash<QString, QImage>& _imageCache();
};
