#include "services/logo_compressor.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <QtTest>

namespace {

QByteArray encoded(const QImage& image, const char* format, int quality = -1) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

// A picture with soft shapes, as a logo or a photo of a shop front is.
QImage smoothPicture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor(40, 90, 160));
    gradient.setColorAt(1, QColor(230, 200, 120));
    painter.fillRect(image.rect(), gradient);
    painter.setBrush(QColor(200, 40, 60));
    painter.drawEllipse(QRectF(width * 0.2, height * 0.2, width * 0.4, height * 0.5));
    return image;
}

// Noise: no quality makes it small.
QImage noise(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            line[x] = 0xFF000000u | (random.generate() & 0xFFFFFFu);
        }
    }
    return image;
}

QSize jpegSize(const QByteArray& jpeg) {
    QBuffer buffer;
    buffer.setData(jpeg);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    return reader.size();
}

}  // namespace

// The logo made small for upload: 800 wide, JPEG quality from 90 down in steps of 5 to 10
// until it is at most 100 KB.
class LogoCompressorTest : public QObject {
    Q_OBJECT

private slots:
    void compresses_data();
    void compresses();
    void seeThroughPartsBecomeWhite();
};

void LogoCompressorTest::compresses_data() {
    QTest::addColumn<QByteArray>("picture");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("quality");  // -1: below 90, above 10
    QTest::addColumn<bool>("small");
    QTest::addColumn<int>("outcome");
    const int ok = int(CompressedLogo::Outcome::ok);
    QTest::newRow("400 x 300 enlarged to 800 x 600 at 90")
        << encoded(smoothPicture(400, 300), "png") << QSize(800, 600) << 90 << true << ok;
    QTest::newRow("odd height rounds")
        << encoded(smoothPicture(333, 251), "png") << QSize(800, 603) << 90 << true << ok;
    QTest::newRow("large noisy photo steps down")
        << encoded(noise(1600, 1200), "jpeg", 95) << QSize(800, 600) << -1 << true << ok;
    QTest::newRow("too noisy: sent at 10 anyway")
        << encoded(noise(800, 1600), "png") << QSize(800, 1600) << 10 << false << ok;
    QTest::newRow("not a picture") << QByteArray("this is no picture") << QSize() << 0 << false
                                   << int(CompressedLogo::Outcome::undecodable);
    QTest::newRow("empty file") << QByteArray() << QSize() << 0 << false
                                << int(CompressedLogo::Outcome::undecodable);
}

void LogoCompressorTest::compresses() {
    QFETCH(QByteArray, picture);
    QFETCH(QSize, size);
    QFETCH(int, quality);
    QFETCH(bool, small);
    QFETCH(int, outcome);
    const CompressedLogo logo = logo_compressor::compress(picture);
    QCOMPARE(int(logo.outcome), outcome);
    if (logo.outcome != CompressedLogo::Outcome::ok) {
        QVERIFY(logo.jpeg.isEmpty());
        return;
    }
    QCOMPARE(logo.size, size);
    QCOMPARE(jpegSize(logo.jpeg), size);
    if (quality < 0) {
        QVERIFY2(logo.quality < 90 && logo.quality > 10, qPrintable(QString::number(logo.quality)));
    } else {
        QCOMPARE(logo.quality, quality);
    }
    QCOMPARE(logo.quality % 5, 0);
    QCOMPARE(logo.jpeg.size() <= 100 * 1024, small);
}

void LogoCompressorTest::seeThroughPartsBecomeWhite() {
    QImage clear(100, 50, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    const CompressedLogo logo = logo_compressor::compress(encoded(clear, "png"));
    QCOMPARE(int(logo.outcome), int(CompressedLogo::Outcome::ok));
    const QImage back = QImage::fromData(logo.jpeg, "jpeg");
    QVERIFY(qGray(back.pixel(400, 200)) > 245);
}

QTEST_GUILESS_MAIN(LogoCompressorTest)
#include "logo_compressor_test.moc"
