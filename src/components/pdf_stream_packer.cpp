#include "components/pdf_stream_packer.h"

#include <zlib.h>

namespace {

// The fastest level: a page's operators repeat enough to pack well at it.
constexpr int kLevel = 1;

}  // namespace

PdfStreamPacker::PdfStreamPacker() : _stream(std::make_unique<z_stream_s>()) {
    *_stream = z_stream_s{};
    _ready = deflateInit(_stream.get(), kLevel) == Z_OK;
}

PdfStreamPacker::~PdfStreamPacker() {
    if (_ready) {
        deflateEnd(_stream.get());
    }
}

QByteArray PdfStreamPacker::packedByQt(const QByteArray& data) {
    if (data.isEmpty()) {
        // Qt packs nothing into nothing, which no reader takes for a stream: the stream a
        // compressor at this level gives for no data (header, an empty last block, the sum 1).
        return QByteArray::fromRawData("\x78\x01\x03\x00\x00\x00\x00\x01", 8);
    }
    // Without its four bytes of length in front.
    return qCompress(data, kLevel).mid(4);
}

const QByteArray& PdfStreamPacker::packed(const QByteArray& data) {
    // Without a compressor of its own (no memory for it), or when it cannot finish, Qt's packs it.
    if (!_ready || deflateReset(_stream.get()) != Z_OK) {
        _packed = packedByQt(data);
        return _packed;
    }
    const uLong bound = deflateBound(_stream.get(), uLong(data.size()));
    if (_packed.size() < qsizetype(bound)) {
        _packed.resize(qsizetype(bound));
    }
    _stream->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    _stream->avail_in = uInt(data.size());
    _stream->next_out = reinterpret_cast<Bytef*>(_packed.data());
    _stream->avail_out = uInt(_packed.size());
    if (deflate(_stream.get(), Z_FINISH) != Z_STREAM_END) {
        _packed = packedByQt(data);
        return _packed;
    }
    _packed.truncate(qsizetype(_stream->total_out));
    return _packed;
}
