#pragma once

#include "services/map_tile_source.h"
#include "util/web_mercator.h"

#include <QList>
#include <QPointer>
#include <QWidget>

// One pin on the map: the red location icon, `size` pixels square, centred on its point.
struct MapPin {
    GeoPoint point;
    int size = 32;
};

// A street map drawn from square tiles (spherical Mercator): drag to move, wheel to zoom (up to
// 20), a tap gives the tapped point. It shows the pins it is given; the camera (centre and
// zoom) moves only when told or dragged. Tiles that are not there yet, or cannot be had, are
// plain squares.
class TileMapView : public QWidget {
    Q_OBJECT
public:
    // Without a source the shared one is used.
    explicit TileMapView(QWidget* parent = nullptr, MapTileSource* source = nullptr);

    GeoPoint center() const { return _center; }
    double zoom() const { return _zoom; }
    // Moves the camera (zoom clamped to the map's range).
    void moveCamera(const GeoPoint& center, double zoom);

    const QList<MapPin>& pins() const { return _pins; }
    void setPins(const QList<MapPin>& pins);

    // The point under a position of the widget, and where a point shows in the widget.
    GeoPoint pointAt(const QPointF& position) const;
    QPointF positionOf(const GeoPoint& point) const;

    MapTileSource* source() const { return _source; }

signals:
    // A press and release without a drag.
    void tapped(const GeoPoint& point);
    // The map was first shown and has a size: the camera moves from here on are seen.
    void ready();
    void cameraChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void _tileArrived(const TileKey& key);
    const QPixmap& _pinPicture(int size);

    QPointer<MapTileSource> _source;
    GeoPoint _center{35.51, 51.5};
    double _zoom = 9;
    QList<MapPin> _pins;
    QPointF _pressAt;
    QPointF _lastDrag;
    bool _pressed = false;
    bool _dragging = false;
    bool _readySent = false;
    QHash<int, QPixmap> _pinPictures;
};
