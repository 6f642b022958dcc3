/*
 * Serves lazily loaded products to a card grid and sizes its cells. The model stores no products:
 * each query calls back to the owner's list, so the owner must call reload() after changing it, or
 * the view keeps its old rows. layOutCardGrid() works from the current viewport width, so it has
 * to run again when that changes.
 */
#include "screens/invoice/counter/product_card_grid.h"

#include <QListView>
#include <QPainter>

#include "theme/app_theme.h"

ProductCardsModel::ProductCardsModel(std::function<const QList<StoreProducts>&()> products,
                                     std::function<bool()> hasMore, QObject* parent)
    : QAbstractListModel(parent), _products(std::move(products)), _hasMore(std::move(hasMore)) {}

int ProductCardsModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) {
        return 0;
    }
    return int(_products().size()) + (_hasMore() ? 1 : 0);
}

QVariant ProductCardsModel::data(const QModelIndex& index, int role) const {
    const StoreProducts* p = product(index.row());
    if (p && (role == Qt::DisplayRole || role == Qt::ToolTipRole)) {
        return p->name;
    }
    return {};
}

const StoreProducts* ProductCardsModel::product(int row) const {
    const QList<StoreProducts>& products = _products();
    // The pointer goes into the owner's list, so use it before that list changes. With 40
    // products, row 40 is the loading cell and gives nullptr.
    return row >= 0 && row < products.size() ? &products.at(row) : nullptr;
}

void ProductCardsModel::reload() {
    beginResetModel();
    endResetModel();
}

QSize CardCellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    const auto* view = qobject_cast<const QListView*>(option.widget);
    return view && view->gridSize().isValid() ? view->gridSize() : QSize(120, 126);
}

void CardCellDelegate::paintLoadingCell(QPainter& painter, const QRectF& cell) {
    painter.setPen(QPen(AppTheme::current().colors.primary, 2));
    painter.drawArc(QRectF(cell.center() - QPointF(9, 9), QSizeF(18, 18)), 90 * 16, 270 * 16);
}

void setUpCardGrid(QListView* grid) {
    grid->setViewMode(QListView::IconMode);
    grid->setFlow(QListView::LeftToRight);
    grid->setWrapping(true);
    grid->setResizeMode(QListView::Adjust);
    grid->setMovement(QListView::Static);
    grid->setUniformItemSizes(true);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->setFrameShape(QFrame::NoFrame);
    grid->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
}

void layOutCardGrid(QListView* grid, int columns, qreal heightRatio, int minimumWidth) {
    const int width = grid->viewport()->width();
    if (width <= 0) {
        return;
    }
    // With width 602 and 4 columns a cell is 600 / 4 = 150 wide. With width 402 it would be 100,
    // so a minimum of 120 wins and three fit in a row. `columns` must not be zero.
    const int cell = std::max(minimumWidth, (width - 2) / columns);
    grid->setGridSize(QSize(cell, int(cell * heightRatio)));
}
