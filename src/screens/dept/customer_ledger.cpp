/*
 * Draws a customer's transactions as a scrolling list of cards and reports clicks on the invoice
 * link of a debt row. CustomerLedger owns the model and the delegate; setRows swaps in a whole new
 * list, data() turns a stored map into display text and flags by role, and paint() lays those out.
 * Whether the transaction raises the balance decides the label, the accent colour and whether
 * there can be a link. Painting and click testing share linkRect, so both must give it the full
 * row rectangle.
 */
#include "screens/dept/customer_ledger.h"

#include "models/debt_rules.h"
#include "theme/app_theme.h"
#include "util/json_number.h"
#include "util/money_text.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// A card is 104 high, 22 more with a description, and 8 is left below it as the space between
// cards: 112 or 134 per row.
constexpr int kRowHeight = 104;
constexpr int kDescriptionHeight = 22;
constexpr int kGap = 8;

QString tomans(qint64 amount) {
    return moneytext::toman(double(amount));
}

}  // namespace

void LedgerModel::setRows(QList<QVariantMap> rows) {
    // The reset makes the view drop its old indexes and sizes, since the new list may have another
    // length and other heights.
    beginResetModel();
    _rows = std::move(rows);
    endResetModel();
}

int LedgerModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(_rows.size());
}

QVariant LedgerModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= _rows.size()) {
        return {};
    }
    const QVariantMap& row = _rows.at(index.row());
    const bool raises =
        debtrules::raisesBalance(row.value(QStringLiteral("transactionType")).toString());
    switch (role) {
        case LabelRole:
            return raises ? QStringLiteral("بدهی (+)") : QStringLiteral("واریزی (-)");
        case RaisesRole:
            return raises;
        case AmountRole:
            return tomans(row.value(QStringLiteral("absAmount")).toLongLong());
        case DateRole:
            return debtrules::formatTxDate(row.value(QStringLiteral("date")).toString());
        case DescriptionRole:
            return row.value(QStringLiteral("description")).toString();
        case BalanceRole:
            return QStringLiteral("مانده: ") +
                   tomans(row.value(QStringLiteral("runningBalance")).toLongLong());
        case BalanceDueRole:
            return row.value(QStringLiteral("runningBalance")).toLongLong() > 0;
        case InvoiceIdRole:
            // A payment row answers 0 even if its map holds an invoice id, and a negative id is
            // raised to 0, so callers need only test for above 0.
            return raises ? std::max<qint64>(
                                0, jsonnum::truncatedOr(row.value(QStringLiteral("invoiceId"))))
                          : qint64(0);
        // The delegate paints the text itself and there is no display role, so screen readers get
        // the label and amount from here.
        case Qt::AccessibleTextRole:
            return data(index, LabelRole).toString() + QLatin1Char(' ') +
                   data(index, AmountRole).toString();
        default:
            return {};
    }
}

QSize LedgerDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The description must be tested the same way as in paint(), or the extra line would be drawn
    // into a row too short for it.
    const bool described = !index.data(LedgerModel::DescriptionRole).toString().isEmpty();
    // As wide as the list shows, so rows never scroll sideways.
    const auto* view = qobject_cast<const QAbstractItemView*>(parent());
    const int width = view ? view->viewport()->width() : option.rect.width();
    return {width, kRowHeight + (described ? kDescriptionHeight : 0) + kGap};
}

// Takes the whole row, gap included: subtracting kGap and 34 from the bottom leaves the link
// inside the card. For a 112 high row at top 0, bottom() is 111, so the link runs from 69 to 96
// while the card ends at 103.
QRect LedgerDelegate::linkRect(const QRect& row) {
    // Bottom left of the card (the row reads right to left).
    return QRect(row.left() + 14, row.bottom() - kGap - 34, 120, 28);
}

void LedgerDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
    const ThemeColors& colours = AppTheme::current().colors;
    const bool raises = index.data(LedgerModel::RaisesRole).toBool();
    const QColor accent = raises ? colours.danger : colours.success;
    const QRect card = option.rect.adjusted(4, 0, -4, -kGap);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QColor ground = accent;
    ground.setAlpha(colours.dark ? 40 : 22);
    QPainterPath path;
    path.addRoundedRect(card, 12, 12);
    // The surface colour goes down first, so the faint accent tint blends with it and not with
    // whatever lies behind the list.
    painter->fillPath(path, colours.surface);
    painter->fillPath(path, ground);
    // lighter() with a factor under 100 darkens, so the border is dimmer than the accent on a dark
    // theme and brighter on a light one.
    painter->setPen(QPen(accent.lighter(colours.dark ? 80 : 130), 1));
    painter->drawPath(path);

    const QRect inner = card.adjusted(14, 10, -14, -10);
    QFont bold = option.font;
    bold.setBold(true);
    const int line = option.fontMetrics.height() + 6;
    // Absolute sides: a right-to-left painter would otherwise mirror them and lay the balance
    // over the invoice link.
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter;
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter;

    QRect first(inner.left(), inner.top(), inner.width(), line);
    painter->setFont(bold);
    painter->setPen(accent);
    painter->drawText(first, right, index.data(LedgerModel::LabelRole).toString());
    painter->drawText(first, left, index.data(LedgerModel::AmountRole).toString());

    painter->setFont(option.font);
    QRect second = first.translated(0, line);
    painter->setPen(colours.bodyMedium);
    painter->drawText(second, right, index.data(LedgerModel::DateRole).toString());
    int y = second.bottom() + 2;
    const QString description = index.data(LedgerModel::DescriptionRole).toString();
    if (!description.isEmpty()) {
        painter->setPen(colours.bodyLarge);
        painter->drawText(QRect(inner.left(), y, inner.width(), kDescriptionHeight), right,
                          option.fontMetrics.elidedText(description, Qt::ElideLeft, inner.width()));
        y += kDescriptionHeight;
    }
    painter->setPen(QPen(colours.divider, 1));
    painter->drawLine(inner.left(), y + 3, inner.right(), y + 3);
    const QRect balance(inner.left(), y + 6, inner.width(), line);
    painter->setFont(bold);
    painter->setPen(index.data(LedgerModel::BalanceDueRole).toBool() ? colours.danger
                                                                     : colours.success);
    painter->drawText(balance, right, index.data(LedgerModel::BalanceRole).toString());
    if (index.data(LedgerModel::InvoiceIdRole).toLongLong() > 0) {
        painter->setFont(option.font);
        painter->setPen(colours.primary);
        painter->drawText(linkRect(option.rect), Qt::AlignCenter, QStringLiteral("مشاهده فاکتور"));
    }
    painter->restore();
}

CustomerLedger::CustomerLedger(QWidget* parent) : QListView(parent), _model(new LedgerModel(this)) {
    setObjectName(QStringLiteral("customerLedger"));
    setModel(_model);
    // The delegate's parent has to be this view: sizeHint() casts it to find the viewport width.
    setItemDelegate(new LedgerDelegate(this));
    setUniformItemSizes(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setResizeMode(QListView::Adjust);
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
}

// The click counts on release of the left button, inside the link of the row under the pointer.
// The event position, indexAt() and visualRect() all use viewport coordinates, so scrolling needs
// no correction.
void CustomerLedger::mouseReleaseEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && event->button() == Qt::LeftButton) {
        const qint64 invoice = index.data(LedgerModel::InvoiceIdRole).toLongLong();
        if (invoice > 0 &&
            LedgerDelegate::linkRect(visualRect(index)).contains(event->position().toPoint())) {
            emit invoiceRequested(invoice);
        }
    }
    QListView::mouseReleaseEvent(event);
}
