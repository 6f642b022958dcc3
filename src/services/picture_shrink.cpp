#include "services/picture_shrink.h"

#include <QBuffer>
#include <QImage>
#include <QImageIOHandler>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pictureshrink {

namespace {

QByteArray encode(const QImage& image, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(image)) {
        return {};
    }
    return bytes;
}

int heightFor(const QSize& upright, int width) {
    return std::max(1, int(std::lround(double(upright.height()) * width / upright.width())));
}

// Reads the picture upright. When the stored picture is much wider than needed, the decoder is
// asked for about twice the final size (JPEG decodes that directly), and the final smooth scale
// works from there.
QImage readUpright(const QByteArray& picture, int width, QString* error) {
    QBuffer source;
    source.setData(picture);
    source.open(QIODevice::ReadOnly);
    QImageReader reader(&source);
    reader.setAutoTransform(true);  // a phone photo stands as it was taken
    const QSize stored = reader.size();
    if (stored.isValid() && !stored.isEmpty()) {
        const bool turned =
            reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
        const QSize upright = turned ? stored.transposed() : stored;
        const int decodeWidth = 2 * width;
        if (upright.width() > decodeWidth) {
            const QSize reduced(decodeWidth, heightFor(upright, decodeWidth));
            reader.setScaledSize(turned ? reduced.transposed() : reduced);
        }
    }
    QImage image = reader.read();
    if (image.isNull() && error) {
        *error = reader.errorString();
    }
    return image;
}

}  // namespace

ShrunkPicture shrink(const QByteArray& picture, const ShrinkRules& rules) {
    ShrunkPicture result;
    QImage image = readUpright(picture, rules.width, &result.error);
    if (image.isNull() || image.width() <= 0) {
        result.outcome = ShrunkPicture::Outcome::undecodable;
        return result;
    }
    QImage scaled = image.scaled(rules.width, heightFor(image.size(), rules.width),
                                 Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    image = QImage();
    if (scaled.hasAlphaChannel()) {
        // JPEG has no transparency: see-through parts become white, not black.
        QImage flat(scaled.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, scaled);
        painter.end();
        scaled = flat;
    }
    int quality = rules.firstQuality;
    QByteArray jpeg = encode(scaled, quality);
    result.encodings = 1;
    // The smaller picture is encoded again each time, never the original.
    while (!jpeg.isEmpty() && jpeg.size() > rules.maxBytes && quality > rules.lastQuality) {
        quality = std::max(rules.lastQuality, quality - rules.qualityStep);
        jpeg = encode(scaled, quality);
        ++result.encodings;
    }
    if (jpeg.isEmpty()) {
        result.error = QStringLiteral("the picture could not be encoded as JPEG");
        return result;
    }
    result.outcome = ShrunkPicture::Outcome::ok;
    result.jpeg = jpeg;
    result.size = scaled.size();
    result.quality = quality;
    return result;
}

}  // namespace pictureshrink
