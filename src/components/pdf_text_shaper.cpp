/*
 * Turns a text into the glyphs, places and measures of one laid-out line, using Qt's own text
 * layout. Each glyph run is cut into stretches of adjoining glyphs, which are then sorted by their
 * left edge. The face data found on the way is kept in the shaper, so later texts in the same face
 * skip the lookup.
 */
#include "components/pdf_text_shaper.h"

#include <QGlyphRun>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

#include "components/pdf_canvas.h"
#include "components/pdf_face_data.h"

std::shared_ptr<const PdfFaceData> PdfTextShaper::_faceOf(const QRawFont& raw) {
    for (const auto& [known, met] : std::as_const(_facesMet)) {
        if (known == raw) {
            return met;
        }
    }
    std::shared_ptr<const PdfFaceData> data = PdfFaceData::of(raw);
    _facesMet.append({raw, data});
    return data;
}

PdfShapedText PdfTextShaper::shape(const QString& text, const QFont& font) {
    PdfShapedText shaped;
    // As drawText lays a text out: one line, right to left.
    QTextLayout layout(text, font, const_cast<QImage*>(&pdfcanvas::measureSurface()));
    const pdfcanvas::LineMeasures measures = pdfcanvas::layOutOneLine(layout);
    shaped.advance = measures.advance;
    shaped.natural = measures.natural;
    shaped.height = measures.height;

    QList<PdfShapedText::Stretch>& stretches = shaped.stretches;
    // Spaces at the end take their room but draw nothing, as in drawText.
    qsizetype drawn = text.size();
    // Only the glyphs asked for below are cut short; the measures above were taken from the whole
    // text.
    while (drawn > 0 && text[drawn - 1].isSpace()) {
        --drawn;
    }
    for (const QGlyphRun& run : layout.glyphRuns(0, int(drawn))) {
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        const double size = run.rawFont().pixelSize();  // units, as every place below
        if (glyphs.isEmpty() || glyphs.size() != positions.size() || size <= 0) {
            continue;
        }
        const std::shared_ptr<const PdfFaceData> face = _faceOf(run.rawFont());
        // Added for each run, so a face that comes back later on the line is listed again.
        shaped.faces.append(face);
        const PdfFaceData& data = *face;
        // One run holds every stretch of its face and direction on the line; a stretch ends
        // where the next glyph is not beside the last.
        const bool rightToLeft = run.isRightToLeft();
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            const QPointF at = positions[i];
            bool beside = false;
            if (!stretches.isEmpty() && i > 0) {
                const QPointF last = stretches.last().positions.last();
                const double lastWidth = data.widthOf(glyphs[i - 1]) * size / 1000.0;
                const double width = data.widthOf(glyphs[i]) * size / 1000.0;
                // Places are glyph origins, so leftwards the step is the new glyph's width and
                // rightwards the last one's. At size 200, a glyph of width 500 takes 100 units:
                // after a last glyph at 1000, a right-to-left one is expected at 900 and counts as
                // beside it when less than 50 away, which leaves room for kerning.
                const double expected = rightToLeft ? last.x() - width : last.x() + lastWidth;
                beside = std::abs(at.x() - expected) < 0.25 * size;
            }
            if (!beside) {
                stretches.append({face, size, {}, {}, at.x()});
            }
            PdfShapedText::Stretch& stretch = stretches.last();
            stretch.glyphs.append(glyphs[i]);
            stretch.positions.append(at);
            stretch.left = std::min(stretch.left, at.x());
        }
    }
    // Stable, so stretches with the same left edge keep the order shaping gave them.
    std::stable_sort(stretches.begin(), stretches.end(),
                     [](const PdfShapedText::Stretch& a, const PdfShapedText::Stretch& b) {
                         return a.left < b.left;
                     });
    return shaped;
}
