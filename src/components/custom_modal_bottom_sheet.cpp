/*
 * Lays a barrier over a whole window and shows a view in a panel centred at its bottom edge.
 * customModalBottomSheet() finds the window and creates the sheet, whose constructor takes over
 * the view, installs event filters on the window and the application, and moves the focus inside.
 * The filters follow window resizes and swallow keys meant for widgets outside the top sheet.
 * Barrier clicks, Escape, panel drags and closeEnclosing() end in closeWith(), where _done keeps
 * the completion to one call; the destructor covers a sheet destroyed while still open.
 */
#include "components/custom_modal_bottom_sheet.h"

#include "theme/app_theme.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

QSizeF bottomSheetSize(const QSizeF& window, std::optional<qreal> width,
                       std::optional<qreal> height) {
    const qreal w = window.width();
    const qreal h = window.height();
    const bool wide = w > 600;
    qreal sheetWidth = w;
    if (width) {
        sheetWidth = *width;
    } else if (wide) {
        // The limits are exclusive: a 1000 x 800 window gives 880 x 720 and a 1400 x 800 one 1150
        // x 720, while a width of exactly 900 is used in full.
        sheetWidth = w > 1300 ? 1150 : (w > 900 ? 0.88 * w : w);
    }
    const qreal sheetHeight = height ? *height : (wide ? 0.9 * h : 0.85 * h);
    // Given sizes are clamped too: a height of 900 in a window 800 high becomes 800, and a
    // negative one becomes 0.
    return {std::clamp(sheetWidth, 0.0, w), std::clamp(sheetHeight, 0.0, h)};
}

namespace {

constexpr qreal kTopRadius = 24;

// The sheet's body: rounded top corners, square bottom ones, the look's background and edge. A
// downward drag on its own area (not on the view's controls) closes a dismissible sheet.
class SheetPanel : public QWidget {
public:
    explicit SheetPanel(CustomModalBottomSheet* sheet) : QWidget(sheet), _sheet(sheet) {
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const ThemeColors& c = AppTheme::current().colors;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The pen is centred on the path, so half its width is kept free for the edge to stay
        // inside the widget. The path is left open below, so no edge is drawn along the bottom.
        const qreal inset = c.sheetEdgeWidth / 2;
        const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, 0);
        QPainterPath path;
        path.moveTo(box.left(), box.bottom() + 1);
        path.lineTo(box.left(), box.top() + kTopRadius);
        path.arcTo(QRectF(box.left(), box.top(), 2 * kTopRadius, 2 * kTopRadius), 180, -90);
        path.lineTo(box.right() - kTopRadius, box.top());
        path.arcTo(QRectF(box.right() - 2 * kTopRadius, box.top(), 2 * kTopRadius, 2 * kTopRadius),
                   90, -90);
        path.lineTo(box.right(), box.bottom() + 1);
        painter.setBrush(c.sheetBackground);
        painter.setPen(QPen(c.sheetEdge, c.sheetEdgeWidth));
        painter.drawPath(path);
    }

    void mousePressEvent(QMouseEvent* event) override {
        _dragStart = event->globalPosition();
        _dragging = event->button() == Qt::LeftButton;
        // Accepting keeps the press from passing on to the sheet behind, which would take it for a
        // click on the barrier and close.
        event->accept();
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        if (!_dragging) {
            return;
        }
        _dragging = false;
        // A panel 400 px high closes beyond 100 px, one 800 px high beyond 120 px. An upward pull
        // gives a negative distance and closes nothing.
        const qreal dy = event->globalPosition().y() - _dragStart.y();
        // A pull of a quarter of the sheet (or 120 px) downwards closes it, as a drag does.
        if (_sheet->isDismissible() && dy > std::min<qreal>(120, height() / 4.0)) {
            _sheet->closeWith();
        }
    }

private:
    CustomModalBottomSheet* _sheet;
    QPointF _dragStart;
    bool _dragging = false;
};

// Walks up the QObject parents, so the container itself and non-widget descendants count as
// inside.
bool isInside(QObject* object, const QWidget* container) {
    for (QObject* o = object; o; o = o->parent()) {
        if (o == container) {
            return true;
        }
    }
    return false;
}

}  // namespace

CustomModalBottomSheet::CustomModalBottomSheet(QWidget* window, QWidget* view,
                                               const BottomSheetOptions& options,
                                               BottomSheetCompletion completion)
    : QWidget(window),
      _window(window),
      _view(view),
      _options(options),
      _completion(std::move(completion)) {
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    // Read before the sheet takes the focus, so that closeWith() can give it back.
    _previousFocus = QApplication::focusWidget();

    _panel = new SheetPanel(this);
    auto* layout = new QVBoxLayout(_panel);
    layout->setContentsMargins(0, 0, 0, 0);
    if (_view) {
        _view->setParent(_panel);
        layout->addWidget(_view);
    }

    window->installEventFilter(this);
    // Keys and shortcuts meant for the widgets beneath are held back while the sheet is open.
    qApp->installEventFilter(this);
    _layout();
    show();
    raise();
    if (_view) {
        _view->setFocus(Qt::OtherFocusReason);
        if (!_view->hasFocus()) {
            _view->nextInFocusChain()->setFocus(Qt::TabFocusReason);
        }
    }
    // The next widget in the focus chain may lie outside the sheet. The sheet then takes the focus
    // itself, so that Escape reaches keyPressEvent().
    if (!QApplication::focusWidget() || !isInside(QApplication::focusWidget(), this)) {
        setFocus(Qt::OtherFocusReason);
    }
}

// On this path only the completion runs; closed() is not emitted. The sheet is already being
// destroyed, so the completion must not use it.
CustomModalBottomSheet::~CustomModalBottomSheet() {
    if (!_done) {
        // Destroyed with its window: the caller still learns that it closed without a value.
        _done = true;
        if (_completion) {
            auto completion = std::move(_completion);
            completion(QVariant());
        }
    }
}

void CustomModalBottomSheet::_layout() {
    if (!_window) {
        return;
    }
    const QRect area = _window->rect();
    setGeometry(area);
    const QSizeF size = bottomSheetSize(area.size(), _options.width, _options.height);
    const int w = qRound(size.width());
    const int h = qRound(size.height());
    // In a 1000 x 800 window with default sizes the panel sits at x 60, y 80 and measures 880 x
    // 720.
    _panel->setGeometry((area.width() - w) / 2, area.height() - h, w, h);
}

void CustomModalBottomSheet::closeWith(const QVariant& result) {
    if (_done) {
        return;
    }
    // Set before anything that can run other code: a focus change, a closed() slot or the
    // completion may call closeWith() again, and that call must return at once.
    _done = true;
    qApp->removeEventFilter(this);
    if (_window) {
        _window->removeEventFilter(this);
    }
    hide();
    if (_previousFocus) {
        _previousFocus->setFocus(Qt::OtherFocusReason);
    }
    auto completion = std::move(_completion);
    _completion = nullptr;
    emit closed(result);
    if (completion) {
        completion(result);
    }
    // Deferred, because the call often comes from a mouse or key handler of the sheet or its
    // panel, which must still exist when the handler returns.
    deleteLater();
}

CustomModalBottomSheet* CustomModalBottomSheet::enclosing(QWidget* widget) {
    for (QObject* o = widget; o; o = o->parent()) {
        if (auto* sheet = qobject_cast<CustomModalBottomSheet*>(o)) {
            return sheet;
        }
    }
    return nullptr;
}

bool CustomModalBottomSheet::closeEnclosing(QWidget* widget, const QVariant& result) {
    CustomModalBottomSheet* sheet = enclosing(widget);
    // A sheet that has closed but still awaits its deletion also gives false, and its first result
    // stands.
    if (!sheet || sheet->_done) {
        return false;
    }
    sheet->closeWith(result);
    return true;
}

QList<CustomModalBottomSheet*> CustomModalBottomSheet::openSheets(QWidget* window) {
    QList<CustomModalBottomSheet*> sheets;
    if (!window) {
        return sheets;
    }
    // Qt moves a raised widget to the end of children(), and the constructor raises each sheet, so
    // the last entry is the topmost. Closed sheets stay children until deleted, hence the _done
    // check.
    for (QObject* child : window->children()) {
        auto* sheet = qobject_cast<CustomModalBottomSheet*>(child);
        if (sheet && !sheet->_done) {
            sheets << sheet;
        }
    }
    return sheets;
}

bool CustomModalBottomSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _window && event->type() == QEvent::Resize) {
        _layout();
        return false;
    }
    if (_done) {
        return false;
    }
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease &&
        type != QEvent::ShortcutOverride && type != QEvent::Shortcut) {
        return false;
    }
    // Only the topmost sheet of this window decides; deeper sheets and the page stay quiet.
    const QList<CustomModalBottomSheet*> sheets = openSheets(_window);
    // Each open sheet has its own application filter. Without this check a lower sheet would
    // swallow the keys of the one above it, which lies outside the lower one.
    if (sheets.isEmpty() || sheets.last() != this) {
        return false;
    }
    QWidget* owner = nullptr;
    // A Shortcut event goes to the QShortcut object, not to a widget, so the widget that owns it
    // is judged instead.
    if (auto* shortcut = qobject_cast<QShortcut*>(watched)) {
        owner = qobject_cast<QWidget*>(shortcut->parent());
    } else {
        owner = qobject_cast<QWidget*>(watched);
    }
    // Keys for other windows, such as a dialog opened from the sheet, pass through, as do those
    // for receivers that are not widgets. What remains belongs to this window but lies outside the
    // sheet, and is swallowed.
    if (!owner || owner->window() != _window.data() || isInside(owner, this)) {
        return false;
    }
    return true;
}

void CustomModalBottomSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::current().colors.sheetBarrier);
}

void CustomModalBottomSheet::mousePressEvent(QMouseEvent* event) {
    // Only the barrier reaches here: the panel takes its own clicks.
    event->accept();
    if (_options.isDismissible && event->button() == Qt::LeftButton) {
        closeWith();
    }
}

void CustomModalBottomSheet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        if (_options.isDismissible) {
            closeWith();
        }
        // Escape is consumed even when the sheet may not be dismissed, so it does not travel on to
        // the parent window.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

CustomModalBottomSheet* customModalBottomSheet(QWidget* context, QWidget* view,
                                               BottomSheetCompletion completion,
                                               const BottomSheetOptions& options) {
    QWidget* window = context ? context->window() : nullptr;
    // Only a null context gets here, since window() returns at least the widget itself. No sheet
    // will own the view, so one without a parent is deleted; one with a parent is left to it.
    if (!window) {
        if (view && !view->parent()) {
            view->deleteLater();
        }
        if (completion) {
            completion(QVariant());
        }
        return nullptr;
    }
    return new CustomModalBottomSheet(window, view, options, std::move(completion));
}
