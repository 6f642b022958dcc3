/*
 * Paints a long list of rows whose contents are made on demand by a function the caller supplies.
 * The model holds only the count, that function and the last row made; the delegate asks it for
 * one role after another and draws title, detail, figure, bar and foot in a rounded card. setRows
 * swaps the count and function in place, so the list, its model and its delegate live on.
 */
#include "screens/analytics/figure_row_list.h"

#include "theme/app_theme.h"

#include <QAbstractListModel>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>

namespace {

// A row's height is the sum of the two, 104 pixels; paint leaves the gap empty below the card.
constexpr int kRowHeight = 96;
constexpr int kGap = 8;

class FigureRowModel : public QAbstractListModel {
public:
    // The function is kept and called later, whenever a row is needed, so whatever it refers to
    // must live as long as the list or until the next setRows.
    FigureRowModel(int count, FigureRowList::RowMaker rowAt, QObject* parent)
        : QAbstractListModel(parent), _count(count), _rowAt(std::move(rowAt)) {}

    void setRows(int count, FigureRowList::RowMaker rowAt) {
        // With an unchanged count only the contents are announced as changed, which spares the
        // view a reset and keeps its scroll position. A different count needs the reset, since the
        // view must learn of the new rows.
        const bool sameCount = count == _count;
        if (!sameCount) {
            beginResetModel();
        }
        _count = count;
        _rowAt = std::move(rowAt);
        // The cached row came from the old function; without this it could be served again for the
        // same row number.
        _cachedRow = -1;
        if (sameCount) {
            // An empty list has no first or last index to report.
            if (count > 0) {
                emit dataChanged(index(0), index(count - 1));
            }
        } else {
            endResetModel();
        }
    }

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : _count; }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= _count) {
            return {};
        }
        // The reference points into the one-row cache and holds only until another row is asked
        // for, so each case copies out what it returns.
        const FigureRow& row = _row(index.row());
        switch (role) {
            case Qt::DisplayRole:
                return row.title;
            case FigureRowList::DetailRole:
                return row.detail;
            case FigureRowList::FigureRole:
                return row.figure;
            case FigureRowList::GoodRole:
                return row.good;
            case FigureRowList::ShareRole:
                // Clamping alone would let a NaN through, so a share that is not finite becomes 0
                // here, and paint can round it without a check.
                return std::isfinite(row.share) ? std::clamp(row.share, 0.0, 1.0) : 0.0;
            case FigureRowList::FootRole:
                return row.foot;
            case FigureRowList::FootEndRole:
                return row.footEnd;
            case Qt::AccessibleTextRole:
                return QStringList{row.title, row.detail, row.figure, row.foot, row.footEnd}.join(
                    QLatin1Char(' '));
            default:
                return {};
        }
    }

private:
    // A painted row asks for each of its roles in turn: the row is made once for all of them.
    const FigureRow& _row(int at) const {
        // Real rows start at 0, so the -1 set at first and by setRows always makes the row anew.
        if (at != _cachedRow) {
            _cached = _rowAt(at);
            _cachedRow = at;
        }
        return _cached;
    }

    int _count = 0;
    FigureRowList::RowMaker _rowAt;
    // Mutable because data() is const yet has to fill the cache.
    mutable int _cachedRow = -1;
    mutable FigureRow _cached;
};

class FigureRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        // As wide as the list shows, so rows never scroll sideways.
        const auto* view = qobject_cast<const QAbstractItemView*>(parent());
        // The width comes from the view, found as the delegate's parent; given another parent, the
        // delegate falls back to the option's own width.
        return {view ? view->viewport()->width() : option.rect.width(), kRowHeight + kGap};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const ThemeColors& c = AppTheme::current().colors;
        const QColor tone = index.data(FigureRowList::GoodRole).toBool() ? c.success : c.danger;
        const QRect card = option.rect.adjusted(4, 0, -4, -kGap);
        // Paired with the restore at the end, so this row's fonts and pens do not leak into the
        // next.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(card, 14, 14);
        painter->fillPath(path, c.surface);
        painter->setPen(QPen(c.divider, 1));
        painter->drawPath(path);

        const QRect inner = card.adjusted(14, 10, -14, -10);
        QFont bold = option.font;
        bold.setBold(true);
        const int line = option.fontMetrics.height() + 8;
        // Absolute sides: the row reads right to left whatever the painter's direction.
        const Qt::Alignment right = Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter;
        const Qt::Alignment left = Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter;
        const QRect head(inner.left(), inner.top(), inner.width(), line);
        painter->setFont(bold);
        painter->setPen(c.onSurface);
        const QString title = index.data(Qt::DisplayRole).toString();
        painter->drawText(head, right, title);
        // Uses the bold font, as the title is drawn in it; measured in the plain font, a long
        // title could run into the detail beside it.
        const int titleWidth = QFontMetrics(bold).horizontalAdvance(title) + 24;
        painter->setFont(option.font);
        painter->drawText(head.adjusted(0, 0, -titleWidth, 0), right,
                          index.data(FigureRowList::DetailRole).toString());
        painter->setFont(bold);
        painter->setPen(tone);
        painter->drawText(head, left, index.data(FigureRowList::FigureRole).toString());

        const QRect track(inner.left(), head.bottom() + 6, inner.width(), 8);
        QPainterPath trackPath;
        trackPath.addRoundedRect(track, 4, 4);
        painter->fillPath(trackPath, c.divider);
        const double share = index.data(FigureRowList::ShareRole).toDouble();
        // A track 300 pixels wide with a share of 0.5 fills 150; a share that rounds to 0 pixels
        // draws no bar.
        const int filled = int(std::round(track.width() * share));
        if (filled > 0) {
            // Filled from the right, as the page reads.
            QPainterPath bar;
            // The + 1 makes up for QRect::right() being the last pixel inside: on a track from 0
            // to 299, 150 filled pixels start at 150 and end on 299.
            bar.addRoundedRect(QRect(track.right() - filled + 1, track.top(), filled, 8), 4, 4);
            painter->fillPath(bar, tone);
        }
        painter->setFont(option.font);
        painter->setPen(c.onSurface);
        const QRect foot(inner.left(), track.bottom() + 6, inner.width(), line);
        painter->drawText(foot, right, index.data(FigureRowList::FootRole).toString());
        painter->drawText(foot, left, index.data(FigureRowList::FootEndRole).toString());
        painter->restore();
    }
};

}  // namespace

FigureRowList::FigureRowList(int count, RowMaker rowAt, QWidget* parent) : QListView(parent) {
    setObjectName(QStringLiteral("figureRowList"));
    setModel(new FigureRowModel(count, std::move(rowAt), this));
    setItemDelegate(new FigureRowDelegate(this));
    // Relies on sizeHint giving the same answer whatever the index.
    setUniformItemSizes(true);  // the view asks one row's size, not thousands
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
}

void FigureRowList::setRows(int count, RowMaker rowAt) {
    // The cast is unchecked and counts on the model set in the constructor; putting another kind
    // of model on this list would break it.
    static_cast<FigureRowModel*>(model())->setRows(count, std::move(rowAt));
}
