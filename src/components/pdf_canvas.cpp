/*
 * Measures, wraps and paints right-to-left text through Qt's text layout. Measuring without a page
 * uses one shared image of known resolution, and device units become points by the factor 72 /
 * dpi. TextCache lays a text out once through layOutOneLine() and then answers both widths and
 * drawing from that layout. paintPages() runs one painter over all the pages and hands each to a
 * callback through a Canvas.
 */
#include "components/pdf_canvas.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <algorithm>

#include "theme/app_fonts.h"
#include "theme/print_font.h"

namespace pdfcanvas {

const QImage& measureSurface() {
    static const QImage surface = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        // QImage takes dots per metre and an inch is 0.0254 m: 1200 / 0.0254 rounds to 47244.
        const int dotsPerMeter = qRound(kMeasureDpi / 0.0254);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return surface;
}

QFont fontOf(double size, bool bold) {
    QFont font(AppFonts::printFamily());
    font.setPointSizeF(size);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    // Without hinting the advances stay in proportion to the size, so a width measured at one
    // resolution holds at another.
    font.setHintingPreference(QFont::PreferNoHinting);
    // A hair of letter spacing turns the font's ligatures off (the letters still join): a
    // ligature glyph stands for two letters, and the PDF's text layer would keep only one.
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.01);
    return font;
}

double lineHeightOf(const QFont& font) {
    // Device units to points: a height of 200 units at 1200 dpi is 12 points.
    return QFontMetricsF(font, &measureSurface()).height() * 72.0 / kMeasureDpi;
}

double widthOf(const QString& text, const QFont& font) {
    if (text.isEmpty()) {
        return 0.0;
    }
    QTextLayout layout(text, font, const_cast<QImage*>(&measureSurface()));
    layout.setTextOption(rightToLeft(Qt::AlignRight));
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // As many columns as the text has characters, so all of it goes on this line without a width
    // having to be chosen.
    line.setNumColumns(text.size());
    layout.endLayout();
    return line.naturalTextWidth() * 72.0 / kMeasureDpi;
}

QTextOption rightToLeft(Qt::Alignment alignment) {
    // Without AlignAbsolute Qt swaps left and right for right-to-left text, and AlignRight would
    // end up at the left edge.
    QTextOption option(alignment | Qt::AlignAbsolute);
    option.setTextDirection(Qt::RightToLeft);
    option.setWrapMode(QTextOption::NoWrap);
    return option;
}

LineMeasures layOutOneLine(QTextLayout& layout) {
    // The line is left at the start of its box because TextCache::draw() works out the offset for
    // the alignment itself.
    QTextOption option(Qt::AlignLeft);
    option.setTextDirection(Qt::RightToLeft);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    // Kept after the layout, or drawing it or taking its glyphs would shape the text again.
    layout.setCacheEnabled(true);
    layout.beginLayout();
    LineMeasures measures;
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        // Far wider than a page, so the width never limits the line and the measures come from the
        // text alone.
        line.setLineWidth(0x01000000);
        line.setPosition(QPointF(0, 0));
        measures.advance = line.horizontalAdvance();
        measures.natural = line.naturalTextWidth();
        measures.height = line.ascent() + line.descent();
    }
    layout.endLayout();
    return measures;
}

QStringList wrapText(const QString& text, const QFont& font, double width, int maxLines) {
    if (text.isEmpty()) {
        return {};
    }
    QTextLayout layout(text, font, const_cast<QImage*>(&measureSurface()));
    QTextOption option = rightToLeft(Qt::AlignRight);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    // A width below one point, zero and negative ones included, counts as one point; 72 points
    // become 1200 units.
    const double deviceWidth = std::max(1.0, width) * kMeasureDpi / 72.0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The line's end is known only once its width is set, so this comes before textLength() is
        // read.
        line.setLineWidth(deviceWidth);
        lines.append(text.mid(line.textStart(), line.textLength()));
        if (maxLines > 0 && lines.size() >= maxLines) {
            break;
        }
    }
    layout.endLayout();
    return lines;
}

namespace {

constexpr qsizetype kMostCachedTexts = 4096;

// Texts drawText places otherwise than one plain line: line breaks, tabs, leading spaces. Spaces
// at the end are placed alike (a wrapped header's first line ends in one).
bool isPlainLine(const QString& text) {
    // front() needs a non-empty text; draw() has returned on an empty one before it asks.
    if (text.front().isSpace()) {
        return false;
    }
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c == QChar::LineSeparator || c.unicode() == 0x9c) {
            return false;
        }
    }
    return true;
}

}  // namespace

TextCache::TextCache(QPaintDevice* device)
    : _device(device),
      _pointsPerUnit(72.0 / (device != nullptr ? device->logicalDpiX() : kMeasureDpi)),
      _entries(kMostCachedTexts) {}

TextCache::~TextCache() = default;

// Finds the layout of this text in this font, or makes and keeps it. Both callers are done with
// the reference before they ask for another entry.
const TextCache::Entry& TextCache::_entry(const QString& text, const QFont& font) {
    if (const Entry* found = _entries.find(text, font)) {
        return *found;
    }
    Entry entry;
    QPaintDevice* device = _device != nullptr
                               ? _device
                               : static_cast<QPaintDevice*>(const_cast<QImage*>(&measureSurface()));
    entry.layout = std::make_shared<QTextLayout>(text, font, device);
    const LineMeasures measures = layOutOneLine(*entry.layout);
    entry.advance = measures.advance;
    entry.natural = measures.natural;
    entry.height = measures.height;
    return _entries.keep(text, std::move(entry));
}

double TextCache::widthOf(const QString& text, const QFont& font) {
    return text.isEmpty() ? 0.0 : _entry(text, font).natural * _pointsPerUnit;
}

// The colour is whatever pen the painter has, so the caller sets it first. The area and the
// entry's measures are both in device units, so nothing is scaled here.
void TextCache::draw(QPainter& painter, const QRectF& area, const QString& text, const QFont& font,
                     Qt::Alignment alignment) {
    if (text.isEmpty() || _device == nullptr) {
        return;
    }
    // A text with breaks or leading spaces is placed by drawText's own rules: those few go
    // through drawText itself.
    if (!isPlainLine(text)) {
        painter.setFont(font);
        painter.drawText(area, text, rightToLeft(alignment | Qt::AlignTop));
        return;
    }
    const Entry& entry = _entry(text, font);
    // In an area 500 wide, an advance of 120 gives 380 at the right and 190 centred. A longer text
    // gives a negative offset: 520 at the right starts 20 before the area, and the clip below cuts
    // that part off.
    double dx = 0.0;
    if (alignment & Qt::AlignRight) {
        dx = area.width() - entry.advance;
    } else if (alignment & Qt::AlignHCenter) {
        dx = (area.width() - entry.advance) / 2;
    }
    // One that overflows its area, by however little, is clipped to it as drawText does.
    const bool overflows = entry.natural > area.width() || entry.height > area.height();
    if (overflows) {
        // Saved only when clipping, as the clip would otherwise stay on for the texts drawn next.
        // Intersecting keeps a clip the caller has already set.
        painter.save();
        painter.setClipRect(area, Qt::IntersectClip);
    }
    entry.layout->draw(&painter, QPointF(area.x() + dx, area.y()));
    if (overflows) {
        painter.restore();
    }
}

bool paintPages(QPagedPaintDevice& device, int pageCount,
                const std::function<void(Canvas& canvas, int page)>& paintPage) {
    QPainter painter;
    if (!painter.begin(&device)) {
        return false;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setLayoutDirection(Qt::RightToLeft);
    Canvas canvas(painter, device.logicalDpiX() / 72.0);
    for (int page = 0; page < pageCount; ++page) {
        // The painter begins on the first page, so a new one is asked for only from the second on;
        // otherwise the document would open with a blank page.
        if (page > 0 && !device.newPage()) {
            return false;
        }
        paintPage(canvas, page);
    }
    // Ending the painter finishes the output, so its result decides whether the painting
    // succeeded.
    return painter.end();
}

}  // namespace pdfcanvas
