/*
 * Draws a map from square tiles with pins on top, and lets the pointer drag and zoom it. The
 * camera is a centre and a fractional zoom; drag and wheel both change it through moveCamera(),
 * which normalises, clamps, repaints and signals. Screen and map positions are converted by
 * projecting to world pixels at the current zoom and measuring from the widget's centre. Painting
 * draws the tiles the source has cached and requests the others, whose arrival brings another
 * paint.
 */
#include "components/tile_map_view.h"

#include "services/map_tile_source.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"

#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {
// A press that moves less than this is a tap, not a drag.
constexpr double kTapSlop = 6.0;
const QString kPinIcon = QStringLiteral(":/assets/icons/location.svg");
}  // namespace

TileMapView::TileMapView(QWidget* parent, MapTileSource* source)
    : QWidget(parent), _source(source ? source : &MapTileSource::shared()) {
    setObjectName(QStringLiteral("TileMapView"));
    // Qt then clears nothing beneath the widget, so paintEvent() has to fill the whole area before
    // it draws tiles.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
    setCursor(Qt::OpenHandCursor);
    setMinimumHeight(120);
    connect(_source, &MapTileSource::tileReady, this, &TileMapView::_tileArrived);
    // The pin's red is the look's: drawn anew after a change of look.
    AppTheme::whenApplied(this, [this](const ThemeColors&) {
        // The cache key holds only the size, so pictures in the old colour would otherwise be
        // found again.
        _pinPictures.clear();
        update();
    });
}

// Signals on each call, even if the camera ends up unchanged, so a slot that answers by calling
// this again would recurse.
void TileMapView::moveCamera(const GeoPoint& center, double zoom) {
    _center = webmercator::normalized(center);
    _zoom = std::clamp(zoom, webmercator::kMinZoom, webmercator::kMaxZoom);
    update();
    emit cameraChanged();
}

void TileMapView::setPins(const QList<MapPin>& pins) {
    _pins = pins;
    update();
}

// The inverse of positionOf(): in a widget 400 px wide, x = 300 lies 100 world pixels east of the
// centre.
GeoPoint TileMapView::pointAt(const QPointF& position) const {
    const QPointF centrePixel = webmercator::project(_center, _zoom);
    const QPointF offset = position - QPointF(width() / 2.0, height() / 2.0);
    return webmercator::unproject(centrePixel + offset, _zoom);
}

QPointF TileMapView::positionOf(const GeoPoint& point) const {
    const QPointF centrePixel = webmercator::project(_center, _zoom);
    QPointF pixel = webmercator::project(point, _zoom);
    // The nearer copy of the world across the date line.
    const double world = webmercator::worldSize(_zoom);
    // In a world 1024 px wide, with the centre at 1000 and the point at 20, the point moves to
    // 1044: 44 px right of the centre instead of 980 px left.
    if (pixel.x() - centrePixel.x() > world / 2) {
        pixel.rx() -= world;
    } else if (centrePixel.x() - pixel.x() > world / 2) {
        pixel.rx() += world;
    }
    return pixel - centrePixel + QPointF(width() / 2.0, height() / 2.0);
}

void TileMapView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!_readySent) {
        // Set before the signal is queued, so hiding and showing again does not repeat it. The
        // zero timer lets the showing finish first.
        _readySent = true;
        QTimer::singleShot(0, this, [this] { emit ready(); });
    }
}

void TileMapView::_tileArrived(const TileKey& key) {
    const int tileZoom =
        std::clamp(int(std::lround(_zoom)), 0, _source ? _source->maxTileZoom() : 19);
    // Tiles of another level are not drawn now and need no repaint. The level is worked out as in
    // paintEvent(), and the two must stay alike.
    if (key.z == tileZoom && isVisible()) {
        update();
    }
}

// The size is in logical pixels and the key in device pixels: 32 at a ratio of 1.5 is kept under
// 48, so screens of different ratio get their own picture. The reference points into the cache, so
// use it before the next call or clearing.
const QPixmap& TileMapView::_pinPicture(int size) {
    const qreal ratio = devicePixelRatioF();
    const int key = int(size * ratio);
    auto it = _pinPictures.find(key);
    if (it != _pinPictures.end()) {
        return *it;
    }
    QPixmap picture(key, key);
    picture.fill(Qt::transparent);
    QSvgRenderer svg(kPinIcon);
    const QColor red = AppTheme::current().colors.danger;
    if (svg.isValid()) {
        QPainter painter(&picture);
        svg.render(&painter, QRectF(0, 0, key, key));
        // Tinted: the icon's shape in red.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(picture.rect(), red);
    } else {
        picture = materialPixmap(QStringLiteral("location_on"), IconStyle::Filled, key, red);
    }
    // Set only after painting, since the drawing above counts in device pixels and a ratio set
    // earlier would scale it.
    picture.setDevicePixelRatio(ratio);
    return *_pinPictures.insert(key, picture);
}

void TileMapView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const ThemeColors& colors = AppTheme::current().colors;
    const QColor blank = colors.dark ? QColor(colors.surface).lighter(125)
                                     : QColor(colors.pageBackground).darker(104);
    painter.fillRect(rect(), blank);

    const int maxTileZoom = _source ? _source->maxTileZoom() : 19;
    // Tiles exist for whole levels only, so the nearest is taken and the rest becomes scale: zoom
    // 12.3 draws level 12 at about 1.23 times its size. Beyond the source's highest level, its
    // tiles are enlarged further.
    const int tileZoom = std::clamp(int(std::lround(_zoom)), 0, maxTileZoom);
    const double scale = std::exp2(_zoom - tileZoom);
    const double tileSide = webmercator::kTileSize * scale;
    const QPointF centrePixel = webmercator::project(_center, _zoom);
    const QPointF topLeft = centrePixel - QPointF(width() / 2.0, height() / 2.0);
    const int count = 1 << tileZoom;
    // floor() and not a plain cast: with tiles of 256 px and a left edge at -10, the first column
    // is -1, where a cast gives 0 and leaves a bare strip.
    const int firstX = int(std::floor(topLeft.x() / tileSide));
    const int lastX = int(std::floor((topLeft.x() + width()) / tileSide));
    // Rows are cut to the world's height, as nothing lies beyond its top and bottom. Columns run
    // on freely and wrap below.
    const int firstY = std::max(0, int(std::floor(topLeft.y() / tileSide)));
    const int lastY = std::min(count - 1, int(std::floor((topLeft.y() + height()) / tileSide)));
    painter.setRenderHint(QPainter::SmoothPixmapTransform, scale != 1.0);
    const QColor seam = colors.dark ? blank.lighter(115) : blank.darker(106);
    for (int ty = firstY; ty <= lastY; ++ty) {
        for (int tx = firstX; tx <= lastX; ++tx) {
            const QRectF place(tx * tileSide - topLeft.x(), ty * tileSide - topLeft.y(), tileSide,
                               tileSide);
            if (!_source) {
                continue;
            }
            // The remainder of a negative number is negative in C++, so count is added before the
            // second remainder: column -1 of 4 becomes 3.
            const TileKey key{tileZoom, ((tx % count) + count) % count, ty};
            if (const QImage* tile = _source->cached(key)) {
                painter.drawImage(place, *tile);
            } else {
                // Asked for again at each paint until the tile is cached, so one key can be
                // requested repeatedly. The outline stands in its place until then.
                _source->request(key);
                painter.setPen(seam);
                painter.drawRect(place);
            }
        }
    }

    for (const MapPin& pin : std::as_const(_pins)) {
        const QPointF at = positionOf(pin.point);
        const QPixmap& picture = _pinPicture(pin.size);
        // The picture's centre, not its lower edge, sits on the point.
        painter.drawPixmap(QPointF(at.x() - pin.size / 2.0, at.y() - pin.size / 2.0), picture);
    }

    if (_source && _source->urlTemplate() == MapTileSource::defaultUrlTemplate()) {
        // The public server's tiles are given on condition that their source is named.
        const QString credit = QStringLiteral("© OpenStreetMap");
        QFont font = painter.font();
        // A font set in pixels reports a point size of -1; the floor of 6 covers that too.
        font.setPointSizeF(std::max(6.0, font.pointSizeF() * 0.75));
        painter.setFont(font);
        const QRectF box = painter.fontMetrics().boundingRect(credit).adjusted(-4, -1, 4, 1);
        const QRectF at(width() - box.width() - 2, height() - box.height() - 2, box.width(),
                        box.height());
        QColor plate = colors.surface;
        plate.setAlphaF(0.75);
        painter.fillRect(at, plate);
        painter.setPen(colors.bodyLarge);
        painter.drawText(at, Qt::AlignCenter, credit);
    }
}

void TileMapView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    _pressed = true;
    _dragging = false;
    // _pressAt stays fixed to measure the tap limit, while _lastDrag follows the pointer from move
    // to move.
    _pressAt = event->position();
    _lastDrag = event->position();
    event->accept();
}

void TileMapView::mouseMoveEvent(QMouseEvent* event) {
    if (!_pressed) {
        return;
    }
    const QPointF now = event->position();
    // Horizontal and vertical distance are added: 3 and 2 px is still a tap, 3 and 3 starts a
    // drag. Once dragging, the limit no longer applies, so going back to the start does not make
    // it a tap.
    if (!_dragging && (now - _pressAt).manhattanLength() < kTapSlop) {
        return;
    }
    if (!_dragging) {
        _dragging = true;
        setCursor(Qt::ClosedHandCursor);
    }
    // Subtracted, so the map follows the hand: 10 px to the right moves the centre 10 px to the
    // left. The first step is measured from the press and makes up the distance held back by the
    // tap limit.
    const QPointF centrePixel = webmercator::project(_center, _zoom) - (now - _lastDrag);
    _lastDrag = now;
    moveCamera(webmercator::unproject(centrePixel, _zoom), _zoom);
    event->accept();
}

void TileMapView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !_pressed) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    _pressed = false;
    if (_dragging) {
        _dragging = false;
        setCursor(Qt::OpenHandCursor);
    } else {
        emit tapped(pointAt(event->position()));
    }
    event->accept();
}

void TileMapView::wheelEvent(QWheelEvent* event) {
    // A usual wheel notch reports 120. A purely sideways scroll gives 0 and is left to the parent.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0) {
        event->ignore();
        return;
    }
    // The point under the pointer stays under it.
    const QPointF at = event->position();
    // Has to be read before the camera moves, as pointAt() uses the old centre and zoom.
    const GeoPoint anchor = pointAt(at);
    // The wheel lands on whole levels: one notch from 12.3 gives 13.
    const double zoom =
        std::clamp(std::round(_zoom + steps), webmercator::kMinZoom, webmercator::kMaxZoom);
    const QPointF anchorPixel = webmercator::project(anchor, zoom);
    // With the pointer 100 px right of the middle, the new centre lies 100 px left of the anchor
    // at the new zoom.
    const QPointF centrePixel = anchorPixel - (at - QPointF(width() / 2.0, height() / 2.0));
    moveCamera(webmercator::unproject(centrePixel, zoom), zoom);
    event->accept();
}
