#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>

#include "components/pdf_canvas.h"
#include "platform/print_service.h"

// A report laid out once as A4 pages with 20 mm margins: pieces (texts, tables, boxes, spaces,
// dividers) flow down the pages, and the header pieces are drawn at the top of every page.
// Everything runs right to left.
class ReportPdfLayout {
public:
    static constexpr double kPageWidth = 595.28;
    static constexpr double kPageHeight = 841.89;
    static constexpr double kMargin = 56.69;

    struct Table {
        // Column widths from the right: points, or shares of the width when `relative`. Fixed
        // widths wider than the page are scaled down to fit it.
        QList<double> widths;
        bool relative = false;
        QList<Qt::Alignment> alignments;
        QStringList header;
        QFont headerFont;
        QColor headerBackground;
        Qt::Alignment headerAlignment = Qt::AlignCenter;  // 0: the column's own alignment
        QList<QStringList> rows;
        QFont rowFont;
        double padding = 4.0;
        double border = 1.0;
    };

    ReportPdfLayout();

    double contentWidth() const { return kPageWidth - 2 * kMargin; }

    void addSpace(double points, bool header = false);
    // One text, wrapped to the width, at `alignment` (right, centre or left).
    void addText(const QString& text, const QFont& font, Qt::Alignment alignment,
                 bool header = false);
    // Two texts on one line: `start` at the right end, `end` at the left end.
    void addEnds(const QString& start, const QFont& startFont, const QString& end,
                 const QFont& endFont, bool header = false);
    void addTable(const Table& table);
    // A centred framed box holding `lines` one under the other; `gapAfterFirst` points under the
    // first line.
    void addBox(const QList<std::pair<QString, QFont>>& lines, double gapAfterFirst,
                const QColor& border, double radius, double padding);
    void addDivider();

    // The document: as many pages as the pieces need.
    PrintDocument document() const;
    int pageCount() const;

private:
    void _add(pdfcanvas::Piece piece, bool header);
    QList<QList<std::pair<int, double>>> _placement() const;

    std::shared_ptr<QList<pdfcanvas::Piece>> _header;
    std::shared_ptr<QList<pdfcanvas::Piece>> _body;
    QStringList _lastHeaderKey;
    pdfcanvas::Piece _lastHeader;
};
