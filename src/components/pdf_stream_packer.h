#pragma once

#include <QByteArray>

#include <memory>

struct z_stream_s;

// Packs a PDF's streams as FlateDecode holds them (a zlib stream), one after another with one
// compressor: setting a compressor up takes some 268 KB of tables and windows, and a month's
// report has thousands of pages. The bytes are those of a fresh compressor at the same level.
class PdfStreamPacker {
public:
    PdfStreamPacker();
    ~PdfStreamPacker();
    PdfStreamPacker(const PdfStreamPacker&) = delete;
    PdfStreamPacker& operator=(const PdfStreamPacker&) = delete;

    // `data` packed; valid until the next call, whose room it reuses.
    const QByteArray& packed(const QByteArray& data);
    // The same bytes through Qt's compressor, for when this one cannot start or finish: a whole
    // zlib stream even for no data.
    static QByteArray packedByQt(const QByteArray& data);

private:
    std::unique_ptr<z_stream_s> _stream;
    bool _ready = false;
    QByteArray _packed;
};
