#include "components/help_icon_widget.h"

#include "theme/app_theme.h"
#include "theme/material_icon.h"

#include <QDebug>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <QEasingCurve>
#include <QTimer>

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
// Twenty frames a second: the icon's edge moves at most a pixel and a half a frame, and each
// frame wakes the program and makes a round trip to the display, so fewer of them keep an idle
// window near no work.
constexpr int kFrameMs = 50;
}  // namespace

HelpIconWidget::HelpIconWidget(const QString& url, const QString& title, QWidget* parent)
    : QWidget(parent), _url(url), _title(title), _controller(new QTimer(this)) {
    setCursor(Qt::PointingHandCursor);
    setToolTip(title);
    // The icon paints its whole square itself (the background behind it kept as a picture), so
    // a frame repaints only this square and never the header under it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    _controller->setInterval(kFrameMs);
    _controller->setTimerType(Qt::PreciseTimer);
    connect(_controller, &QTimer::timeout, this, &HelpIconWidget::_advance);
    // A new look repaints what lies behind in other colours.
    AppTheme::whenApplied(this, [this](const ThemeColors&) {
        _icon = QPixmap();
        _scheduleCapture();
    });
}

void HelpIconWidget::_advance() {
    // -0.4 to +0.4 rad and back, each half eased in and out so the icon slows at both ends.
    const qint64 at = (_phaseMs + _clock.elapsed()) % (2 * kSwingMs);
    const qreal half = at < kSwingMs ? qreal(at) / kSwingMs : qreal(2 * kSwingMs - at) / kSwingMs;
    const qreal eased = QEasingCurve(QEasingCurve::InOutSine).valueForProgress(half);
    _angle = -kMaxAngle + 2 * kMaxAngle * eased;
    // Painted now rather than through a posted update: no event to post and wake up for, one
    // trip through the event loop less each frame.
    repaint();
}

// The wobble runs only while the icon is on screen (a minimized window hides it too): on a
// hidden page it would keep a timer firing for nothing.
void HelpIconWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    _scheduleCapture();
    _clock.start();
    _controller->start();
}

void HelpIconWidget::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (_controller->isActive()) {
        _controller->stop();
        _phaseMs = (_phaseMs + _clock.elapsed()) % (2 * kSwingMs);
    }
}

// What lies behind may differ after a move, a resize or a new style: taken again.
void HelpIconWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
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

// Taken from the event loop, never inside a paint: drawing the window from a paint event would
// be a recursive repaint.
void HelpIconWidget::_scheduleCapture() {
    _background = QPixmap();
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
}

void HelpIconWidget::paintEvent(QPaintEvent*) {
    if (_capturing) {
        return;
    }
    QPainter painter(this);
    if (_background.isNull()) {
        // Until the background is taken (the first frame at most): the surface's colour.
        const QWidget* under = parentWidget() ? parentWidget() : this;
        painter.fillRect(rect(), under->palette().color(under->backgroundRole()));
    } else {
        painter.drawPixmap(0, 0, _background);
    }
    // Smooth, but not antialiased: the glyph's own edges are smooth already, and antialiasing
    // the turned square cut it into so many spans that the painter handed each frame to its
    // worker threads, waking them all twenty times a second.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const int side = std::min(width(), height()) - 4;
    if (_icon.isNull() || _iconSide != side) {
        _icon = materialPixmap(QStringLiteral("info"), IconStyle::Round, side,
                               AppTheme::current().colors.primary);
        _iconSide = side;
    }
    painter.translate(rect().center());
    painter.rotate(qRadiansToDegrees(_angle));
    painter.drawPixmap(QRectF(-side / 2.0, -side / 2.0, side, side), _icon, QRectF());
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
