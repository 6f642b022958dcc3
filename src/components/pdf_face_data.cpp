/*
 * Gathers what a PDF needs to embed a font face: a name, metrics, a map from glyphs back to
 * characters, and a compressed font file. PdfFaceData::of() builds this from the font's raw tables
 * once per face and shares it through a map that lives as long as the process. Advances stay in
 * font units, and widthOf() turns them into thousandths of an em when asked.
 */
#include "components/pdf_face_data.h"

#include <QMutex>
#include <QMutexLocker>
#include <QtEndian>

#include <algorithm>
#include <map>

namespace {

// A name or literal in a PDF dictionary: only letters, digits and '-' kept.
QByteArray plainName(const QString& text) {
    QByteArray name;
    for (const QChar c : text) {
        if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
            (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
            (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-')) {
            name.append(char(c.unicode()));
        }
    }
    // "My Font" becomes "MyFont"; a name with no such character at all, such as one in Persian
    // script, becomes "Font", so the result is never empty.
    return name.isEmpty() ? QByteArray("Font") : name;
}

quint16 u16At(const QByteArray& table, qsizetype at) {
    // Past the end it gives 0, so a missing or short table reads as zeros.
    return at + 2 <= table.size() ? qFromBigEndian<quint16>(table.constData() + at) : 0;
}

qint16 s16At(const QByteArray& table, qsizetype at) {
    // The same 16 bits read as signed: 0xFF38 is -200, as a descent may be.
    return qint16(u16At(table, at));
}

// Adds the table up as big-endian 32-bit words, wrapping on overflow, with the last word filled up
// with zeros: the bytes 01 02 03 04 05 give 0x01020304 + 0x05000000 = 0x06020304.
quint32 tableChecksum(const QByteArray& data) {
    quint32 sum = 0;
    for (qsizetype at = 0; at < data.size(); at += 4) {
        quint32 word = 0;
        for (int b = 0; b < 4; ++b) {
            word = (word << 8) | quint8(at + b < data.size() ? data[at + b] : 0);
        }
        sum += word;
    }
    return sum;
}

// The font file the glyphs are drawn with, rebuilt from its tables: outlines, metrics and the
// character map. The shaping tables stay out (the PDF holds shaped glyphs).
QByteArray trueTypeFile(const QRawFont& raw) {
    static const char* const kTags[] = {
        "OS/2", "cmap", "cvt ", "fpgm", "glyf", "head", "hhea",
        "hmtx", "loca", "maxp", "name", "post", "prep"};  // sorted, as the directory must be
    QList<std::pair<QByteArray, QByteArray>> tables;
    for (const char* tag : kTags) {
        const QByteArray data = raw.fontTable(tag);
        if (!data.isEmpty()) {
            tables.append({QByteArray(tag, 4), data});
        }
    }
    const quint16 count = quint16(tables.size());
    quint16 power = 1;
    quint16 selector = 0;
    // Finds the largest power of two not above the count, for the directory's search fields: 13
    // tables give power 8 and selector 3, so 128, 3 and 80 are written.
    while (power * 2 <= count) {
        power *= 2;
        ++selector;
    }
    QByteArray file;
    const auto put16 = [&file](quint16 v) {
        file.append(char(v >> 8));
        file.append(char(v & 0xFF));
    };
    const auto put32 = [&file](quint32 v) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            file.append(char((v >> shift) & 0xFF));
        }
    };
    put32(0x00010000);
    put16(count);
    put16(quint16(power * 16));
    put16(selector);
    put16(quint16(count * 16 - power * 16));
    // The data starts after the 12-byte header and 16 bytes per table, at 220 for 13 tables.
    quint32 offset = 12 + 16 * quint32(count);
    for (const auto& [tag, data] : tables) {
        file.append(tag);
        put32(tableChecksum(data));
        put32(offset);
        put32(quint32(data.size()));
        // The directory holds the true length, but the next table starts on a multiple of 4: 54
        // bytes take up 56. The loop below must write the same order and padding, or the offsets
        // would point elsewhere.
        offset += quint32((data.size() + 3) & ~qsizetype(3));
    }
    for (const auto& [tag, data] : tables) {
        file.append(data);
        file.append(QByteArray((4 - data.size() % 4) % 4, '\0'));
    }
    return file;
}

}  // namespace

std::shared_ptr<const PdfFaceData> PdfFaceData::of(const QRawFont& raw) {
    static QMutex mutex;
    static std::map<QString, std::shared_ptr<const PdfFaceData>> known;
    // The separator keeps neighbouring names from running together. Size is not part of the key,
    // as nothing stored depends on it.
    const QString key = raw.familyName() + QLatin1Char('\x1f') + raw.styleName() +
                        QLatin1Char('\x1f') + QString::number(raw.weight());
    // Held while the face is built too, so threads asking for the same face at once build it only
    // once.
    QMutexLocker locker(&mutex);
    if (const auto found = known.find(key); found != known.end()) {
        return found->second;
    }
    auto data = std::make_shared<PdfFaceData>();
    data->postScriptName = plainName(raw.familyName()) + '-' + plainName(raw.styleName());
    const QByteArray head = raw.fontTable("head");
    const QByteArray hhea = raw.fontTable("hhea");
    const QByteArray hmtx = raw.fontTable("hmtx");
    const QByteArray maxp = raw.fontTable("maxp");
    // The lower bound also keeps the divisions by it valid when the head table is missing and
    // reads as 0.
    data->unitsPerEm = std::max<quint16>(16, u16At(head, 18));
    const double toThousandths = 1000.0 / data->unitsPerEm;
    for (int i = 0; i < 4; ++i) {
        data->box[i] = s16At(head, 36 + 2 * i) * toThousandths;
    }
    data->ascent = s16At(hhea, 4) * toThousandths;
    data->descent = s16At(hhea, 6) * toThousandths;
    const int metrics = u16At(hhea, 34);
    const int glyphs = std::max<int>(metrics, u16At(maxp, 4));
    data->advances.reserve(glyphs);
    for (int g = 0; g < glyphs; ++g) {
        // Glyphs past the last full metric share its advance: with 3 metrics, glyph 5 reads entry
        // 2, at byte 8.
        data->advances.append(u16At(hmtx, 4 * std::min(g, std::max(0, metrics - 1))));
    }
    // The lowest character the font maps to each glyph, as a reader's text for that glyph.
    QString characters;
    QList<char16_t> codes;
    for (char32_t code = 0x20; code < 0xFFFE; ++code) {
        // Surrogates are no characters on their own. Skipping them here keeps both lists in step,
        // one unit per code.
        if (code >= 0xD800 && code <= 0xDFFF) {
            continue;
        }
        characters.append(QChar(char16_t(code)));
        codes.append(char16_t(code));
    }
    QList<quint32> indexes(characters.size());
    int mapped = int(indexes.size());
    if (raw.glyphIndexesForChars(characters.constData(), int(characters.size()), indexes.data(),
                                 &mapped)) {
        for (int i = 0; i < mapped && i < codes.size(); ++i) {
            // Codes ascend and the first one stays, so a glyph shared by the space and the
            // no-break space reads as a space. Index 0 means the font lacks the character.
            if (indexes[i] != 0 && !data->characterOf.contains(indexes[i])) {
                data->characterOf.insert(indexes[i], codes[i]);
            }
        }
    }
    const QByteArray file = trueTypeFile(raw);
    data->fileLength = file.size();
    data->compressedFile = qCompress(file).mid(4);  // without Qt's length prefix
    known.emplace(key, data);
    return data;
}

double PdfFaceData::widthOf(quint32 glyph) const {
    // A glyph past the end gets the last advance, and an empty list gives -1 and so a width of 0.
    // An advance of 1024 in a 2048-unit em is 500.
    const qsizetype at = std::min<qsizetype>(glyph, advances.size() - 1);
    return at < 0 ? 0.0 : advances[at] * 1000.0 / unitsPerEm;
}
