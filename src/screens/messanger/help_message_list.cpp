/*
 * Shows the conversation as chat bubbles with the oldest message at the top and the newest at the
 * bottom. The model stores messages newest first and mirrors the index in atRow(), so storage
 * position and view row run in opposite directions. The delegate computes the geometry in
 * layout(), which both sizeHint() and paint() use, and keeps measured heights in the model. The
 * view owns the timer that turns the sending mark, and syncSpinner() has to be called after
 * sending states change to start or stop it.
 */
#include "screens/messanger/help_message_list.h"

#include "theme/app_theme.h"
#include "theme/material_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <algorithm>

namespace {

constexpr int kRowGap = 6;
constexpr int kSideMargin = 14;
constexpr int kPadX = 14;
constexpr int kPadY = 9;
constexpr int kAvatar = 26;
constexpr int kAvatarGap = 6;
constexpr int kStatusHeight = 20;
constexpr int kDateGap = 3;
constexpr qreal kBubbleShare = 0.76;

// pixelSize() is -1 for a font set in points, and 14 stands in for it. A base of 16 gives 13, a
// point-sized one 11, and a base of 11 is held at the minimum of 9.
QFont dateFont(const QFont& base) {
    QFont font = base;
    font.setPixelSize(std::max(9, (base.pixelSize() > 0 ? base.pixelSize() : 14) - 3));
    return font;
}

// Sending wins over failed, so a message that has both flags set shows as being sent.
QString statusText(const HelpMessage& message) {
    if (message.sending) {
        return QStringLiteral("در حال ارسال...");
    }
    if (message.failed) {
        return QStringLiteral("ارسال نشد");
    }
    return {};
}

}  // namespace

// ---- model -------------------------------------------------------------------------------

int HelpMessageModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(_messages.size());
}

QVariant HelpMessageModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= _messages.size()) {
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        return atRow(index.row()).text;
    }
    return {};
}

// Maps a view row to the newest-first list: with 5 messages row 0 is index 4 and row 4 is index 0.
// The row must be in range, as at() doesn't accept anything else.
const HelpMessage& HelpMessageModel::atRow(int row) const {
    return _messages.at(_messages.size() - 1 - row);
}

void HelpMessageModel::setMessages(QList<HelpMessage> messages) {
    beginResetModel();
    _messages = std::move(messages);
    // _heights runs parallel to _messages by storage index, not by row; -1 marks a height not yet
    // measured.
    _heights.assign(std::size_t(_messages.size()), -1);
    endResetModel();
}

// The front of the list is the bottom of the view, so the new row number is the old count and
// existing rows keep theirs. Both containers grow at the front to stay aligned. Pointers obtained
// from findLocal() must not be used after this.
void HelpMessageModel::prepend(const HelpMessage& message) {
    const int row = int(_messages.size());
    beginInsertRows(QModelIndex(), row, row);
    _messages.prepend(message);
    _heights.insert(_heights.begin(), -1);
    endInsertRows();
}

int HelpMessageModel::cachedHeight(int row) const {
    const std::size_t at = std::size_t(_messages.size() - 1 - row);
    return at < _heights.size() ? _heights[at] : -1;
}

void HelpMessageModel::cacheHeight(int row, int height) const {
    const std::size_t at = std::size_t(_messages.size() - 1 - row);
    if (at < _heights.size()) {
        _heights[at] = height;
    }
}

void HelpMessageModel::forgetHeights() const {
    std::fill(_heights.begin(), _heights.end(), -1);
}

// Key 0 belongs to messages not written on this device, so it never matches. The pointer leads
// into the list itself and is valid only until the list changes.
HelpMessage* HelpMessageModel::findLocal(int key) {
    if (key == 0) {
        return nullptr;
    }
    for (HelpMessage& message : _messages) {
        if (message.localKey == key) {
            return &message;
        }
    }
    return nullptr;
}

// Finds the message by address, so it needs the pointer into the list, such as findLocal()
// returns; a copy matches nothing and the call does nothing. The cached height is cleared before
// the signals, so the view's next size request measures again.
void HelpMessageModel::changed(const HelpMessage* message) {
    for (qsizetype i = 0; i < _messages.size(); ++i) {
        if (&_messages[i] == message) {
            _heights[std::size_t(i)] = -1;
            const QModelIndex at = index(int(_messages.size() - 1 - i));
            emit dataChanged(at, at);
            // The status line may have changed the bubble's height.
            emit layoutChanged();
            return;
        }
    }
}

bool HelpMessageModel::anySending() const {
    return std::any_of(_messages.cbegin(), _messages.cend(),
                       [](const HelpMessage& m) { return m.sending; });
}

// ---- delegate ----------------------------------------------------------------------------

HelpBubbleDelegate::HelpBubbleDelegate(QListView* view) : QStyledItemDelegate(view), _view(view) {}

// Leaves room for the avatar even on the store's side, so both writers share one limit. A 400 px
// viewport gives 304 - 26 - 6 = 272; the floor of 120 takes over in very narrow views.
int HelpBubbleDelegate::bubbleWidthLimit() const {
    const int width = _view->viewport()->width();
    return std::max(120, int(width * kBubbleShare) - kAvatar - kAvatarGap);
}

// Works from the row's left, right and top only; its height is not read, which lets sizeHint()
// call this before the height is known.
HelpBubbleDelegate::Geometry HelpBubbleDelegate::layout(const HelpMessage& message,
                                                        const QRect& row, bool rightToLeft) const {
    const QFontMetrics metrics(_view->font());
    const QFontMetrics dateMetrics(dateFont(_view->font()));
    const int limit = bubbleWidthLimit();
    const int textLimit = limit - 2 * kPadX;
    QRect textBox(0, 0, 0, metrics.height());
    if (!message.text.isEmpty()) {
        // Most messages fit on one line: measuring the advance is far cheaper than wrapping.
        // Rounded up with a pixel to spare: a line drawn a fraction wider than measured would
        // wrap its last word out of the bubble.
        const int advance =
            message.text.contains(QLatin1Char('\n'))
                ? textLimit + 1
                : int(std::ceil(QFontMetricsF(_view->font()).horizontalAdvance(message.text))) + 1;
        // Text with a line break was given an advance of textLimit + 1, which forces the wrapping
        // branch. The 100000 is just a height that the wrapped text should not reach.
        textBox = advance <= textLimit ? QRect(0, 0, advance, metrics.height())
                                       : metrics.boundingRect(QRect(0, 0, textLimit, 100000),
                                                              Qt::TextWordWrap, message.text);
    }
    textBox.setHeight(std::max(textBox.height(), metrics.height()));
    const QString status = statusText(message);
    // Room for the status mark beside the words: paint() shifts them by 20 px, and 22 are
    // reserved.
    const int statusWidth = status.isEmpty() ? 0 : dateMetrics.horizontalAdvance(status) + 16 + 6;
    // At least 24 px, so a one-letter message still gets a bubble 24 + 28 = 52 px wide, and never
    // more than the text limit.
    const int innerWidth = std::min(textLimit, std::max({textBox.width(), statusWidth, 24}));
    const int bubbleHeight = textBox.height() + 2 * kPadY + (status.isEmpty() ? 0 : kStatusHeight);
    const int bubbleWidth = innerWidth + 2 * kPadX;

    // The store writes at the end of the line, support at its start, beside its avatar.
    const bool atStart = !message.fromStore();
    // In a right-to-left view support sits on the right and the store on the left; left-to-right
    // swaps them.
    const bool onRight = atStart == rightToLeft;
    Geometry g;
    const qreal top = row.top() + kRowGap;
    qreal x = 0;
    if (onRight) {
        qreal edge = row.right() - kSideMargin;
        if (atStart) {
            // The avatar's bottom is level with the bubble's, so it stays beside the last line of
            // a tall message.
            g.avatar = QRectF(edge - kAvatar, top + bubbleHeight - kAvatar, kAvatar, kAvatar);
            edge -= kAvatar + kAvatarGap;
        }
        x = edge - bubbleWidth;
    } else {
        qreal edge = row.left() + kSideMargin;
        if (atStart) {
            g.avatar = QRectF(edge, top + bubbleHeight - kAvatar, kAvatar, kAvatar);
            edge += kAvatar + kAvatarGap;
        }
        x = edge;
    }
    g.bubble = QRectF(x, top, bubbleWidth, bubbleHeight);
    g.text = QRectF(x + kPadX, top + kPadY, innerWidth, textBox.height());
    if (!status.isEmpty()) {
        g.status = QRectF(x + kPadX, g.text.bottom() + 2, innerWidth, kStatusHeight - 2);
    }
    // The date keeps to the bubble's outer edge and may be wider than a short bubble.
    if (_dateFont != dateFont(_view->font())) {
        // Measured once per font and reused, since layout() runs for each painted row. The sample
        // has the shape of a date, with 4 px to spare.
        _dateFont = dateFont(_view->font());
        _dateTextWidth = dateMetrics.horizontalAdvance(QStringLiteral("0000/00/00")) + 4;
    }
    // If the bubble is 52 px wide and the date needs 70, the box is 70 wide and grows inwards from
    // the outer edge.
    const qreal dateWidth = std::max<qreal>(g.bubble.width(), _dateTextWidth);
    g.date = onRight ? QRectF(g.bubble.right() - dateWidth, g.bubble.bottom() + kDateGap, dateWidth,
                              dateMetrics.height())
                     : QRectF(g.bubble.left(), g.bubble.bottom() + kDateGap, dateWidth,
                              dateMetrics.height());
    return g;
}

// The cast needs the view to sit directly on a HelpMessageModel, without a proxy between them.
QSize HelpBubbleDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    auto* model = static_cast<const HelpMessageModel*>(index.model());
    const int width = _view->viewport()->width();
    // Wrapping depends on the viewport width and the font, so a change in either makes all cached
    // heights stale.
    if (width != _measuredWidth || _view->font() != _measuredFont) {
        model->forgetHeights();
        _measuredWidth = width;
        _measuredFont = _view->font();
    }
    int height = model->cachedHeight(index.row());
    if (height < 0) {
        // With the row at y = 0 the date's bottom is the height used so far. A 38 px bubble and a
        // 15 px date give 6 + 38 + 3 + 15 = 62, plus the lower gap 68. The direction passed
        // doesn't matter, as it only moves things sideways.
        const Geometry g = layout(model->atRow(index.row()), QRect(0, 0, width, 0), true);
        height = int(std::ceil(g.date.bottom())) + kRowGap;
        model->cacheHeight(index.row(), height);
    }
    return QSize(width, height);
}

void HelpBubbleDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    auto* model = static_cast<const HelpMessageModel*>(index.model());
    const HelpMessage& message = model->atRow(index.row());
    const ThemeColors& c = AppTheme::current().colors;
    const bool rightToLeft = option.direction == Qt::RightToLeft;
    const Geometry g = layout(message, option.rect, rightToLeft);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool mine = message.fromStore();
    const QColor fill = mine ? c.primary : c.inputFill;
    const QColor ink = mine ? c.onPrimary : c.bodyLarge;

    // A bubble with one sharp corner towards its writer's side.
    QPainterPath path;
    path.addRoundedRect(g.bubble, 14, 14);
    const bool tailRight = (g.bubble.center().x() > option.rect.center().x());
    const QRectF corner = tailRight ? QRectF(g.bubble.right() - 14, g.bubble.bottom() - 14, 14, 14)
                                    : QRectF(g.bubble.left(), g.bubble.bottom() - 14, 14, 14);
    path.addRect(corner);
    // The square overlaps the rounded corner. Winding fill keeps the overlap filled, where the
    // default odd-even rule would cut it out, and simplified() merges the two shapes so that the
    // outline has no inner lines.
    path.setFillRule(Qt::WindingFill);
    painter->fillPath(path.simplified(), fill);
    if (!mine) {
        painter->setPen(QPen(c.divider, 1));
        painter->drawPath(path.simplified());
    }

    // Only support messages were given an avatar box; for the store's it stays null.
    if (!g.avatar.isNull()) {
        painter->setPen(Qt::NoPen);
        // A factor below 100 makes lighter() darken, so 60 dims the circle in the dark theme and
        // 170 brightens it in the light one.
        painter->setBrush(c.primary.lighter(c.dark ? 60 : 170));
        painter->drawEllipse(g.avatar);
        painter->drawPixmap(g.avatar.adjusted(5, 5, -5, -5).toRect(),
                            materialPixmap(QStringLiteral("support_agent"), IconStyle::Round, 16,
                                           c.dark ? c.onPrimary : c.primary));
    }

    painter->setFont(option.font);
    painter->setPen(ink);
    // Each message in its own direction, so a full stop ends a Persian sentence on its left.
    painter->setLayoutDirection(message.text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    // AlignAbsolute stops Qt from swapping left and right under the right-to-left direction set
    // just above.
    const Qt::Alignment align =
        Qt::AlignAbsolute |
        (message.text.isRightToLeft() || message.text.isEmpty() ? Qt::AlignRight : Qt::AlignLeft);
    painter->drawText(g.text, int(align | Qt::AlignTop | Qt::TextWordWrap), message.text);

    const QFont small = dateFont(option.font);
    if (!g.status.isNull()) {
        painter->setLayoutDirection(Qt::RightToLeft);
        painter->setFont(small);
        const QRectF mark(rightToLeft ? g.status.right() - 14 : g.status.left(),
                          g.status.center().y() - 7, 14, 14);
        if (message.sending) {
            painter->setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap));
            painter->setBrush(Qt::NoBrush);
            // Qt counts arc angles in sixteenths of a degree, anticlockwise. The negative start
            // turns the three-quarter arc clockwise as _angle grows: 30 degrees becomes -480.
            painter->drawArc(mark.adjusted(1, 1, -1, -1), -_angle * 16, 270 * 16);
        } else {
            painter->drawPixmap(mark.toRect(), materialPixmap(QStringLiteral("error_outline"),
                                                              IconStyle::Round, 14, ink));
        }
        painter->setPen(ink);
        // Moves the words past the 14 px mark and a 6 px gap.
        const QRectF words =
            rightToLeft ? g.status.adjusted(0, 0, -20, 0) : g.status.adjusted(20, 0, 0, 0);
        painter->drawText(words,
                          int(Qt::AlignVCenter | (rightToLeft ? Qt::AlignRight : Qt::AlignLeft) |
                              Qt::AlignAbsolute),
                          statusText(message));
    }

    // Keeps the slashed date reading from left to right, whatever direction the status text set
    // before it.
    painter->setLayoutDirection(Qt::LeftToRight);
    painter->setFont(small);
    painter->setPen(c.bodyMedium);
    const bool dateRight = g.bubble.center().x() > option.rect.center().x();
    painter->drawText(
        g.date,
        int(Qt::AlignAbsolute | (dateRight ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter),
        help_messages::dateText(message.date));
    painter->restore();
}

// ---- view --------------------------------------------------------------------------------

HelpMessageList::HelpMessageList(QWidget* parent)
    : QListView(parent),
      _model(new HelpMessageModel(this)),
      _delegate(new HelpBubbleDelegate(this)) {
    setObjectName(QStringLiteral("helpMessages"));
    setModel(_model);
    setItemDelegate(_delegate);
    // Lays the items out again on resize, so sizeHint() gets to see the new viewport width.
    setResizeMode(QListView::Adjust);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalScrollBar()->setSingleStep(24);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(false);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    _spin.setInterval(60);
    connect(&_spin, &QTimer::timeout, this, [this] {
        // Twelve steps of 30 degrees at 60 ms make a full turn in 720 ms. The tick only repaints,
        // because the angle doesn't affect any height.
        _angle = (_angle + 30) % 360;
        _delegate->setSpinnerAngle(_angle);
        viewport()->update();
    });
}

void HelpMessageList::scrollToNewest() {
    // The layout is deferred; place the view once it is done.
    doItemsLayout();
    scrollToBottom();
}

void HelpMessageList::syncSpinner() {
    if (_model->anySending()) {
        // Starting a running timer would restart its interval, so repeated calls could hold back
        // the next step.
        if (!_spin.isActive()) {
            _spin.start();
        }
    } else {
        _spin.stop();
    }
}
