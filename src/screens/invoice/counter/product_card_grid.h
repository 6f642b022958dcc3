#pragma once

#include <QAbstractListModel>
#include <QStyledItemDelegate>

#include <functional>

#include "models/store_products.h"

class QListView;

// The rows of a grid of product cards: the products loaded so far and, while more pages may
// exist, one cell that shows a loading mark. The grid's owner keeps the products.
class ProductCardsModel : public QAbstractListModel {
    Q_OBJECT
public:
    ProductCardsModel(std::function<const QList<StoreProducts>&()> products,
                      std::function<bool()> hasMore, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // The product of a row, or nullptr for the loading cell.
    const StoreProducts* product(int row) const;
    void reload();

private:
    std::function<const QList<StoreProducts>&()> _products;
    std::function<bool()> _hasMore;
};

// A card delegate fills its grid cell; the loading cell shows a small turning arc.
class CardCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    static void paintLoadingCell(QPainter& painter, const QRectF& cell);
};

// A list view set up as a wrapping, non-selecting grid of cards that scrolls by pixel.
void setUpCardGrid(QListView* grid);
// Cards of equal width, `columns` to a row of the grid's width, `heightRatio` as high as wide.
void layOutCardGrid(QListView* grid, int columns, qreal heightRatio, int minimumWidth);
