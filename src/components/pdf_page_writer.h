#pragma once

#include "components/pdf_background_packer.h"
#include "components/pdf_digit_templates.h"
#include "components/pdf_shaped_text.h"
#include "components/pdf_stream_packer.h"
#include "components/recent_text_cache.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>
#include <span>

struct PdfFaceData;

// Writes PDF pages itself, for the long reports: Qt's writer places every glyph with a move of
// its own and rebuilds its page buffers on every page, which made a month's report take seconds.
// Here a text is shaped once by Qt (right to left, as drawText shapes it) and each time it is
// drawn becomes one text object: its glyphs in the order and at the places Qt's writer gives
// them, so a reader groups the lines and words as it does in Qt's files. The glyphs carry the
// characters the font maps them to, as Qt's writer gives them, so a copy or a search finds the
// letters. Lines, frames and fills are path operators. Coordinates are points from the top-left
// corner of the printable area; each face is embedded once per file.
class PdfPageWriter {
public:
    // A page `pagePoints` large whose printable area starts `origin` points from its top-left.
    PdfPageWriter(const QSizeF& pagePoints, const QPointF& origin);
    ~PdfPageWriter();
    PdfPageWriter(const PdfPageWriter&) = delete;
    PdfPageWriter& operator=(const PdfPageWriter&) = delete;

    // Ends the current page (if any) and starts the next.
    void newPage();
    int pageCount() const { return int(_pages.size()); }

    void fillRects(std::span<const QRectF> rects, const QColor& color);
    void strokeRects(std::span<const QRectF> rects, double width, const QColor& color);
    void strokeRoundedRect(const QRectF& rect, double width, const QColor& color, double radius);

    // Width in points of the text on one right-to-left line.
    double widthOf(const QString& text, const QFont& font);
    // The text on one right-to-left line at `alignment` inside `area`, clipped to the area when
    // it overflows it, as QPainter::drawText places it.
    void text(const QRectF& area, const QString& text, const QFont& font, const QColor& color,
              Qt::Alignment alignment);

    // The whole file; no more pages may be added after.
    QByteArray finish(const QString& title = QString());

private:
    struct Face;
    const PdfShapedText& _shaped(const QString& text, const QFont& font);
    // Qt's shaping of `text`; with `marks` its glyphs are marked as drawn in the file.
    PdfShapedText _shapedByQt(const QString& text, const QFont& font, bool marks);
    int _faceOf(const QRawFont& raw);
    // The face numbered `face` draws `glyph` in this file: its width and character go in.
    void _markDrawn(int face, quint32 glyph);
    void _endPage();
    void _setFill(const QColor& color);
    void _setStroke(const QColor& color);
    int _newObject();
    // At least `bytes` free at the end of the file's buffer.
    void _makeRoom(qsizetype bytes);
    void _beginObject(int number);
    // `data` packed as the stream of the object begun last.
    void _appendStream(const QByteArray& data);
    // `packed` as the stream of the object begun last.
    void _appendPacked(const QByteArray& packed);
    // The pages whose streams are packed, or all of them with `all`, put in the file in order.
    void _writePackedPages(bool all);

    QSizeF _page;
    QPointF _origin;
    QByteArray _out;
    QList<qint64> _offsets;  // by object number - 1
    QList<int> _pages;       // page object numbers
    QByteArray _content;     // the current page's operators
    QByteArray _textStart;   // a text's matrix from the layout's units and its BT
    PdfStreamPacker _packer;
    PdfBackgroundPacker _pagePacker;
    // The pages handed to the packer and not yet in the file: their contents and page objects.
    QList<std::pair<int, int>> _pagesPacking;
    QList<QByteArray> _spareContents;  // page buffers back from the packer, for the next pages
    qsizetype _lastPageBytes = 0;
    bool _pageOpen = false;
    QColor _fill;
    QColor _stroke;
    double _lineWidth = -1.0;
    int _resources = 0;
    QList<Face*> _faces;
    RecentTextCache<PdfShapedText> _texts;
    PdfDigitTemplates _digitTemplates;
    // The faces shaping has given, with their data: finding a face's data by its names is dear
    // next to a text's shaping.
    QList<std::pair<QRawFont, std::shared_ptr<const PdfFaceData>>> _facesMet;
};
