#pragma once

#include <QFont>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <QString>

#include <memory>
#include <utility>

struct PdfFaceData;

// A text shaped as drawText shapes it on one right-to-left line: its measures and its glyphs in
// stretches of one face and direction, left to right, each stretch's glyphs in the order shaping
// gives them (a right-to-left stretch from its right end), as Qt's writer draws them.
// Everything in the units of the surface it was measured on.
struct PdfShapedText {
    struct Stretch {
        std::shared_ptr<const PdfFaceData> face;
        double size = 0.0;
        QList<quint32> glyphs;
        QList<QPointF> positions;
        double left = 0.0;
    };
    double advance = 0.0;
    double natural = 0.0;
    double height = 0.0;
    QList<Stretch> stretches;
    // The faces in the order shaping met them, which numbers them in the file.
    QList<std::shared_ptr<const PdfFaceData>> faces;
};

// Shapes texts through Qt on whichever thread it is used on (one shaper per thread).
class PdfTextShaper {
public:
    PdfShapedText shape(const QString& text, const QFont& font);

private:
    std::shared_ptr<const PdfFaceData> _faceOf(const QRawFont& raw);

    // The faces shaping has given, with their data: finding a face's data by its names is dear
    // next to a text's shaping.
    QList<std::pair<QRawFont, std::shared_ptr<const PdfFaceData>>> _facesMet;
};
