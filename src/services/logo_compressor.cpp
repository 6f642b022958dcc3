#include "services/logo_compressor.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace logo_compressor {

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

}  // namespace

CompressedLogo compress(const QByteArray& picture) {
    CompressedLogo result;
    QBuffer source;
    source.setData(picture);
    source.open(QIODevice::ReadOnly);
    QImageReader reader(&source);
    reader.setAutoTransform(true);  // a phone photo stands as it was taken
    QImage image = reader.read();
    if (image.isNull() || image.width() <= 0) {
        result.outcome = CompressedLogo::Outcome::undecodable;
        result.error = reader.errorString();
        return result;
    }
    const int height =
        std::max(1, int(std::lround(double(image.height()) * kWidth / double(image.width()))));
    QImage scaled = image.scaled(kWidth, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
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
    int quality = kFirstQuality;
    QByteArray jpeg = encode(scaled, quality);
    while (!jpeg.isEmpty() && jpeg.size() / 1024.0 > kTargetBytes / 1024 &&
           quality > kLastQuality) {
        quality -= kQualityStep;
        jpeg = encode(scaled, quality);
    }
    if (jpeg.isEmpty()) {
        result.error = QStringLiteral("the picture could not be encoded as JPEG");
        return result;
    }
    result.outcome = CompressedLogo::Outcome::ok;
    result.jpeg = jpeg;
    result.size = scaled.size();
    result.quality = quality;
    return result;
}

QString uploadFilePath() {
    return QDir::temp().filePath(QStringLiteral("upload_image.jpg"));
}

QFuture<CompressedLogo> compressFileAsync(const QString& path) {
    return QtConcurrent::run([path] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            CompressedLogo failed;
            failed.error =
                QStringLiteral("the picked file could not be read: ") + file.errorString();
            return failed;
        }
        CompressedLogo result = compress(file.readAll());
        if (result.outcome != CompressedLogo::Outcome::ok) {
            return result;
        }
        QSaveFile out(uploadFilePath());
        if (!out.open(QIODevice::WriteOnly) || out.write(result.jpeg) != result.jpeg.size() ||
            !out.commit()) {
            result.outcome = CompressedLogo::Outcome::failed;
            result.error =
                QStringLiteral("the upload file could not be written: ") + out.errorString();
        }
        return result;
    });
}

}  // namespace logo_compressor
