#include "components/report_pdf_layout.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>
#include <numeric>

using pdfcanvas::Canvas;
using pdfcanvas::lineHeightOf;
using pdfcanvas::Piece;
using pdfcanvas::wrapText;

namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;

// The lines of a text wrapped to `width`; an empty text keeps one empty line of height.
QStringList linesOf(const QString& text, const QFont& font, double width) {
    // Most cells are short: a text that fits is one line without a full layout.
    const QFontMetricsF metrics(font, &pdfcanvas::measureSurface());
    if (metrics.horizontalAdvance(text) * 72.0 / pdfcanvas::kMeasureDpi < width * 0.97) {
        return {text};
    }
    QStringList lines = wrapText(text, font, width);
    if (lines.isEmpty()) {
        lines << QString();
    }
    return lines;
}

}  // namespace

ReportPdfLayout::ReportPdfLayout()
    : _header(std::make_shared<QList<Piece>>()), _body(std::make_shared<QList<Piece>>()) {}

void ReportPdfLayout::_add(Piece piece, bool header) {
    (header ? _header : _body)->append(std::move(piece));
}

void ReportPdfLayout::addSpace(double points, bool header) {
    _add({points, [](Canvas&, double) {}, false}, header);
}

void ReportPdfLayout::addText(const QString& text, const QFont& font, Qt::Alignment alignment,
                              bool header) {
    const double width = contentWidth();
    const QStringList lines = linesOf(text, font, width);
    const double lineHeight = lineHeightOf(font);
    _add({lineHeight * lines.size(),
          [lines, font, alignment, width, lineHeight](Canvas& canvas, double top) {
              for (int i = 0; i < lines.size(); ++i) {
                  canvas.text(QRectF(0, top + i * lineHeight, width, lineHeight), lines[i], font,
                              Qt::black, alignment);
              }
          },
          false},
         header);
}

void ReportPdfLayout::addEnds(const QString& start, const QFont& startFont, const QString& end,
                              const QFont& endFont, bool header) {
    const double width = contentWidth();
    const double height = std::max(lineHeightOf(startFont), lineHeightOf(endFont));
    _add({height,
          [=](Canvas& canvas, double top) {
              canvas.text(QRectF(0, top, width, height), start, startFont, Qt::black,
                          Qt::AlignRight);
              canvas.text(QRectF(0, top, width, height), end, endFont, Qt::black, Qt::AlignLeft);
          },
          false},
         header);
}

void ReportPdfLayout::addTable(const Table& table) {
    const double available = contentWidth();
    QList<double> widths = table.widths;
    const double sum = std::accumulate(widths.begin(), widths.end(), 0.0);
    if (sum > 0 && (table.relative || sum > available)) {
        for (double& width : widths) {
            width = width / sum * available;
        }
    }
    const double total = std::accumulate(widths.begin(), widths.end(), 0.0);
    // Column i's left edge, counted from the right end of the content.
    QList<double> lefts;
    double right = available;
    for (double width : widths) {
        lefts << right - width;
        right -= width;
    }
    const double padding = table.padding;
    const double border = table.border;
    const auto rowPiece = [&](const QStringList& cells, const QFont& font, bool isHeader) {
        QList<QStringList> wrapped;
        int most = 1;
        for (int c = 0; c < widths.size(); ++c) {
            wrapped << linesOf(cells.value(c), font, widths[c] - 2 * padding);
            most = std::max(most, int(wrapped.last().size()));
        }
        const double lineHeight = lineHeightOf(font);
        const double height = most * lineHeight + 2 * padding;
        QList<Qt::Alignment> alignments;
        for (int c = 0; c < widths.size(); ++c) {
            alignments << (isHeader && table.headerAlignment != Qt::Alignment()
                               ? table.headerAlignment
                               : table.alignments.value(c, Qt::AlignRight));
        }
        const QColor background = isHeader ? table.headerBackground : QColor();
        return Piece{
            height,
            [=](Canvas& canvas, double top) {
                for (int c = 0; c < widths.size(); ++c) {
                    const QRectF cell(lefts[c], top, widths[c], height);
                    if (background.isValid()) {
                        canvas.band(cell, background, 0);
                    }
                    canvas.box(cell.adjusted(-border / 2, -border / 2, border / 2, border / 2),
                               border, Qt::black, 0);
                    // Vertically centred inside the padding.
                    const double textTop = top + (height - wrapped[c].size() * lineHeight) / 2;
                    for (int l = 0; l < wrapped[c].size(); ++l) {
                        canvas.text(QRectF(lefts[c] + padding, textTop + l * lineHeight,
                                           widths[c] - 2 * padding, lineHeight),
                                    wrapped[c][l], font, Qt::black,
                                    alignments[c] & Qt::AlignHorizontal_Mask);
                    }
                }
            },
            true};
    };
    Q_UNUSED(total);
    if (!table.header.isEmpty()) {
        // Tables of one report repeat their header: it is laid out once.
        QStringList key = table.header;
        for (double width : widths) key << QString::number(width);
        key << table.headerFont.toString();
        if (key != _lastHeaderKey) {
            _lastHeaderKey = key;
            _lastHeader = rowPiece(table.header, table.headerFont, true);
        }
        _add(_lastHeader, false);
    }
    for (const QStringList& row : table.rows) {
        _add(rowPiece(row, table.rowFont, false), false);
    }
}

void ReportPdfLayout::addBox(const QList<std::pair<QString, QFont>>& lines, double gapAfterFirst,
                             const QColor& border, double radius, double padding) {
    double innerWidth = 0.0;
    double height = 0.0;
    for (int i = 0; i < lines.size(); ++i) {
        innerWidth = std::max(innerWidth, pdfcanvas::widthOf(lines[i].first, lines[i].second));
        height += lineHeightOf(lines[i].second) + (i == 0 && lines.size() > 1 ? gapAfterFirst : 0);
    }
    const double boxWidth = std::min(contentWidth(), innerWidth + 2 * padding + 2);
    const double left = (contentWidth() - boxWidth) / 2;
    _add({height + 2 * padding,
          [=](Canvas& canvas, double top) {
              canvas.box(QRectF(left, top, boxWidth, height + 2 * padding), 1.0, border, radius);
              double y = top + padding;
              for (int i = 0; i < lines.size(); ++i) {
                  const double lineHeight = lineHeightOf(lines[i].second);
                  canvas.text(QRectF(left + padding, y, boxWidth - 2 * padding, lineHeight),
                              lines[i].first, lines[i].second, Qt::black, Qt::AlignRight);
                  y += lineHeight + (i == 0 ? gapAfterFirst : 0);
              }
          },
          false},
         false);
}

void ReportPdfLayout::addDivider() {
    const double width = contentWidth();
    _add({9.0,
          [width](Canvas& canvas, double top) {
              canvas.rule(0, top + 4.5, width, 0.5, QColor(0x9E, 0x9E, 0x9E));
          },
          false},
         false);
}

QList<QList<std::pair<int, double>>> ReportPdfLayout::_placement() const {
    double headerHeight = 0.0;
    for (const Piece& piece : *_header) {
        headerHeight += piece.height;
    }
    const double usable = kPageHeight - 2 * kMargin;
    QList<QList<std::pair<int, double>>> pages(1);
    double y = headerHeight;
    for (int i = 0; i < _body->size(); ++i) {
        const double height = (*_body)[i].height;
        if (y > headerHeight && y + height > usable) {
            pages.emplaceBack();
            y = headerHeight;
        }
        pages.last().append({i, y});
        y += height;
    }
    return pages;
}

int ReportPdfLayout::pageCount() const {
    return int(_placement().size());
}

PrintDocument ReportPdfLayout::document() const {
    PrintDocument document;
    document.pageSize = QPageSize(QPageSize::A4);
    document.exactPoints = QSizeF(kPageWidth, kPageHeight);
    const double marginMm = kMargin / kPointsPerMm;
    document.marginsMm = QMarginsF(marginMm, marginMm, marginMm, marginMm);
    const auto placement = _placement();
    document.paint = [header = _header, body = _body, placement](QPagedPaintDevice& device) {
        return pdfcanvas::paintPages(device, int(placement.size()), [&](Canvas& canvas, int page) {
            double y = 0.0;
            for (const Piece& piece : *header) {
                piece.paint(canvas, y);
                y += piece.height;
            }
            for (const auto& [index, top] : placement[page]) {
                (*body)[index].paint(canvas, top);
            }
        });
    };
    return document;
}
