/*
 * Wraps a widget so that a right click, a long press or the keyboard's menu key opens a pop-up
 * menu, while a short left click counts as a tap. The entries are built at each opening and handed
 * to a popup that paints its own rows and finds them again through the same row geometry. The
 * popup answers through a callback that works once: a choice is reported before closing, and
 * hiding or destruction reports an empty value if nothing was chosen.
 */
#include "components/app_context_menu_region.h"

#include "theme/app_fonts.h"
#include "theme/app_theme.h"

#include <QGuiApplication>
#include <QHideEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kRowHeight = 40;
constexpr int kDividerHeight = 9;
constexpr int kMenuWidth = 230;
constexpr int kPadding = 6;

// The pop-up list of entries, laid out right to left; dividers cannot be chosen.
class ContextMenuPopup : public QWidget {
public:
    ContextMenuPopup(const QList<ContextMenuItemOption>& items,
                     std::function<void(const QVariant&)> done, QWidget* parent)
        : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint),
          _items(items),
          _done(std::move(done)) {
        // Closing also deletes the popup, so nothing else has to own it after it is shown.
        setAttribute(Qt::WA_DeleteOnClose);
        setAttribute(Qt::WA_TranslucentBackground);
        // Without tracking, moves would arrive just while a button is held and rows would not
        // light up under the pointer.
        setMouseTracking(true);
        setLayoutDirection(Qt::RightToLeft);
        int height = 2 * kPadding;
        for (const auto& item : _items) {
            height += item.isDivider ? kDividerHeight : kRowHeight;
        }
        // Three entries and one divider give 12 + 120 + 9 = 141 px. An empty list still gives a
        // popup 13 px high.
        resize(kMenuWidth, std::max(height, 2 * kPadding + 1));
    }

    // Covers a popup that is destroyed without having been hidden; after an earlier answer this
    // does nothing.
    ~ContextMenuPopup() override { _finish(QVariant()); }

    // Painting and hit testing both use this, so what is drawn and what is clicked agree. Heights
    // are added up from the top: for entry, divider, entry the rows start at 6, 46 and 55. An
    // index outside the list gives a null rectangle, which contains no point.
    QRect rowRect(int index) const {
        int y = kPadding;
        for (int i = 0; i < _items.size(); ++i) {
            const int h = _items[i].isDivider ? kDividerHeight : kRowHeight;
            if (i == index) {
                return {kPadding, y, width() - 2 * kPadding, h};
            }
            y += h;
        }
        return {};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const ThemeColors& c = AppTheme::current().colors;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(c.dark ? c.dialogEdge : c.divider, 1));
        painter.setBrush(c.surface);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        for (int i = 0; i < _items.size(); ++i) {
            const auto& item = _items[i];
            const QRect row = rowRect(i);
            if (item.isDivider) {
                painter.fillRect(QRect(row.left() + 6, row.center().y(), row.width() - 12, 1),
                                 c.divider);
                continue;
            }
            if (i == _hover) {
                QColor hover = c.primary;
                hover.setAlpha(c.dark ? 45 : 25);
                painter.setPen(Qt::NoPen);
                painter.setBrush(hover);
                painter.drawRoundedRect(row, 8, 8);
            }
            const QColor ink = item.isDanger ? c.danger : c.bodyLarge;
            // The row is filled from both ends: the icon takes the right, the shortcut chip the
            // left, and the label gets what remains. With an icon and no shortcut, right goes from
            // 213 to 183 and left is 16, leaving 167 px before the label is elided.
            int right = row.right() - 10;
            if (!item.icon.isNull()) {
                const QColor iconInk = item.isDanger ? c.danger : c.primary;
                QPixmap pixmap = item.icon.pixmap(20, 20);
                // Tint the icon to red or the accent, whatever colour it came in.
                QPainter tint(&pixmap);
                // SourceIn keeps the icon's transparency and replaces its colour, so the shape
                // survives the fill.
                tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
                tint.fillRect(pixmap.rect(), iconInk);
                tint.end();
                painter.drawPixmap(right - 20, row.center().y() - 10, pixmap);
                right -= 30;
            }
            int left = row.left() + 10;
            if (!item.shortcut.isEmpty()) {
                QFont mono(QStringLiteral("monospace"));
                mono.setStyleHint(QFont::Monospace);
                mono.setPixelSize(11);
                const int chipWidth = QFontMetrics(mono).horizontalAdvance(item.shortcut) + 12;
                const QRect chip(left, row.center().y() - 10, chipWidth, 20);
                painter.setPen(Qt::NoPen);
                painter.setBrush(c.inputFill);
                painter.drawRoundedRect(chip, 6, 6);
                painter.setPen(c.bodyMedium);
                painter.setFont(mono);
                painter.drawText(chip, Qt::AlignCenter, item.shortcut);
                left = chip.right() + 8;
            }
            painter.setPen(ink);
            painter.setFont(AppFonts::textFont(13, QFont::Bold));
            painter.drawText(
                QRect(left, row.top(), right - left, row.height()),
                Qt::AlignRight | Qt::AlignVCenter,
                painter.fontMetrics().elidedText(item.label, Qt::ElideRight, right - left));
        }
    }

    // Closed without a choice (outside click, Escape, close()): the caller hears "nothing" now.
    void hideEvent(QHideEvent* event) override {
        _finish(QVariant());
        QWidget::hideEvent(event);
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        // Gives -1 over dividers and padding, which clears the highlight; a repaint is asked for
        // when the row changes, not on every move.
        const int index = _indexAt(event->position().toPoint());
        if (index != _hover) {
            _hover = index;
            update();
        }
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        // An open popup receives the mouse events of the whole application, so a release may lie
        // outside it. A release on a divider or on the padding, handled below, leaves the menu
        // open.
        if (!rect().contains(event->position().toPoint())) {
            close();
            return;
        }
        const int index = _indexAt(event->position().toPoint());
        if (index >= 0) {
            // The choice has to be reported before close(): hiding reports an empty value, and the
            // first report is the one that counts.
            _finish(_items[index].value);
            close();
        }
    }

    void keyPressEvent(QKeyEvent* event) override {
        switch (event->key()) {
            case Qt::Key_Escape:
                close();
                return;
            case Qt::Key_Down:
            case Qt::Key_Up:
                _step(event->key() == Qt::Key_Down ? 1 : -1);
                return;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                // The arrow keys and the pointer share one highlight, so Enter takes whichever row
                // was marked last and does nothing while none is.
                if (_hover >= 0) {
                    _finish(_items[_hover].value);
                    close();
                }
                return;
            default:
                QWidget::keyPressEvent(event);
        }
    }

private:
    int _indexAt(const QPoint& point) const {
        for (int i = 0; i < _items.size(); ++i) {
            if (!_items[i].isDivider && rowRect(i).contains(point)) {
                return i;
            }
        }
        return -1;
    }

    // Moves the highlight to the next entry in the given direction, wrapping at the ends and
    // passing over dividers. With nothing but dividers the highlight stays as it is, and with an
    // empty list the loop does not run, so there is no division by zero.
    void _step(int direction) {
        const int n = int(_items.size());
        for (int k = 1; k <= n; ++k) {
            // With no highlight the search starts just outside the list: for n = 4, down gives (-1
            // + 1 + 8) % 4 = 0 and up gives (4 - 1 + 8) % 4 = 3. Adding 2n keeps the sum from
            // going negative, as in 0 - 4 + 8 when going up from row 0.
            const int i =
                ((_hover < 0 ? (direction > 0 ? -1 : n) : _hover) + direction * k + 2 * n) % n;
            if (!_items[i].isDivider) {
                _hover = i;
                update();
                return;
            }
        }
    }

    void _finish(const QVariant& value) {
        if (!_done) {
            return;
        }
        // Taken out and cleared before the call, so a callback that closes the popup and thereby
        // comes back here finds nothing left to call.
        auto done = std::move(_done);
        _done = nullptr;
        done(value);
    }

    QList<ContextMenuItemOption> _items;
    std::function<void(const QVariant&)> _done;
    int _hover = -1;
};

}  // namespace

AppContextMenuRegion::AppContextMenuRegion(QWidget* child, ItemBuilder itemBuilder,
                                           SelectionCallback onSelected, TapCallback onTap,
                                           QWidget* parent)
    : QWidget(parent),
      _child(child),
      _itemBuilder(std::move(itemBuilder)),
      _onSelected(std::move(onSelected)),
      _onTap(std::move(onTap)),
      _longPress(new QTimer(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (_child) {
        // The layout makes the child a child of this region, which then owns it. A null child
        // leaves an empty region.
        layout->addWidget(_child);
    }
    _longPress->setSingleShot(true);
    _longPress->setInterval(500);
    connect(_longPress, &QTimer::timeout, this, [this] {
        // Set before the menu opens, so that the release which follows is not taken for a tap.
        _longPressFired = true;
        _showMenu(_pressGlobal);
    });
    // The filter sits on the region itself, not on the child. It sees the mouse events that the
    // child leaves unaccepted; a child that accepts a press keeps it from becoming a tap or a
    // menu.
    installEventFilter(this);
}

bool AppContextMenuRegion::eventFilter(QObject* watched, QEvent* event) {
    if (watched != this) {
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::RightButton) {
                _showMenu(mouse->globalPosition().toPoint());
                return true;
            }
            if (mouse->button() == Qt::LeftButton) {
                _pressGlobal = mouse->globalPosition().toPoint();
                _longPressFired = false;
                _longPress->start();
                return true;
            }
            break;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Moving more than 10 px, counted as horizontal plus vertical distance, ends the long
            // press: (6, 5) makes 11. The release then finds the timer stopped and is no tap
            // either.
            if (_longPress->isActive() &&
                (mouse->globalPosition().toPoint() - _pressGlobal).manhattanLength() > 10) {
                _longPress->stop();
            }
            break;
        }
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                // Read before the stop below. A timer still running means that the button was
                // released within 500 ms and without a real move, which is what makes it a tap;
                // the pointer must also still be inside the region.
                const bool wasPending = _longPress->isActive();
                _longPress->stop();
                if (wasPending && !_longPressFired && _onTap &&
                    rect().contains(mouse->position().toPoint())) {
                    _onTap();
                }
                return true;
            }
            break;
        }
        case QEvent::ContextMenu: {
            // The keyboard's menu key: open at the region's centre.
            auto* menu = static_cast<QContextMenuEvent*>(event);
            // A context menu event caused by the mouse is passed on, because the right press has
            // already opened the menu.
            if (menu->reason() == QContextMenuEvent::Keyboard) {
                _showMenu(mapToGlobal(rect().center()));
                return true;
            }
            break;
        }
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

void AppContextMenuRegion::_showMenu(const QPoint& globalPos) {
    // Built afresh for each opening, so the entries fit the state at that moment. Without a
    // builder the menu opens empty.
    const QList<ContextMenuItemOption> items =
        _itemBuilder ? _itemBuilder() : QList<ContextMenuItemOption>();
    // The popup belongs to the window and may outlive this region, so the callback holds a guarded
    // pointer. An invalid value means that nothing was chosen and is not passed on; an entry
    // without a value is therefore silent too.
    QPointer<AppContextMenuRegion> self(this);
    showCustomMenu(this, globalPos, items, [self](const QVariant& value) {
        if (self && value.isValid() && self->_onSelected) {
            self->_onSelected(value);
        }
    });
}

// The callback runs once for each popup, with an invalid value when it closes without a choice.
// The returned popup deletes itself on closing, so the pointer holds just until then.
QWidget* AppContextMenuRegion::showCustomMenu(QWidget* context, const QPoint& globalPos,
                                              const QList<ContextMenuItemOption>& items,
                                              std::function<void(const QVariant&)> done) {
    auto* popup =
        new ContextMenuPopup(items, std::move(done), context ? context->window() : nullptr);
    // Open with a corner at the point, turned inwards where the point is near an edge of the
    // window (or of the screen when there is no window).
    QRect bounds;
    if (context && context->window()) {
        QWidget* window = context->window();
        bounds = QRect(window->mapToGlobal(QPoint(0, 0)), window->size());
    }
    if (bounds.isEmpty()) {
        // No screen may contain the point; bounds then stay empty and the popup opens at the point
        // unadjusted.
        if (QScreen* screen = QGuiApplication::screenAt(globalPos)) {
            bounds = screen->availableGeometry();
        }
    }
    QPoint topLeft = globalPos;
    if (!bounds.isEmpty()) {
        // In a window spanning 0 to 999, a click at x = 900 would reach 1130, so the menu opens to
        // the left, from 670.
        if (topLeft.x() + popup->width() > bounds.right()) {
            topLeft.rx() -= popup->width();
        }
        if (topLeft.y() + popup->height() > bounds.bottom()) {
            topLeft.ry() -= popup->height();
        }
        // Applied after the turn, which can push the menu past the opposite edge: in a 200 px
        // window a click at 100 turns to -130 and is brought back to 0. The left and top edges
        // win, so a menu larger than the window overhangs at the right or the bottom.
        topLeft.setX(std::max(topLeft.x(), bounds.left()));
        topLeft.setY(std::max(topLeft.y(), bounds.top()));
    }
    popup->move(topLeft);
    popup->show();
    return popup;
}
