#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QPainter>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <span>
#include <utility>

#include "components/pdf_canvas.h"
#include "platform/print_service.h"

class PdfPageWriter;
class QPagedPaintDevice;

// A report streamed onto A4 pages with 20 mm margins: each piece (text, table row, box, space,
// divider) is placed and drawn as it is added, so nothing of the document is kept but the current
// page. The header pieces, added first, are drawn at the top of every page. Everything runs right
// to left. Without a device the pieces are only placed, which counts the pages.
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
        QFont rowFont;
        double padding = 4.0;
        double border = 1.0;
    };

    // Draws on `device` (already set to the A4 page of `pageSetup`); nullptr places only.
    explicit ReportPdfLayout(QPagedPaintDevice* device = nullptr);
    // Writes the pages through `writer` (its pages already sized as a4Document's).
    explicit ReportPdfLayout(PdfPageWriter& writer);
    ~ReportPdfLayout();
    ReportPdfLayout(const ReportPdfLayout&) = delete;
    ReportPdfLayout& operator=(const ReportPdfLayout&) = delete;

    double contentWidth() const { return kPageWidth - 2 * kMargin; }

    void addSpace(double points, bool header = false);
    // One text, wrapped to the width, at `alignment` (right, centre or left).
    void addText(const QString& text, const QFont& font, Qt::Alignment alignment,
                 bool header = false);
    // Two texts on one line: `start` at the right end, `end` at the left end.
    void addEnds(const QString& start, const QFont& startFont, const QString& end,
                 const QFont& endFont, bool header = false);
    // Starts a table: its header row (when it has one) is placed now, its rows by addRow.
    void beginTable(const Table& table);
    // One row of the current table, a text per column.
    void addRow(std::span<const QString> cells);
    // A centred framed box holding `lines` one under the other; `gapAfterFirst` points under the
    // first line.
    void addBox(const QList<std::pair<QString, QFont>>& lines, double gapAfterFirst,
                const QColor& border, double radius, double padding);
    void addDivider();

    // Ends the last page; false when the device could not be painted on.
    bool finish();
    int pageCount() const { return _pages; }

    // An A4 document with the report's margins, painted by `paint` on the device it is given.
    static PrintDocument a4Document(std::function<bool(QPagedPaintDevice& device)> paint);
    // The same document whose PDF bytes come from `write`, a writer of the page size and margins
    // above; a printer that cannot take those bytes as they are is painted by `paint`.
    static PrintDocument a4Document(std::function<bool(QPagedPaintDevice& device)> paint,
                                    std::function<bool(PdfPageWriter& writer)> write);

private:
    struct Column {
        double left = 0.0;
        double width = 0.0;
        Qt::Alignment alignment;
    };
    struct HeaderPiece {
        double height = 0.0;
        std::function<void(double top)> paint;
    };

    // The top of a piece `height` points high, starting a new page when it does not fit.
    double _place(double height);
    void _startPage();
    void _addHeader(double height, std::function<void(double top)> paint);
    void _row(std::span<const QString> cells, const QFont& font, bool isHeader);
    // The text's lines at `width` points; a text that fits is itself.
    int _wrap(const QString& text, const QFont& font, double width, QStringList* lines);
    void _text(const QRectF& area, const QString& text, const QFont& font, Qt::Alignment alignment);

    bool _drawing() const { return _canvas != nullptr || _writer != nullptr; }
    double _widthOf(const QString& text, const QFont& font);
    double _lineHeightOf(const QFont& font);

    QPagedPaintDevice* _device = nullptr;
    PdfPageWriter* _writer = nullptr;
    QPainter _painter;
    std::unique_ptr<pdfcanvas::Canvas> _canvas;
    std::unique_ptr<pdfcanvas::TextCache> _texts;
    bool _failed = false;
    int _pages = 0;
    double _y = 0.0;
    QList<HeaderPiece> _header;
    double _headerHeight = 0.0;
    Table _table;
    QList<Column> _columns;
    QStringList _wrapped;  // reused for the cells that need more than one line
    // The lines of the texts that wrap, by text and width: a table's header is placed again on
    // every page and, in the profit report, under every invoice.
    QHash<QString, QStringList> _wraps;
    QList<std::pair<QFont, double>> _lineHeights;
    QFont _wrapFont;  // the face of the last text wrapped, and its key
    QString _wrapFontKey;
};
