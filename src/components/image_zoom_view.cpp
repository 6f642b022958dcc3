/*
 * Lays a page over a window that shows one picture and lets the user zoom and pan it. The picture
 * arrives through the shared image cache, and until then, or after a failure, paintEvent draws an
 * icon. Wheel and drag only change `_scale` and `_offset`, which are clamped together and applied
 * by the next paint.
 */
#include "components/image_zoom_view.h"

#include "components/network_image_with_loader.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>

namespace {
constexpr qreal kMinScale = 1.0;
constexpr qreal kMaxScale = 2.5;
}  // namespace

ImageZoomView::ImageZoomView(const QString& imageUrl, QWidget* parent)
    : QWidget(parent), _url(imageUrl), _close(new QToolButton(this)) {
    setAttribute(Qt::WA_DeleteOnClose);
    // Qt no longer clears the background for this widget, so paintEvent has to fill the whole
    // rectangle first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    _close->setIcon(materialIcon(QStringLiteral("close"), IconStyle::round, 28,
                                 AppTheme::current().colors.onImage));
    _close->setIconSize(QSize(28, 28));
    _close->setAutoRaise(true);
    _close->setStyleSheet(
        QStringLiteral("QToolButton { background: rgba(255,255,255,30);"
                       " border: none; border-radius: 20px; }"));
    _close->setGeometry(16, 16, 40, 40);
    connect(_close, &QToolButton::clicked, this, &QWidget::close);
    QPointer<ImageZoomView> self(this);
    NetworkImageCache::instance().load(imageUrl, this, [self](const QImage& image) {
        if (self) {
            self->_image = image;
            // A null image is the sign of failure; null with `_failed` still false means loading.
            self->_failed = image.isNull();
            self->update();
        }
    });
}

ImageZoomView* ImageZoomView::open(QWidget* context, const QString& imageUrl) {
    QWidget* window = context ? context->window() : nullptr;
    if (!window) {
        return nullptr;
    }
    auto* view = new ImageZoomView(imageUrl, window);
    view->setGeometry(window->rect());
    // The window's resize events reach eventFilter this way, which keeps the page as large as the
    // window.
    window->installEventFilter(view);
    view->show();
    view->raise();
    view->setFocus();
    return view;
}

bool ImageZoomView::event(QEvent* event) {
    if (event->type() == QEvent::Close) {
        emit closed();
    }
    return QWidget::event(event);
}

bool ImageZoomView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        _clampOffset();
    }
    return QWidget::eventFilter(watched, event);
}

void ImageZoomView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::current().colors.imageViewerBackground);
    if (_image.isNull()) {
        const QString icon =
            _failed ? QStringLiteral("broken_image") : QStringLiteral("hourglass_empty");
        painter.drawPixmap(
            QRect(width() / 2 - 24, height() / 2 - 24, 48, 48),
            materialPixmap(icon, IconStyle::outlined, 48, AppTheme::current().colors.mutedIcon));
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Read from the last call back: the centre moves to the origin, the picture is scaled there,
    // then it returns to the centre plus the pan. Zooming thus keeps the middle fixed.
    painter.translate(rect().center() + _offset);
    painter.scale(_scale, _scale);
    painter.translate(-rect().center());
    drawFittedImage(painter, QRectF(rect()), _image, ImageFit::contain);
}

void ImageZoomView::wheelEvent(QWheelEvent* event) {
    // The exponent makes equal turns multiply equally: a usual notch of 120 gives about 1.2, and
    // -120 undoes it.
    const qreal factor = std::pow(1.0015, event->angleDelta().y());
    _scale = std::clamp(_scale * factor, kMinScale, kMaxScale);
    _clampOffset();
    update();
}

void ImageZoomView::mousePressEvent(QMouseEvent* event) {
    // Keeps the press point less the current pan, so a new drag goes on without a jump: pan 10,
    // press at 100 stores 90, and moving to 130 gives 40.
    _dragStart = event->position() - _offset;
}

void ImageZoomView::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) {
        _offset = event->position() - _dragStart;
        _clampOffset();
        update();
    }
}

void ImageZoomView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// At width 800 and scale 1.5 the pan may reach 200 either way; at scale 1 it is forced to 0. The
// scale must not fall below 1, or the bounds would swap.
void ImageZoomView::_clampOffset() {
    // Pan no further than the zoomed picture reaches past the page.
    const qreal spareX = width() * (_scale - 1) / 2;
    const qreal spareY = height() * (_scale - 1) / 2;
    _offset.setX(std::clamp(_offset.x(), -spareX, spareX));
    _offset.setY(std::clamp(_offset.y(), -spareY, spareY));
}
