#include "components/help_icon_widget.h"

#include "theme/app_theme.h"
#include "theme/material_icon.h"

#include <QDebug>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
HelpIconWidget::UrlOpener& urlOpener() {
    static HelpIconWidget::UrlOpener opener = [](const QString& url) {
        return QDesktopServices::openUrl(QUrl(url));
    };
    return opener;
}
}  // namespace

void HelpIconWidget::setUrlOpener(UrlOpener opener) {
    urlOpener() = opener ? std::move(opener)
                         : [](const QString& url) { return QDesktopServices::openUrl(QUrl(url)); };
}

namespace {
// 500 ms one way, then back.
constexpr int kSwingMs = 500;
constexpr qreal kMaxAngle = 0.4;
// How far the glyph's edge moves in one frame, in pixels. Each frame wakes the program and
// makes a round trip to the display, so an idle window pays for every one all day: frames come
// only when the glyph has moved this much, which is as often as needed in the middle of a swing
// and seldom at its ends, where it turns slowly. A frame costs about half a millisecond of CPU
// whatever is drawn (Qt's repaint and the display's round trip), so the header's icon moves in
// four steps each way, eight frames a second.
constexpr qreal kStepPixels = 2.75;

// The glyph's round outline spans 20 of the 24 units of its square.
qreal glyphRadius(int side) {
    return side * 10.0 / 24.0;
}
}  // namespace

HelpIconWidget::HelpIconWidget(const QString& url, const QString& title, QWidget* parent)
    : QWidget(parent), _url(url), _title(title), _controller(new QTimer(this)) {
    setCursor(Qt::PointingHandCursor);
    setToolTip(title);
    // The icon paints its whole square itself (the background behind it kept as a picture), so
    // a frame repaints only this square and never the header under it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    _controller->setSingleShot(true);
    _controller->setTimerType(Qt::PreciseTimer);
    connect(_controller, &QTimer::timeout, this, &HelpIconWidget::_advance);
    // A new look repaints what lies behind in other colours.
    AppTheme::whenApplied(this, [this](const ThemeColors&) {
        _icon = QPixmap();
        _scheduleCapture();
    });
}

// Even steps of angle from -0.4 to +0.4 rad and back, each shown while the eased swing (in and
// out, a half sine) is nearer to it than to its neighbours: the easing lives in the waits.
void HelpIconWidget::_planSteps() {
    const int side = std::max(1, std::min(width(), height()) - 4);
    if (side == _plannedSide && !_angles.isEmpty()) {
        return;
    }
    _plannedSide = side;
    const int steps = std::max(2, int(std::ceil(2 * kMaxAngle * glyphRadius(side) / kStepPixels)));
    // When the eased swing (0 to 1 over kSwingMs) passes halfway between step j-1 and step j.
    QList<qreal> rising;
    for (int j = 1; j <= steps; ++j) {
        const qreal eased = (j - 0.5) / steps;
        rising << kSwingMs * std::acos(1 - 2 * eased) / std::numbers::pi;
    }
    // The moments each step starts, from the first step's start, over one swing there and back.
    QList<qreal> starts{0.0};
    for (const qreal at : std::as_const(rising)) {
        starts << at + rising.first();
    }
    for (qsizetype j = rising.size() - 1; j >= 0; --j) {
        starts << 2 * kSwingMs - rising[j] + rising.first();
    }
    _angles.clear();
    _waits.clear();
    for (qsizetype i = 0; i + 1 < starts.size(); ++i) {
        const qsizetype level = i <= steps ? i : 2 * steps - i;
        _angles << -kMaxAngle + 2 * kMaxAngle * level / steps;
        // Rounded from the running total, so a whole swing is exactly 2 * kSwingMs.
        _waits << std::max(1, int(std::lround(starts[i + 1]) - std::lround(starts[i])));
    }
    _step = 0;
    _forgetFrames();
}

void HelpIconWidget::_advance() {
    if (_angles.isEmpty()) {
        return;
    }
    _step = (_step + 1) % _angles.size();
    _angle = _angles[_step];
    _controller->start(_waits[_step]);
    // Painted now rather than through a posted update: no event to post and wake up for, one
    // trip through the event loop less each frame.
    repaint();
}

// The wobble runs only while the icon is on screen (a minimized window hides it too): on a
// hidden page it would keep a timer firing for nothing.
void HelpIconWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    _scheduleCapture();
    _planSteps();
    _angle = _angles[_step];
    _controller->start(_waits[_step]);
}

void HelpIconWidget::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    _controller->stop();
}

// What lies behind may differ after a move, a resize or a new style: taken again.
void HelpIconWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (isVisible()) {
        _planSteps();
        _angle = _angles[_step];
    }
    _scheduleCapture();
}

void HelpIconWidget::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    _scheduleCapture();
}

void HelpIconWidget::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange ||
        event->type() == QEvent::ParentChange) {
        _scheduleCapture();
    }
}

void HelpIconWidget::_forgetFrames() {
    _frames.clear();
}

// Taken from the event loop, never inside a paint: drawing the window from a paint event would
// be a recursive repaint.
void HelpIconWidget::_scheduleCapture() {
    _background = QPixmap();
    _forgetFrames();
    if (_capturePending) {
        return;
    }
    _capturePending = true;
    QTimer::singleShot(0, this, [this] {
        _capturePending = false;
        if (isVisible()) {
            _captureBackground();
            update();
        }
    });
}

void HelpIconWidget::_captureBackground() {
    QWidget* top = window();
    const qreal ratio = devicePixelRatioF();
    QPixmap background(size() * ratio);
    background.setDevicePixelRatio(ratio);
    background.fill(palette().window().color());
    // The window drawn over this square with the icon itself left out: its ancestors and any
    // sibling under it, as the screen shows them. Opaque, the icon would be cut out of what its
    // parent paints; for this drawing it is not.
    _capturing = true;
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    top->render(&background, QPoint(), QRegion(QRect(mapTo(top, QPoint(0, 0)), size())),
                QWidget::DrawWindowBackground | QWidget::DrawChildren);
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    _capturing = false;
    _background = background;
    _forgetFrames();
}

void HelpIconWidget::paintEvent(QPaintEvent*) {
    if (_capturing) {
        return;
    }
    const int side = std::min(width(), height()) - 4;
    if (_icon.isNull() || _iconSide != side) {
        _icon = materialPixmap(QStringLiteral("info"), IconStyle::Round, side,
                               AppTheme::current().colors.primary);
        _iconSide = side;
        _forgetFrames();
    }
    const auto drawFrame = [this, side](QPainter& painter) {
        if (_background.isNull()) {
            // Until the background is taken (the first frame at most): the surface's colour.
            const QWidget* under = parentWidget() ? parentWidget() : this;
            painter.fillRect(rect(), under->palette().color(under->backgroundRole()));
        } else {
            painter.drawPixmap(0, 0, _background);
        }
        // Smooth, but not antialiased: the glyph's own edges are smooth already, and
        // antialiasing the turned square cut it into so many spans that the painter handed each
        // frame to its worker threads.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.translate(rect().center());
        painter.rotate(qRadiansToDegrees(_angle));
        painter.drawPixmap(QRectF(-side / 2.0, -side / 2.0, side, side), _icon, QRectF());
    };
    QPainter painter(this);
    if (_background.isNull() || _angles.isEmpty()) {
        drawFrame(painter);
        return;
    }
    // The few angles of a swing recur every second: each is drawn once over the background
    // and then copied as it is.
    const qsizetype steps = _angles.size() / 2;
    const qsizetype level = _step <= steps ? _step : _angles.size() - _step;
    if (_frames.size() != steps + 1) {
        _frames = QList<QPixmap>(steps + 1);
    }
    QPixmap& frame = _frames[level];
    if (frame.isNull()) {
        const qreal ratio = devicePixelRatioF();
        frame = QPixmap(size() * ratio);
        frame.setDevicePixelRatio(ratio);
        QPainter framePainter(&frame);
        drawFrame(framePainter);
    }
    painter.drawPixmap(0, 0, frame);
}

void HelpIconWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        _openUrl();
    }
}

void HelpIconWidget::_openUrl() {
    // A failure reaches only the debug log; the icon keeps working.
    if (!urlOpener()(_url)) {
        qWarning().noquote() << "Could not launch " + _url;
    }
}
