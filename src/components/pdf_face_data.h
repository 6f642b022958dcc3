#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QRawFont>

#include <memory>

// What a face's file gives every PDF that uses it: its embedded file, metrics and the character
// of each glyph. Worked out once per process and shared, read only, by every thread.
struct PdfFaceData {
    QByteArray postScriptName;
    QByteArray compressedFile;  // a zlib stream
    qsizetype fileLength = 0;
    double unitsPerEm = 1000.0;
    QList<quint16> advances;              // font units, by glyph
    QHash<quint32, quint16> characterOf;  // a glyph's character, where the font maps one to it
    double ascent = 0.0;                  // thousandths of the em
    double descent = 0.0;
    double box[4] = {0, 0, 0, 0};

    // The glyph's advance in thousandths of the em.
    double widthOf(quint32 glyph) const;

    // The data of `raw`'s face, whatever its size; callable from any thread.
    static std::shared_ptr<const PdfFaceData> of(const QRawFont& raw);
};
