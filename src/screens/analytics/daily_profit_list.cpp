/*
 * Lists days as rows that are painted, not built from widgets. The model keeps the days and turns
 * them into display texts, a bar share and a profit flag on request; the delegate fetches these by
 * role for each row it draws and places them in a rounded card. The constructor joins the two and
 * makes the list their parent, which the delegate relies on to find its width.
 */
#include "screens/analytics/daily_profit_list.h"

#include "screens/components/dashboard_parts.h"
#include "theme/app_theme.h"

#include <QAbstractListModel>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>

namespace {

// The gap is added to the card's height in sizeHint and taken off again in paint, so a row takes
// 104 pixels and its card 96.
constexpr int kRowHeight = 96;
constexpr int kGap = 8;

class DailyProfitModel : public QAbstractListModel {
public:
    // Finds the largest revenue once, as the full length for the bars. It starts from 0, so days
    // with no positive revenue leave it at 0, which ShareRole checks before dividing.
    DailyProfitModel(const QList<DailyProfitPoint>& days, QObject* parent)
        : QAbstractListModel(parent), _days(days) {
        for (const DailyProfitPoint& day : _days) {
            _top = std::max(_top, double(day.revenue));
        }
    }

    int rowCount(const QModelIndex& parent) const override {
        // A flat list: rows hang only from the invalid root index, and a row itself has no
        // children.
        return parent.isValid() ? 0 : int(_days.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= _days.size()) {
            return {};
        }
        const DailyProfitPoint& p = _days.at(index.row());
        switch (role) {
            case Qt::DisplayRole:
                return p.label;
            case DailyProfitList::FiguresRole:
                // The order is fixed: paint draws entry 0 beside the day and entry 1 at the left
                // edge in the tone colour.
                return QStringList{
                    QStringLiteral("فروش: ") + dashboard::amount(p.revenue) + QStringLiteral(" ت"),
                    QStringLiteral("سود خالص: ") +
                        dashboard::ltr((p.netProfit >= 0 ? QStringLiteral("+") : QString()) +
                                       ProfitLossService::_formatNumber(p.netProfit)) +
                        QStringLiteral(" ت")};
            case DailyProfitList::CostsRole:
                return QStringLiteral("بهای تمام‌شده: ") +
                       dashboard::amount(p.costOfGoods) +
                       QStringLiteral(" ت   هزینه‌های روز: ") +
                       dashboard::amount(p.expenses) + QStringLiteral(" ت   سود ناخالص: ") +
                       dashboard::amount(p.grossProfit) + QStringLiteral(" ت");
            case DailyProfitList::ShareRole:
                // With a best day of 2,000,000, a day of 500,000 gives 0.25; a day with negative
                // revenue gives 0.
                return _top > 0 ? std::clamp(double(p.revenue) / _top, 0.0, 1.0) : 0.0;
            case DailyProfitList::ProfitableRole:
                // Breaking even counts as profitable, in step with the plus sign that FiguresRole
                // puts before zero.
                return p.netProfit >= 0;
            case Qt::AccessibleTextRole:
                return p.label + u' ' +
                       data(index, DailyProfitList::FiguresRole)
                           .toStringList()
                           .join(QLatin1Char(' '));
            default:
                return {};
        }
    }

private:
    QList<DailyProfitPoint> _days;
    double _top = 0;
};

// Draws one row from the model's roles alone. Colours are read from the theme at each paint, so a
// repaint is enough to pick up new ones.
class DailyProfitDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        // As wide as the list shows, so rows never scroll sideways.
        const auto* view = qobject_cast<const QAbstractItemView*>(parent());
        return {view ? view->viewport()->width() : option.rect.width(), kRowHeight + kGap};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const ThemeColors& c = AppTheme::current().colors;
        const QColor tone =
            index.data(DailyProfitList::ProfitableRole).toBool() ? c.success : c.danger;
        const QRect card = option.rect.adjusted(4, 0, -4, -kGap);
        // The view hands the same painter to row after row, so pen, font and render hint are put
        // back at the end.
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
        // Two text lines and the bar share the 76 pixels inside the card. A font 16 pixels high
        // gives a line of 24, and the parts then end 66 pixels down.
        const int line = option.fontMetrics.height() + 8;
        // Absolute sides: the row reads right to left whatever the painter's direction.
        const Qt::Alignment right = Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter;
        const Qt::Alignment left = Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter;
        const QStringList figures = index.data(DailyProfitList::FiguresRole).toStringList();
        const QRect head(inner.left(), inner.top(), inner.width(), line);
        painter->setFont(bold);
        painter->setPen(c.onSurface);
        const QString day = index.data(Qt::DisplayRole).toString();
        painter->drawText(head, right, day);
        // Measured in the bold font the day is drawn with, plus 24 pixels of space: a day 80
        // pixels wide moves the revenue's right edge 104 pixels to the left.
        const int dayWidth = QFontMetrics(bold).horizontalAdvance(day) + 24;
        painter->setFont(option.font);
        painter->drawText(head.adjusted(0, 0, -dayWidth, 0), right, figures.value(0));
        painter->setFont(bold);
        painter->setPen(tone);
        painter->drawText(head, left, figures.value(1));

        const QRect track(inner.left(), head.bottom() + 6, inner.width(), 8);
        QPainterPath trackPath;
        trackPath.addRoundedRect(track, 4, 4);
        painter->fillPath(trackPath, c.divider);
        const double share = index.data(DailyProfitList::ShareRole).toDouble();
        // Clamping lets a NaN through, and converting one to int is undefined, so a share that is
        // not finite counts as 0.
        const int filled = int(std::round(track.width() * (std::isfinite(share) ? share : 0)));
        if (filled > 0) {
            // Filled from the right, as the page reads.
            QPainterPath bar;
            // QRect::right() is the last pixel inside, hence the + 1. On a track from 0 to 399, a
            // share of 0.25 fills 100 pixels, from 300 to 399.
            bar.addRoundedRect(QRect(track.right() - filled + 1, track.top(), filled, 8), 4, 4);
            painter->fillPath(bar, tone);
        }
        painter->setFont(option.font);
        painter->setPen(c.onSurface);
        painter->drawText(QRect(inner.left(), track.bottom() + 6, inner.width(), line), right,
                          index.data(DailyProfitList::CostsRole).toString());
        painter->restore();
    }
};

}  // namespace

// The days are fixed here, as the class has no way to replace them; other days need a new list.
DailyProfitList::DailyProfitList(const QList<DailyProfitPoint>& days, QWidget* parent)
    : QListView(parent) {
    setObjectName(QStringLiteral("dailyProfitList"));
    setModel(new DailyProfitModel(days, this));
    setItemDelegate(new DailyProfitDelegate(this));
    // Holds only while sizeHint ignores its index; rows of differing heights would be laid out
    // wrongly with this set.
    setUniformItemSizes(true);  // the view asks one row's size, not thousands
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
}
