/*
 * Lays a report out from top to bottom in points and breaks it into pages, drawing through a
 * QPainter, through a PdfPageWriter, or not at all when there is no device. Content measures its
 * height, takes its room from _place(), which starts pages as needed, and only then draws at the
 * place it was given. Header pieces are stored as functions and painted again at the top of each
 * page, so they belong before the first body content. A table needs beginTable() before its rows,
 * and finish() closes the document and tells whether it succeeded.
 */
#include "components/report_pdf_layout.h"

#include <QPagedPaintDevice>
#include <QPrinter>
#include <QVarLengthArray>

#include "components/pdf_page_writer.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

using pdfcanvas::Canvas;
using pdfcanvas::wrapText;

namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;
constexpr double kUsableHeight = ReportPdfLayout::kPageHeight - 2 * ReportPdfLayout::kMargin;

}  // namespace

// A null device is no failure: heights are still placed and pages counted. When the painter cannot
// begin, the device is dropped as well, so later calls do not ask it for pages, and finish()
// returns false.
ReportPdfLayout::ReportPdfLayout(QPagedPaintDevice* device)
    : _device(device), _texts(std::make_unique<pdfcanvas::TextCache>(device)) {
    if (_device == nullptr) {
        return;
    }
    if (!_painter.begin(_device)) {
        _failed = true;
        _device = nullptr;
        return;
    }
    _painter.setRenderHint(QPainter::Antialiasing);
    _painter.setLayoutDirection(Qt::RightToLeft);
    // The scale from points to device units: 144 dpi gives 2 units a point.
    _canvas = std::make_unique<Canvas>(_painter, _device->logicalDpiX() / 72.0);
}

// Neither painter, canvas nor text cache is set up here, so code that measures or draws has to ask
// for `_writer` before it touches them.
ReportPdfLayout::ReportPdfLayout(PdfPageWriter& writer) : _writer(&writer) {}

ReportPdfLayout::~ReportPdfLayout() {
    if (_painter.isActive()) {
        // Left unfinished (cancelled): a print job is withdrawn where the printer allows it.
        if (auto* printer = dynamic_cast<QPrinter*>(_device)) {
            printer->abort();
        }
        _painter.end();
    }
}

// Stores the piece without drawing it; _startPage() paints it. A page already begun does not get a
// piece added later.
void ReportPdfLayout::_addHeader(double height, std::function<void(double top)> paint) {
    _header.append({height, std::move(paint)});
    _headerHeight += height;
}

void ReportPdfLayout::_startPage() {
    // QPainter::begin() has already opened the device's first page, so only later ones are asked
    // for; the writer is told of each page, the first included.
    if (_pages > 0 && _device != nullptr && !_device->newPage()) {
        _failed = true;
    }
    if (_writer != nullptr) {
        _writer->newPage();
    }
    ++_pages;
    double y = 0.0;
    for (const HeaderPiece& piece : std::as_const(_header)) {
        // A header's space has no paint function and only moves the next piece down.
        if (_drawing() && piece.paint) {
            piece.paint(y);
        }
        y += piece.height;
    }
    _y = _headerHeight;
}

// Takes `height` points of the page and returns their top edge, on a new page when they do not
// fit. With a usable height of 700 and a header of 50, a row of 20 asked for at 690 starts a page
// and gets 50. A block too tall for a page stays where it is when nothing is below the header yet,
// since another page would give it no more room.
double ReportPdfLayout::_place(double height) {
    if (_pages == 0 || (_y > _headerHeight && _y + height > kUsableHeight)) {
        _startPage();
    }
    const double top = _y;
    _y += height;
    return top;
}

// Returns how many lines the text takes, at least 1. When the text plainly fits, `lines` is left
// as it came, empty, and the caller draws the text itself; this spares a list for each short cell.
// Close to the full width wrapText decides: for a width of 100, a text of 96 returns at once and
// one of 98 is laid out.
int ReportPdfLayout::_wrap(const QString& text, const QFont& font, double width,
                           QStringList* lines) {
    // Most cells are short: a text that fits is one line without a full layout.
    if (_widthOf(text, font) < width * 0.97) {
        return 1;
    }
    // Keyed by the face too: a header and its rows may wrap the same text in different faces.
    if (font != _wrapFont) {
        _wrapFont = font;
        _wrapFontKey = font.key();  // dear to make: a table's header wraps on every page
    }
    const QString key =
        text + QChar(0x1f) + QString::number(width, 'g', 12) + QChar(0x1f) + _wrapFontKey;
    if (const auto found = _wraps.constFind(key); found != _wraps.cend()) {
        *lines = *found;
    } else {
        constexpr qsizetype kMostWraps = 1024;
        // Emptied whole at the limit, which bounds the memory; a text that comes again is just
        // wrapped anew.
        if (_wraps.size() >= kMostWraps) {
            _wraps.clear();
        }
        *lines = wrapText(text, font, width);
        _wraps.insert(key, *lines);
    }
    // Done after the cache, so a stored empty result passes here too and still counts as a line.
    if (lines->isEmpty()) {
        lines->append(QString());
        return 1;
    }
    return int(lines->size());
}

double ReportPdfLayout::_lineHeightOf(const QFont& font) {
    // Measured once per face: a report asks for it on every row.
    for (const auto& [known, height] : std::as_const(_lineHeights)) {
        if (known == font) {
            return height;
        }
    }
    const double height = pdfcanvas::lineHeightOf(font);
    _lineHeights.append({font, height});
    return height;
}

double ReportPdfLayout::_widthOf(const QString& text, const QFont& font) {
    // The writer shapes each text once for both its width and its drawing.
    return _writer != nullptr ? _writer->widthOf(text, font) : _texts->widthOf(text, font);
}

// `area` is in points from the content's corner. The writer takes it as it is; for the painter the
// canvas turns it into device units.
void ReportPdfLayout::_text(const QRectF& area, const QString& text, const QFont& font,
                            Qt::Alignment alignment) {
    if (_writer != nullptr) {
        _writer->text(area, text, font, Qt::black, alignment);
        return;
    }
    _painter.setPen(Qt::black);
    _texts->draw(_painter, _canvas->device(area), text, font, alignment);
}

void ReportPdfLayout::addSpace(double points, bool header) {
    if (header) {
        _addHeader(points, {});
    } else {
        // A space that does not fit starts a page and is then taken below that page's header.
        _place(points);
    }
}

void ReportPdfLayout::addText(const QString& text, const QFont& font, Qt::Alignment alignment,
                              bool header) {
    const double width = contentWidth();
    QStringList lines;
    // An empty list means the text fits as it is.
    if (_wrap(text, font, width, &lines) == 1 && lines.isEmpty()) {
        lines << text;
    }
    const double lineHeight = _lineHeightOf(font);
    // Holds copies of the text and fonts, because a header's function runs again on later pages,
    // after this call's arguments are gone.
    const auto paint = [this, lines, font, alignment, width, lineHeight](double top) {
        for (int i = 0; i < lines.size(); ++i) {
            _text(QRectF(0, top + i * lineHeight, width, lineHeight), lines[i], font, alignment);
        }
    };
    const double height = lineHeight * lines.size();
    if (header) {
        _addHeader(height, paint);
        return;
    }
    // The lines are placed as one block, so a page break falls before or after the text and not
    // inside it.
    const double top = _place(height);
    if (_drawing()) {
        paint(top);
    }
}

// Puts two texts on one line, `start` at the right edge and `end` at the left. Both get the whole
// width and neither is wrapped; the taller face sets the height.
void ReportPdfLayout::addEnds(const QString& start, const QFont& startFont, const QString& end,
                              const QFont& endFont, bool header) {
    const double width = contentWidth();
    const double height = std::max(_lineHeightOf(startFont), _lineHeightOf(endFont));
    const auto paint = [=, this](double top) {
        _text(QRectF(0, top, width, height), start, startFont, Qt::AlignRight);
        _text(QRectF(0, top, width, height), end, endFont, Qt::AlignLeft);
    };
    if (header) {
        _addHeader(height, paint);
        return;
    }
    const double top = _place(height);
    if (_drawing()) {
        paint(top);
    }
}

// Sets the columns that the following rows use until the next beginTable(), and places the header
// row once, here. Later pages repeat only the pieces held in `_header`, not this row.
void ReportPdfLayout::beginTable(const Table& table) {
    _table = table;
    const double available = contentWidth();
    QList<double> widths = table.widths;
    const double sum = std::accumulate(widths.begin(), widths.end(), 0.0);
    // Relative widths are shares of the content's width, and fixed ones are shrunk in proportion
    // only when too wide. Shares of 1 and 3 over 400 points become 100 and 300; the first column
    // then starts at 300 and the second at 0. A sum of zero is left alone, as it cannot be divided
    // by.
    if (sum > 0 && (table.relative || sum > available)) {
        for (double& width : widths) {
            width = width / sum * available;
        }
    }
    // Column i's left edge, counted from the right end of the content.
    _columns.clear();
    double right = available;
    for (int c = 0; c < widths.size(); ++c) {
        // A column with no alignment given is aligned right.
        _columns.append({right - widths[c], widths[c], table.alignments.value(c, Qt::AlignRight)});
        right -= widths[c];
    }
    if (!table.header.isEmpty()) {
        _row(std::span<const QString>(_table.header.constData(), size_t(_table.header.size())),
             _table.headerFont, true);
    }
}

void ReportPdfLayout::addRow(std::span<const QString> cells) {
    _row(cells, _table.rowFont, false);
}

// Wraps each cell first, since the one with the most lines sets the height of the row, then places
// the row as a whole, so it is not split between pages. Columns without a cell are framed empty,
// and cells beyond the last column are ignored.
void ReportPdfLayout::_row(std::span<const QString> cells, const QFont& font, bool isHeader) {
    const double padding = _table.padding;
    const double border = _table.border;
    const double lineHeight = _lineHeightOf(font);
    static const QString kEmpty;
    const auto cellText = [&](int c) -> const QString& {
        return c < int(cells.size()) ? cells[size_t(c)] : kEmpty;
    };
    // Almost every cell is one line; the few that wrap keep their lines until drawn.
    int most = 1;
    QList<QStringList> wrapped;
    for (int c = 0; c < _columns.size(); ++c) {
        QStringList lines;
        const int count = _wrap(cellText(c), font, _columns[c].width - 2 * padding, &lines);
        if (!lines.isEmpty()) {
            // Sized at the first cell that gives lines, so a row of short cells allocates nothing
            // here.
            if (wrapped.isEmpty()) {
                wrapped.resize(_columns.size());
            }
            wrapped[c] = std::move(lines);
        }
        most = std::max(most, count);
    }
    // Two lines of 12 with a padding of 3 make a row of 30.
    const double height = most * lineHeight + 2 * padding;
    const double top = _place(height);
    // Checked only after placing, so a layout that draws nothing breaks its pages by the same
    // heights.
    if (!_drawing()) {
        return;
    }
    // The row's cells framed in one call (and banded in another): a call per cell costs the
    // writer as much as a text does.
    QVarLengthArray<QRectF, 8> frames;
    for (const Column& column : std::as_const(_columns)) {
        frames.append(QRectF(column.left, top, column.width, height));
    }
    if (_writer != nullptr) {
        const std::span<const QRectF> cells(frames.constData(), size_t(frames.size()));
        // The background goes down before the frames, which would otherwise be half covered by it.
        if (isHeader && _table.headerBackground.isValid()) {
            _writer->fillRects(cells, _table.headerBackground);
        }
        _writer->strokeRects(cells, border, Qt::black);
    } else {
        for (QRectF& frame : frames) {
            frame = _canvas->device(frame);
        }
        if (isHeader && _table.headerBackground.isValid()) {
            _painter.setPen(Qt::NoPen);
            _painter.setBrush(_table.headerBackground);
            _painter.drawRects(frames.constData(), int(frames.size()));
        }
        // The border is in points like everything else; the device width of a one-point square
        // converts it.
        _painter.setPen(QPen(Qt::black, border * _canvas->device(QRectF(0, 0, 1, 1)).width()));
        _painter.setBrush(Qt::NoBrush);
        _painter.drawRects(frames.constData(), int(frames.size()));
    }
    for (int c = 0; c < _columns.size(); ++c) {
        const Column& column = _columns[c];
        // A header alignment, when set, overrides the columns' own. The mask drops vertical flags,
        // as the line's place is worked out below.
        const Qt::Alignment alignment =
            (isHeader && _table.headerAlignment != Qt::Alignment() ? _table.headerAlignment
                                                                   : column.alignment) &
            Qt::AlignHorizontal_Mask;
        const bool several = !wrapped.isEmpty() && !wrapped[c].isEmpty();
        // In a row of 30 points with lines of 12, a single line starts 9 below the top and two
        // lines start 3 below it.
        const int lines = several ? int(wrapped[c].size()) : 1;
        // Vertically centred inside the padding.
        const double textTop = top + (height - lines * lineHeight) / 2;
        for (int l = 0; l < lines; ++l) {
            _text(QRectF(column.left + padding, textTop + l * lineHeight,
                         column.width - 2 * padding, lineHeight),
                  several ? wrapped[c][l] : cellText(c), font, alignment);
        }
    }
}

// Draws a centred frame as wide as its widest line, at most the content's width. The lines are not
// wrapped, and the box is placed whole.
void ReportPdfLayout::addBox(const QList<std::pair<QString, QFont>>& lines, double gapAfterFirst,
                             const QColor& border, double radius, double padding) {
    double innerWidth = 0.0;
    double height = 0.0;
    for (int i = 0; i < lines.size(); ++i) {
        innerWidth = std::max(innerWidth, pdfcanvas::widthOf(lines[i].first, lines[i].second));
        // The gap counts only when a second line follows: lines of 12 and 10 with a gap of 4 make
        // 26, and a padding of 6 brings the box to 38.
        height += _lineHeightOf(lines[i].second) + (i == 0 && lines.size() > 1 ? gapAfterFirst : 0);
    }
    // Two points more than the text and padding need, so the widest line does not fill its area to
    // the edge.
    const double boxWidth = std::min(contentWidth(), innerWidth + 2 * padding + 2);
    const double left = (contentWidth() - boxWidth) / 2;
    const double top = _place(height + 2 * padding);
    if (!_drawing()) {
        return;
    }
    const QRectF frame(left, top, boxWidth, height + 2 * padding);
    if (_writer != nullptr) {
        // As Canvas::box: the pen inside the frame.
        _writer->strokeRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 1.0, border, radius);
    } else {
        _canvas->box(frame, 1.0, border, radius);
    }
    double y = top + padding;
    for (int i = 0; i < lines.size(); ++i) {
        const double lineHeight = _lineHeightOf(lines[i].second);
        _text(QRectF(left + padding, y, boxWidth - 2 * padding, lineHeight), lines[i].first,
              lines[i].second, Qt::AlignRight);
        y += lineHeight + (i == 0 ? gapAfterFirst : 0);
    }
}

// Takes 9 points with the rule in the middle, and takes them even when nothing is drawn.
void ReportPdfLayout::addDivider() {
    const double top = _place(9.0);
    const QColor grey(0x9E, 0x9E, 0x9E);
    if (_writer != nullptr) {
        // The writer fills a rectangle, so its top lies half the rule's thickness above the
        // middle: from 4.25 to 4.75.
        const QRectF rule(0, top + 4.5 - 0.25, contentWidth(), 0.5);
        _writer->fillRects(std::span<const QRectF>(&rule, 1), grey);
    } else if (_canvas) {
        _canvas->rule(0, top + 4.5, contentWidth(), 0.5, grey);
    }
}

// Gives a document without content its one page, header included. Ending the painter here also
// keeps the destructor from withdrawing the print job. The result is false if beginning, a new
// page or the end failed on the device.
bool ReportPdfLayout::finish() {
    if (_pages == 0) {
        _startPage();
    }
    if (_painter.isActive() && !_painter.end()) {
        _failed = true;
    }
    return !_failed;
}

// Adds a direct way to write the PDF to the document that paints on a device; both callbacks
// should lay out the same content.
PrintDocument ReportPdfLayout::a4Document(std::function<bool(QPagedPaintDevice& device)> paint,
                                          std::function<bool(PdfPageWriter& writer)> write) {
    PrintDocument document = a4Document(std::move(paint));
    document.writePdf = [write = std::move(write)](const QString& title) {
        // The printable area where the printer's PDF has it: Qt's writer rounds the page and
        // its margins to whole points, so the page's top margin is a hair under its own.
        const QPointF origin(std::round(kMargin),
                             kPageHeight - std::round(kPageHeight) + std::round(kMargin));
        PdfPageWriter writer(QSizeF(kPageWidth, kPageHeight), origin);
        // When `write` returns false the writer is not finished and the result is empty.
        return write(writer) ? writer.finish(title) : QByteArray();
    };
    return document;
}

PrintDocument ReportPdfLayout::a4Document(std::function<bool(QPagedPaintDevice& device)> paint) {
    PrintDocument document;
    document.pageSize = QPageSize(QPageSize::A4);
    document.exactPoints = QSizeF(kPageWidth, kPageHeight);
    // Points to millimetres: a margin of 36 points would be 12.7 mm.
    const double marginMm = kMargin / kPointsPerMm;
    document.marginsMm = QMarginsF(marginMm, marginMm, marginMm, marginMm);
    document.paint = std::move(paint);
    return document;
}
