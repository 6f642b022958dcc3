#pragma once

#include <QCache>
#include <QImage>
#include <QStyledItemDelegate>

class BulkActions;
class ProductListModel;

// Paints one product card of the list: checkbox in selection mode, thumbnail, name, prices,
// stock badge and discount badge, laid out right to left. Thumbnails come from the shared
// network image cache and are kept here decoded at 80 × 80.
class ProductCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kCardHeight = 104;
    static constexpr int kThumbnail = 68;

    ProductCardDelegate(const ProductListModel& model, const BulkActions& bulk,
                        QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where a card's parts lie, for the clicks the page tells apart.
    static QRect cardRect(const QRect& itemRect);
    static QRect checkboxRect(const QRect& itemRect, bool rightToLeft);
    static QRect thumbnailRect(const QRect& itemRect, bool rightToLeft, bool selectionMode);

signals:
    // A thumbnail arrived; the view repaints.
    void thumbnailReady();

private:
    const QImage* _thumbnail(const QString& url) const;

    const ProductListModel& _model;
    const BulkActions& _bulk;
    mutable QCache<QString, QImage> _thumbnails{400};
    mutable QSet<QString> _requested;
};
