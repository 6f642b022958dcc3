/*
 * Draws test images in memory and encodes them to file bytes, with repeatable input at both ends
 * of how well a picture compresses.
 */
#include "support/test_pictures.h"

#include <QBuffer>
#include <QPainter>
#include <QRandomGenerator>

namespace testpictures {

QByteArray encoded(const QImage& image, const char* format, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

QImage smooth(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor(40, 90, 160));
    gradient.setColorAt(1, QColor(230, 200, 120));
    painter.fillRect(image.rect(), gradient);
    painter.setBrush(QColor(200, 40, 60));
    // The ellipse scales with the image: at 100 x 100 it starts at (20, 20) and is 40 wide and 50
    // high.
    painter.drawEllipse(QRectF(width * 0.2, height * 0.2, width * 0.4, height * 0.5));
    return image;
}

QImage noise(int width, int height, quint32 seed) {
    QImage image(width, height, QImage::Format_RGB32);
    // A fixed seed gives the same pixels on each run.
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // RGB32 expects the top byte to be 0xFF, so just the low 24 random bits are kept as
            // colour.
            line[x] = 0xFF000000u | (random.generate() & 0xFFFFFFu);
        }
    }
    return image;
}

}  // namespace testpictures
