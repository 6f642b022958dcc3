#include "components/pdf_page_writer.h"

#include <QGlyphRun>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "components/pdf_canvas.h"
#include "components/pdf_face_data.h"
#include "components/pdf_number_text.h"
#include "components/pdf_stream_packer.h"

namespace {

// A shaped text is measured in the units of the surface it was laid out on.
constexpr double kPointsPerUnit = 72.0 / pdfcanvas::kMeasureDpi;
// Once this many texts are shaped since the last turn, those not used since are let go: a
// report repeats its headers, dates and states on every page, and its amounts often.
constexpr qsizetype kMostShapedTexts = 16384;

// Numbers as PDF writes them: at most `places` decimals, no exponent, no trailing zeros.
void appendNumber(QByteArray& out, double value, int places = 3) {
    qint64 unit = 1;
    for (int i = 0; i < places; ++i) {
        unit *= 10;
    }
    qint64 scaled = qint64(std::llround(value * double(unit)));
    if (scaled < 0) {
        out.append('-');
        scaled = -scaled;
    }
    char whole[24];
    int length = 0;
    qint64 rest = scaled / unit;
    do {
        whole[sizeof(whole) - 1 - length++] = char('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    out.append(whole + sizeof(whole) - length, length);
    qint64 fraction = scaled % unit;
    if (fraction != 0) {
        out.append('.');
        char digits[18];
        for (int i = places - 1; i >= 0; --i) {
            digits[i] = char('0' + fraction % 10);
            fraction /= 10;
        }
        int digitCount = places;
        while (digits[digitCount - 1] == '0') {
            --digitCount;
        }
        out.append(digits, digitCount);
    }
}

// Points in the layout's units, on the grid it places glyphs on (1/64 of a unit), where Qt's
// writer puts a line's corner.
double onGrid(double points) {
    return std::floor(points / kPointsPerUnit * 64.0 + 1e-6) / 64.0;
}

void appendNumbers(QByteArray& out, std::initializer_list<double> values) {
    for (const double value : values) {
        appendNumber(out, value);
        out.append(' ');
    }
}

// The file's buffer starts this large and doubles.
constexpr qsizetype kFirstRoom = qsizetype(2) << 20;

// Asks for `bytes` at `data`, not yet touched, to be given in large pages: on a virtual machine
// each small page's first touch costs tens of microseconds, which for a month's 8 MB file was
// more than packing it. Only advice: where it is not taken the buffer works as any other.
void adviseLargePages(char* data, qsizetype bytes) {
#ifdef Q_OS_LINUX
    static const auto page = quintptr(sysconf(_SC_PAGESIZE));
    const quintptr start = (quintptr(data) + page - 1) & ~(page - 1);
    const quintptr end = (quintptr(data) + quintptr(bytes)) & ~(page - 1);
    if (end > start) {
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
    }
#else
    Q_UNUSED(data);
    Q_UNUSED(bytes);
#endif
}

// A text string in UTF-16BE with its byte order mark, as hex.
QByteArray utf16Hex(const QString& text) {
    QByteArray hex("<FEFF");
    for (const QChar c : text) {
        pdfnumbertext::appendHex4(hex, c.unicode());
    }
    hex.append('>');
    return hex;
}

}  // namespace

// A face used in this file: its objects and the glyphs drawn with it.
struct PdfPageWriter::Face {
    std::shared_ptr<const PdfFaceData> data;
    QByteArray resource;  // "/F0"
    int object = 0;
    QList<bool> drawn;  // by glyph: whether it is drawn in this file
    // The glyphs drawn, in order.
    QList<quint32> used() const {
        QList<quint32> glyphs;
        for (qsizetype glyph = 0; glyph < drawn.size(); ++glyph) {
            if (drawn[glyph]) {
                glyphs.append(quint32(glyph));
            }
        }
        return glyphs;
    }
};

PdfPageWriter::PdfPageWriter(const QSizeF& pagePoints, const QPointF& origin)
    : _page(pagePoints), _origin(origin), _texts(kMostShapedTexts) {
    // The same for every text of the file: written out once rather than number by number.
    appendNumbers(_textStart, {kPointsPerUnit, 0, 0, -kPointsPerUnit, _origin.x(),
                               _page.height() - _origin.y()});
    _textStart.append("cm\nBT ");
    _makeRoom(kFirstRoom);
    _out.append("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    _newObject();  // 1: the catalog
    _newObject();  // 2: the page tree
    _resources = _newObject();
}

PdfPageWriter::~PdfPageWriter() {
    qDeleteAll(_faces);
}

int PdfPageWriter::_newObject() {
    _offsets.append(-1);
    return int(_offsets.size());
}

void PdfPageWriter::_makeRoom(qsizetype bytes) {
    if (_out.capacity() - _out.size() >= bytes) {
        return;
    }
    // A new buffer advised before anything is written in it, the file so far copied over.
    const qsizetype room = std::max({kFirstRoom, _out.capacity() * 2, _out.size() + bytes});
    QByteArray larger(room, Qt::Uninitialized);
    adviseLargePages(larger.data(), room);
    if (!_out.isEmpty()) {
        std::memcpy(larger.data(), _out.constData(), size_t(_out.size()));
    }
    larger.truncate(_out.size());
    _out.swap(larger);
}

void PdfPageWriter::_beginObject(int number) {
    _makeRoom(4096);  // an object's dictionary; a stream asks for its own room
    _offsets[number - 1] = _out.size();
    _out.append(QByteArray::number(number));
    _out.append(" 0 obj\n");
}

void PdfPageWriter::_appendStream(const QByteArray& data) {
    _appendPacked(_packer.packed(data));
}

void PdfPageWriter::_appendPacked(const QByteArray& stream) {
    _makeRoom(stream.size() + 128);
    _out.append("<< /Length ");
    _out.append(QByteArray::number(stream.size()));
    _out.append(" /Filter /FlateDecode >>\nstream\n");
    _out.append(stream);
    _out.append("\nendstream\nendobj\n");
}

void PdfPageWriter::newPage() {
    _endPage();
    _pageOpen = true;
    // A buffer back from the packer, emptied with its room kept, or one as large as the last
    // page's: a page is much like the one before.
    if (!_spareContents.isEmpty()) {
        _content = _spareContents.takeLast();
    } else {
        _content.truncate(0);
        _content.reserve(_lastPageBytes);
    }
    _fill = QColor();
    _stroke = QColor();
    _lineWidth = -1.0;
    _pages.append(_newObject());
}

void PdfPageWriter::_endPage() {
    if (!_pageOpen) {
        return;
    }
    _pageOpen = false;
    _pagesPacking.append({_newObject(), _pages.last()});
    _lastPageBytes = _content.size();
    _pagePacker.give(std::move(_content));
    _content = QByteArray();
    _writePackedPages(false);
}

void PdfPageWriter::_writePackedPages(bool all) {
    QByteArray packed;
    QByteArray spent;
    while (!_pagesPacking.isEmpty() && _pagePacker.take(packed, spent, all)) {
        const auto [contents, page] = _pagesPacking.takeFirst();
        if (_spareContents.size() < 2) {
            _spareContents.append(std::move(spent));
        }
        _beginObject(contents);
        _appendPacked(packed);
        _beginObject(page);
        _out.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ");
        appendNumbers(_out, {_page.width(), _page.height()});
        _out.append("] /Resources ");
        _out.append(QByteArray::number(_resources));
        _out.append(" 0 R /Contents ");
        _out.append(QByteArray::number(contents));
        _out.append(" 0 R >>\nendobj\n");
    }
}

void PdfPageWriter::_setFill(const QColor& color) {
    if (color == _fill) {
        return;
    }
    _fill = color;
    appendNumbers(_content, {color.redF(), color.greenF(), color.blueF()});
    _content.append("rg\n");
}

void PdfPageWriter::_setStroke(const QColor& color) {
    if (color == _stroke) {
        return;
    }
    _stroke = color;
    appendNumbers(_content, {color.redF(), color.greenF(), color.blueF()});
    _content.append("RG\n");
}

void PdfPageWriter::fillRects(std::span<const QRectF> rects, const QColor& color) {
    if (rects.empty()) {
        return;
    }
    _setFill(color);
    for (const QRectF& rect : rects) {
        appendNumbers(_content,
                      {_origin.x() + rect.x(), _page.height() - _origin.y() - rect.bottom(),
                       rect.width(), rect.height()});
        _content.append("re\n");
    }
    _content.append("f\n");
}

void PdfPageWriter::strokeRects(std::span<const QRectF> rects, double width, const QColor& color) {
    if (rects.empty()) {
        return;
    }
    _setStroke(color);
    if (width != _lineWidth) {
        _lineWidth = width;
        appendNumber(_content, width);
        _content.append(" w\n");
    }
    for (const QRectF& rect : rects) {
        appendNumbers(_content,
                      {_origin.x() + rect.x(), _page.height() - _origin.y() - rect.bottom(),
                       rect.width(), rect.height()});
        _content.append("re\n");
    }
    _content.append("S\n");
}

void PdfPageWriter::strokeRoundedRect(const QRectF& rect, double width, const QColor& color,
                                      double radius) {
    _setStroke(color);
    if (width != _lineWidth) {
        _lineWidth = width;
        appendNumber(_content, width);
        _content.append(" w\n");
    }
    const double r = std::min({radius, rect.width() / 2, rect.height() / 2});
    const double left = _origin.x() + rect.left();
    const double right = _origin.x() + rect.right();
    const double top = _page.height() - _origin.y() - rect.top();
    const double bottom = _page.height() - _origin.y() - rect.bottom();
    const double k = r * 0.5523;  // a quarter circle's control points
    const auto move = [this](double x, double y, const char* op) {
        appendNumbers(_content, {x, y});
        _content.append(op);
    };
    const auto curve = [this](double x1, double y1, double x2, double y2, double x3, double y3) {
        appendNumbers(_content, {x1, y1, x2, y2, x3, y3});
        _content.append("c\n");
    };
    move(left + r, bottom, "m\n");
    move(right - r, bottom, "l\n");
    curve(right - r + k, bottom, right, bottom + r - k, right, bottom + r);
    move(right, top - r, "l\n");
    curve(right, top - r + k, right - r + k, top, right - r, top);
    move(left + r, top, "l\n");
    curve(left + r - k, top, left, top - r + k, left, top - r);
    move(left, bottom + r, "l\n");
    curve(left, bottom + r - k, left + r - k, bottom, left + r, bottom);
    _content.append("h S\n");
}

int PdfPageWriter::_faceOf(const QRawFont& raw) {
    std::shared_ptr<const PdfFaceData> data;
    for (const auto& [known, met] : std::as_const(_facesMet)) {
        if (known == raw) {
            data = met;
            break;
        }
    }
    if (!data) {
        data = PdfFaceData::of(raw);
        _facesMet.append({raw, data});
    }
    // The same face at another size is the same font in the file.
    for (int i = 0; i < _faces.size(); ++i) {
        if (_faces[i]->data == data) {
            return i;
        }
    }
    auto* face = new Face;
    face->data = std::move(data);
    face->resource = "/F" + QByteArray::number(_faces.size());
    face->object = _newObject();
    _faces.append(face);
    return int(_faces.size() - 1);
}

const PdfShapedText& PdfPageWriter::_shaped(const QString& text, const QFont& font) {
    if (const PdfShapedText* found = _texts.find(text, font)) {
        return *found;
    }
    PdfShapedText shaped;
    const auto shapeByQt = [this, &font](const QString& probe) {
        return _shapedByQt(probe, font, false);
    };
    const auto draws = [this](int face, quint32 glyph) { _markDrawn(face, glyph); };
    if (!_digitTemplates.shape(text, font, shapeByQt, draws, shaped)) {
        shaped = _shapedByQt(text, font, true);
    }
    return _texts.keep(text, std::move(shaped));
}

void PdfPageWriter::_markDrawn(int face, quint32 glyph) {
    QList<bool>& drawn = _faces[face]->drawn;
    if (glyph >= quint32(drawn.size())) {
        drawn.resize(qsizetype(glyph) + 1, false);
    }
    drawn[glyph] = true;
}

PdfShapedText PdfPageWriter::_shapedByQt(const QString& text, const QFont& font, bool marks) {
    PdfShapedText shaped;
    // As drawText lays a text out: one line, right to left.
    QTextLayout layout(text, font, const_cast<QImage*>(&pdfcanvas::measureSurface()));
    const pdfcanvas::LineMeasures measures = pdfcanvas::layOutOneLine(layout);
    shaped.advance = measures.advance * kPointsPerUnit;
    shaped.natural = measures.natural * kPointsPerUnit;
    shaped.height = measures.height * kPointsPerUnit;

    // The stretches of one face and direction left to right, each one's glyphs in the order
    // shaping gives them (a right-to-left stretch from its right end), as Qt's writer draws
    // them: a PDF reader gathers words and lines from that order.
    struct Segment {
        int face = 0;
        double size = 0.0;
        QList<quint32> glyphs;
        QList<QPointF> positions;  // layout units
        double left = 0.0;
    };
    QList<Segment> segments;
    // Spaces at the end take their room but draw nothing, as in drawText.
    qsizetype drawn = text.size();
    while (drawn > 0 && text[drawn - 1].isSpace()) {
        --drawn;
    }
    qsizetype glyphCount = 0;
    for (const QGlyphRun& run : layout.glyphRuns(0, int(drawn))) {
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        const double size = run.rawFont().pixelSize();  // units, as every place below
        if (glyphs.isEmpty() || glyphs.size() != positions.size() || size <= 0) {
            continue;
        }
        const int faceIndex = _faceOf(run.rawFont());
        const PdfFaceData& data = *_faces[faceIndex]->data;
        glyphCount += glyphs.size();
        // One run holds every stretch of its face and direction on the line; a stretch ends
        // where the next glyph is not beside the last.
        const bool rightToLeft = run.isRightToLeft();
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            const QPointF at = positions[i];
            bool beside = false;
            if (!segments.isEmpty() && i > 0) {
                const QPointF last = segments.last().positions.last();
                const double lastWidth = data.widthOf(glyphs[i - 1]) * size / 1000.0;
                const double width = data.widthOf(glyphs[i]) * size / 1000.0;
                const double expected = rightToLeft ? last.x() - width : last.x() + lastWidth;
                beside = std::abs(at.x() - expected) < 0.25 * size;
            }
            if (!beside) {
                segments.append({faceIndex, size, {}, {}, at.x()});
            }
            Segment& segment = segments.last();
            segment.glyphs.append(glyphs[i]);
            segment.positions.append(at);
            segment.left = std::min(segment.left, at.x());
        }
    }
    std::stable_sort(segments.begin(), segments.end(),
                     [](const Segment& a, const Segment& b) { return a.left < b.left; });

    // Moved from the line's top-left corner, each glyph shown on its own from a Td, as Qt's
    // writer does: a reader then breaks and joins words where it does for Qt's files.
    QByteArray& ops = shaped.operators;
    ops.reserve(glyphCount * 40);  // a glyph's move and show
    QPointF lineStart(0, 0);       // where the last Td put the line start, in units from the corner
    int lastFace = -1;
    double lastSize = 0.0;
    bool placedFirst = false;
    for (const Segment& segment : std::as_const(segments)) {
        Face& face = *_faces[segment.face];
        const double size = segment.size;
        if (segment.face != lastFace || size != lastSize) {
            // The first face is set by text(), inside its BT.
            QByteArray& to = lastFace < 0 ? shaped.font : ops;
            to.append(face.resource);
            to.append(' ');
            appendNumber(to, size);
            to.append(" Tf\n");
            lastFace = segment.face;
            lastSize = size;
        }
        for (qsizetype i = 0; i < segment.glyphs.size(); ++i) {
            const quint32 glyph = segment.glyphs[i];
            const QPointF at = segment.positions[i];
            if (!placedFirst) {
                // The first glyph's Td is written by text(), from the page's corner.
                shaped.first = at;
                placedFirst = true;
            } else {
                // Td moves from the previous glyph's start; y grows upwards in text space.
                pdfnumbertext::appendAsQt(ops, at.x() - lineStart.x());
                pdfnumbertext::appendAsQt(ops, -(at.y() - lineStart.y()));
                ops.append("Td");
            }
            ops.append('<');
            pdfnumbertext::appendHex4(ops, glyph);
            ops.append(">Tj\n");
            lineStart = at;
            if (marks) {
                _markDrawn(segment.face, glyph);
            }
        }
    }
    return shaped;
}

double PdfPageWriter::widthOf(const QString& text, const QFont& font) {
    return text.isEmpty() ? 0.0 : _shaped(text, font).natural;
}

void PdfPageWriter::text(const QRectF& area, const QString& text, const QFont& font,
                         const QColor& color, Qt::Alignment alignment) {
    if (text.isEmpty() || !_pageOpen) {
        return;
    }
    const PdfShapedText& shaped = _shaped(text, font);
    if (shaped.operators.isEmpty()) {
        return;
    }
    double dx = 0.0;
    if (alignment & Qt::AlignRight) {
        dx = area.width() - shaped.advance;
    } else if (alignment & Qt::AlignHCenter) {
        dx = (area.width() - shaped.advance) / 2;
    }
    _setFill(color);
    // One that overflows its area, by however little, is clipped to it as drawText does.
    const bool overflows = shaped.natural > area.width() || shaped.height > area.height();
    if (overflows) {
        _content.append("q ");
        appendNumbers(_content,
                      {_origin.x() + area.x(), _page.height() - _origin.y() - area.bottom(),
                       area.width(), area.height()});
        _content.append("re W n\n");
    }
    // In the layout's units from the printable area's corner, y downwards, as Qt's writer
    // draws: a reader then works out every glyph's place to the same bit as in Qt's files, and
    // groups lines that touch or part by a hair as it does there. The face is set each time,
    // since the Q after the text gives the page its state before it.
    if (!overflows) {
        _content.append("q ");
    }
    _content.append(_textStart);
    _content.append(shaped.font);
    _content.append("1 0 0 -1 0 0 Tm ");
    pdfnumbertext::appendAsQt(_content, onGrid(area.x() + dx) + shaped.first.x());
    pdfnumbertext::appendAsQt(_content, -(onGrid(area.y()) + shaped.first.y()));
    _content.append("Td");
    _content.append(shaped.operators);
    _content.append("ET Q\n");
}

QByteArray PdfPageWriter::finish(const QString& title) {
    if (_pages.isEmpty()) {
        newPage();
    }
    _endPage();
    _writePackedPages(true);
    // The faces: a Type0 font over a CID font over the embedded file, with the texts of the
    // plain glyphs and the widths of every glyph drawn.
    QByteArray fonts;
    for (Face* face : std::as_const(_faces)) {
        const PdfFaceData& data = *face->data;
        const QList<quint32> used = face->used();
        const int descendant = _newObject();
        const int descriptor = _newObject();
        const int file = _newObject();
        const int toUnicode = _newObject();
        fonts.append(face->resource + ' ' + QByteArray::number(face->object) + " 0 R ");

        _beginObject(face->object);
        _out.append("<< /Type /Font /Subtype /Type0 /BaseFont /" + data.postScriptName +
                    " /Encoding /Identity-H /DescendantFonts [" + QByteArray::number(descendant) +
                    " 0 R] /ToUnicode " + QByteArray::number(toUnicode) + " 0 R >>\nendobj\n");

        _beginObject(descendant);
        _out.append("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + data.postScriptName +
                    " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
                    " /FontDescriptor " +
                    QByteArray::number(descriptor) + " 0 R /CIDToGIDMap /Identity /W [");
        for (const quint32 glyph : used) {
            _out.append(QByteArray::number(glyph) + " [");
            appendNumber(_out, std::round(data.widthOf(glyph)));
            _out.append("] ");
        }
        _out.append("] >>\nendobj\n");

        _beginObject(descriptor);
        _out.append("<< /Type /FontDescriptor /FontName /" + data.postScriptName +
                    " /Flags 4 /FontBBox [");
        for (const double edge : data.box) {
            pdfnumbertext::appendAsQt(_out, edge);
        }
        _out.append("] /ItalicAngle 0 /Ascent ");
        pdfnumbertext::appendAsQt(_out, data.ascent);
        _out.append("/Descent ");
        pdfnumbertext::appendAsQt(_out, data.descent);
        _out.append("/CapHeight ");
        pdfnumbertext::appendAsQt(_out, data.ascent);
        _out.append("/StemV 80 /FontFile2 " + QByteArray::number(file) + " 0 R >>\nendobj\n");

        _beginObject(file);
        _makeRoom(data.compressedFile.size() + 256);
        _out.append("<< /Length " + QByteArray::number(data.compressedFile.size()) + " /Length1 " +
                    QByteArray::number(data.fileLength) + " /Filter /FlateDecode >>\nstream\n");
        _out.append(data.compressedFile);
        _out.append("\nendstream\nendobj\n");

        QByteArray cmap(
            "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
            "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
            "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
            "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n");
        QList<std::pair<quint32, quint16>> mapped;
        for (const quint32 glyph : used) {
            if (const auto found = data.characterOf.constFind(glyph);
                found != data.characterOf.cend()) {
                mapped.append({glyph, *found});
            }
        }
        for (qsizetype first = 0; first < mapped.size(); first += 100) {
            const qsizetype count = std::min<qsizetype>(100, mapped.size() - first);
            cmap.append(QByteArray::number(count) + " beginbfchar\n");
            for (qsizetype i = first; i < first + count; ++i) {
                cmap.append('<');
                pdfnumbertext::appendHex4(cmap, mapped[i].first);
                cmap.append("> <");
                pdfnumbertext::appendHex4(cmap, mapped[i].second);
                cmap.append(">\n");
            }
            cmap.append("endbfchar\n");
        }
        cmap.append("endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n");
        _beginObject(toUnicode);
        _appendStream(cmap);
    }

    _beginObject(_resources);
    _out.append("<< /Font << " + fonts + ">> >>\nendobj\n");
    _beginObject(2);
    _out.append("<< /Type /Pages /Count " + QByteArray::number(_pages.size()) + " /Kids [");
    for (const int page : std::as_const(_pages)) {
        _out.append(QByteArray::number(page) + " 0 R ");
    }
    _out.append("] >>\nendobj\n");
    _beginObject(1);
    _out.append("<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
    const int info = _newObject();
    _beginObject(info);
    _out.append("<< /Producer (Solvanta) /Title " + utf16Hex(title) + " >>\nendobj\n");

    _makeRoom(_offsets.size() * 20 + 4096);
    const qint64 table = _out.size();
    _out.append("xref\n0 " + QByteArray::number(_offsets.size() + 1) + "\n0000000000 65535 f \n");
    for (const qint64 offset : std::as_const(_offsets)) {
        _out.append(QByteArray::number(std::max<qint64>(0, offset)).rightJustified(10, '0') +
                    " 00000 n \n");
    }
    _out.append("trailer\n<< /Size " + QByteArray::number(_offsets.size() + 1) +
                " /Root 1 0 R /Info " + QByteArray::number(info) + " 0 R >>\nstartxref\n" +
                QByteArray::number(table) + "\n%%EOF\n");
    return std::move(_out);
}
