#pragma once

#include "components/recent_text_cache.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTextOption>

#include <functional>
#include <memory>

class QTextLayout;

// Text and shapes on a PDF page measured in points, shared by the printed documents (the
// invoice, the report PDFs). Persian is drawn as text and shaped by Qt, joined as on screen.
namespace pdfcanvas {

// Text is measured on a 1200 dpi surface, the PDF writer's own resolution.
constexpr double kMeasureDpi = 1200.0;

// The surface text is measured on.
const QImage& measureSurface();
// The bundled Persian face at `size` points, regular or bold.
QFont fontOf(double size, bool bold);
// Measurements in points.
double lineHeightOf(const QFont& font);
// Measured as it is drawn: laid out right to left, so the digits and signs of a mixed row take
// the room they take on the page.
double widthOf(const QString& text, const QFont& font);
// Right-to-left text, unwrapped, at `alignment`.
QTextOption rightToLeft(Qt::Alignment alignment);

// The measures of a text laid out as one line (device units of the layout's device).
struct LineMeasures {
    double advance = 0.0;
    double natural = 0.0;
    double height = 0.0;  // unrounded, as drawText measures it to decide on clipping
};
// Lays `layout` out as drawText lays a text out: one line, right to left, no wrapping, its shaping
// kept for drawing or taking its glyphs afterwards.
LineMeasures layOutOneLine(QTextLayout& layout);
// The text broken into lines that fit `width` points; at most `maxLines` (0: no limit), the
// rest cut off.
QStringList wrapText(const QString& text, const QFont& font, double width, int maxLines = 0);

// Draws in points on a page whose origin is the top-left corner of the printable area.
class Canvas {
public:
    explicit Canvas(QPainter& painter, double scale) : _painter(painter), _scale(scale) {}

    QRectF device(const QRectF& points) const {
        return {(points.x() + _dx) * _scale, points.y() * _scale, points.width() * _scale,
                points.height() * _scale};
    }

    // Runs `draw` with everything moved right by `dx` points (the inside of a box).
    template <typename Draw>
    void shifted(double dx, Draw draw) {
        _dx += dx;
        draw();
        _dx -= dx;
    }

    void text(const QRectF& area, const QString& text, const QFont& font, const QColor& color,
              Qt::Alignment alignment) {
        _painter.setFont(font);
        _painter.setPen(color);
        _painter.drawText(device(area), text, rightToLeft(alignment | Qt::AlignTop));
    }

    void box(const QRectF& area, double border, const QColor& color, double radius) {
        const double inset = border / 2.0;
        QPen pen(color, border * _scale);
        _painter.setPen(pen);
        _painter.setBrush(Qt::NoBrush);
        _painter.drawRoundedRect(device(area.adjusted(inset, inset, -inset, -inset)),
                                 radius * _scale, radius * _scale);
    }

    void band(const QRectF& area, const QColor& color, double radius) {
        _painter.setPen(Qt::NoPen);
        _painter.setBrush(color);
        _painter.drawRoundedRect(device(area), radius * _scale, radius * _scale);
    }

    void rule(double x, double y, double width, double thickness, const QColor& color) {
        _painter.setPen(Qt::NoPen);
        _painter.setBrush(color);
        _painter.drawRect(device(QRectF(x, y - thickness / 2.0, width, thickness)));
    }

    void image(const QRectF& area, const QImage& image) {
        _painter.setRenderHint(QPainter::SmoothPixmapTransform);
        _painter.drawImage(device(area), image);
    }

private:
    QPainter& _painter;
    double _scale;
    double _dx = 0.0;
};

// Texts shaped once per face and drawn again as they are: a report repeats its column headers,
// dates and states on every page, and shaping is the dearest part of a text. Laid out on the
// device it draws on, so what is drawn is what drawText would draw there. Bounded: once it holds
// a few thousand texts the older half is let go, keeping those drawn since.
class TextCache {
public:
    // nullptr measures on measureSurface() and draws nothing.
    explicit TextCache(QPaintDevice* device);
    ~TextCache();

    // Width in points of the text on one right-to-left line.
    double widthOf(const QString& text, const QFont& font);
    // As Canvas::text: the text right to left at `alignment` in `area` (device units).
    void draw(QPainter& painter, const QRectF& area, const QString& text, const QFont& font,
              Qt::Alignment alignment);

private:
    struct Entry {
        std::shared_ptr<QTextLayout> layout;
        double advance = 0.0;  // device units
        double natural = 0.0;
        double height = 0.0;
    };
    const Entry& _entry(const QString& text, const QFont& font);

    QPaintDevice* _device;
    double _pointsPerUnit;
    RecentTextCache<Entry> _entries;
};

// A piece of the page: its height and how to draw it at a given top.
struct Piece {
    double height = 0.0;
    std::function<void(Canvas& canvas, double top)> paint;
    bool tableRow = false;
};

// Paints `pageCount` pages on `device` right to left, `paintPage` drawing each in points from the
// top-left corner of its printable area; false when painting failed.
bool paintPages(QPagedPaintDevice& device, int pageCount,
                const std::function<void(Canvas& canvas, int page)>& paintPage);

}  // namespace pdfcanvas
