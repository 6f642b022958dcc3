/*
 * Feeds generated pictures to logo_compressor::compress and checks the outcome, pixel size,
 * quality and byte count it reports. One data-driven test runs over rows of pictures with their
 * expected results, and a separate test covers transparency. The JPEG bytes are read back as well,
 * so the reported size is compared with what was really encoded.
 */
#include "services/logo_compressor.h"
#include "support/test_pictures.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <QtTest>

namespace {

using testpictures::encoded;
using testpictures::noise;

// Asks the reader for the size without decoding the whole picture; unreadable data gives an
// invalid QSize, which fails the caller's comparison.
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
        << encoded(testpictures::smooth(400, 300), "png") << QSize(800, 600) << 90 << true << ok;
    // The height follows the width's scale: 251 * 800 / 333 is about 603.003, so 603.
    QTest::newRow("odd height rounds")
        << encoded(testpictures::smooth(333, 251), "png") << QSize(800, 603) << 90 << true << ok;
    QTest::newRow("large noisy photo steps down")
        << encoded(noise(1600, 1200), "jpeg", 95) << QSize(800, 600) << -1 << true << ok;
    QTest::newRow("too noisy: sent at 10 anyway")
        << encoded(noise(800, 1600), "png") << QSize(800, 1600) << 10 << false << ok;
    // For rows that fail to decode, compresses() returns before it looks at size, quality and
    // small, so those values are only fillers.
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
    // With the range check above, a row of -1 accepts only 15, 20 and so on up to 85.
    QCOMPARE(logo.quality % 5, 0);
    // Compared for equality, so a row with small false requires more than 102400 bytes.
    QCOMPARE(logo.jpeg.size() <= 100 * 1024, small);
}

void LogoCompressorTest::seeThroughPartsBecomeWhite() {
    // Qt::transparent is black with zero alpha, so dropping the alpha without a white background
    // would give black.
    QImage clear(100, 50, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    const CompressedLogo logo = logo_compressor::compress(encoded(clear, "png"));
    QCOMPARE(int(logo.outcome), int(CompressedLogo::Outcome::ok));
    const QImage back = QImage::fromData(logo.jpeg, "jpeg");
    // 100 x 50 becomes 800 x 400, so this is the centre pixel; the margin below 255 leaves room
    // for JPEG loss.
    QVERIFY(qGray(back.pixel(400, 200)) > 245);
}

QTEST_GUILESS_MAIN(LogoCompressorTest)
#include "logo_compressor_test.moc"
