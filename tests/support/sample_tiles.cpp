/*
 * Paints map tiles by arithmetic on world pixel coordinates and writes blocks of them to disk as
 * PNG files. draw() turns the tile number into a world offset (ox, oy), finds the streets and
 * blocks that touch the tile, and subtracts the offset from what it paints, so neighbouring tiles
 * meet at their edges. Which blocks are coloured comes from a hash with no random state, so a tile
 * is chosen the same way on each run.
 */
#include "support/sample_tiles.h"

#include <QDir>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace sampletiles {

namespace {

// Hashes two block coordinates. The arithmetic is unsigned, where overflow wraps, so negative
// columns and rows are fine.
quint32 mix(qint64 a, qint64 b) {
    quint64 h = quint64(a) * 0x9E3779B97F4A7C15ULL ^ (quint64(b) + 0x632BE59BD9B4E019ULL);
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ULL;
    h ^= h >> 29;
    return quint32(h);
}

}  // namespace

QImage draw(int z, int x, int y) {
    const int size = webmercator::kTileSize;
    QImage tile(size, size, QImage::Format_RGB32);
    tile.fill(QColor(0xF2, 0xEF, 0xE9));
    QPainter painter(&tile);
    painter.setRenderHint(QPainter::Antialiasing);
    const double ox = double(x) * size;
    const double oy = double(y) * size;
    // Streets every `spacing` world pixels; at low zooms only the main roads.
    const double spacing = z >= 15 ? 64.0 * std::exp2(z - 15) : 64.0;
    // From zoom 15 the spacing doubles with each level (64, 128, 256) and every fourth street is a
    // main one; below that each street drawn is.
    const int mainEvery = z >= 15 ? 4 : 1;
    const double streetWidth = z >= 16 ? 8 : (z >= 14 ? 4 : 2);
    // Starts one street early, so a line or block beginning outside still paints its part. At zoom
    // 15, x = 3 gives ox = 768, 768 / 64 = 12 and firstCol = 11.
    const qint64 firstCol = qint64(std::floor(ox / spacing)) - 1;
    const qint64 firstRow = qint64(std::floor(oy / spacing)) - 1;
    // In that example 256 / 64 + 3 = 7 columns, 11 to 17, which reach past the far edge at 16.
    const int cells = int(size / spacing) + 3;
    // Parks in some blocks.
    for (int i = 0; i < cells; ++i) {
        for (int j = 0; j < cells; ++j) {
            const qint64 col = firstCol + i;
            const qint64 row = firstRow + j;
            if (z >= 13 && mix(col * 31 + z, row) % 11 == 0) {
                painter.fillRect(
                    QRectF(col * spacing - ox + streetWidth, row * spacing - oy + streetWidth,
                           spacing - 2 * streetWidth, spacing - 2 * streetWidth),
                    QColor(0xC8, 0xE6, 0xB4));
            } else if (z >= 16 && mix(col, row * 17 + z) % 3 == 0) {
                painter.fillRect(QRectF(col * spacing - ox + streetWidth * 2,
                                        row * spacing - oy + streetWidth * 2,
                                        spacing - 4 * streetWidth, spacing - 4 * streetWidth),
                                 QColor(0xE0, 0xD8, 0xCE));
            }
        }
    }
    // A river running across the world from north-west to south-east.
    {
        QPainterPath river;
        const double world = webmercator::worldSize(z);
        // Steps of 8 divide the tile size, so neighbouring tiles sample the same world points
        // where they overlap and the river joins up.
        for (double wx = ox - 64; wx <= ox + size + 64; wx += 8) {
            const double wy = world * 0.405 + (wx - world * 0.67) * 0.35 +
                              std::sin(wx / (world / 40)) * (world / 400);
            if (wx == ox - 64) {
                river.moveTo(wx - ox, wy - oy);
            } else {
                river.lineTo(wx - ox, wy - oy);
            }
        }
        painter.setPen(QPen(QColor(0xAA, 0xD3, 0xDF), std::max(3.0, std::exp2(z - 12) * 3),
                            Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(river);
    }
    // One index serves a column and a row, as the same count covers both directions. Streets come
    // after the river so that they cross over it.
    for (int i = 0; i < cells; ++i) {
        const qint64 col = firstCol + i;
        const qint64 row = firstRow + i;
        const bool mainCol = col % mainEvery == 0;
        const bool mainRow = row % mainEvery == 0;
        const double vx = col * spacing - ox;
        const double hy = row * spacing - oy;
        painter.setPen(QPen(mainCol ? QColor(0xF7, 0xD4, 0x8B) : Qt::white,
                            mainCol ? streetWidth * 1.6 : streetWidth));
        painter.drawLine(QPointF(vx, -2), QPointF(vx, size + 2));
        painter.setPen(QPen(mainRow ? QColor(0xF7, 0xD4, 0x8B) : Qt::white,
                            mainRow ? streetWidth * 1.6 : streetWidth));
        painter.drawLine(QPointF(-2, hy), QPointF(size + 2, hy));
    }
    // Ends painting before the image is handed out, as the painter would otherwise still be active
    // on it.
    painter.end();
    return tile;
}

int write(const QString& folder, const GeoPoint& centre, int fromZoom, int toZoom, int radius) {
    int written = 0;
    for (int z = fromZoom; z <= toZoom; ++z) {
        const QPoint middle = webmercator::tileOf(centre, z);
        // Limits the block to the world: at zoom 2 `last` is 3, so a middle of 3 with radius 2
        // gives x from 1 to 3.
        const int last = (1 << z) - 1;
        for (int x = std::max(0, middle.x() - radius); x <= std::min(last, middle.x() + radius);
             ++x) {
            const QString column = QStringLiteral("%1/%2/%3").arg(folder).arg(z).arg(x);
            QDir().mkpath(column);
            for (int y = std::max(0, middle.y() - radius); y <= std::min(last, middle.y() + radius);
                 ++y) {
                // A tile that cannot be saved is left out of the count and the loop goes on; a
                // folder that could not be made also shows here.
                if (draw(z, x, y).save(QStringLiteral("%1/%2.png").arg(column).arg(y))) {
                    ++written;
                }
            }
        }
    }
    return written;
}

}  // namespace sampletiles
