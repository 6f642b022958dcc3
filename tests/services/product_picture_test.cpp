#include "services/product_picture.h"
#include "support/test_pictures.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

// The picture a product message carries: upright, 100 pixels wide, JPEG from quality 90 down by
// 5 while over 20 KB (never below 10), as Base64 beside the file's base name.
namespace {

using testpictures::encoded;
using testpictures::noise;

// A phone photo lying on its side: stored 400 x 200, left half red, right half blue, with the
// EXIF orientation 6 ("turn 90 degrees clockwise to view").
QByteArray sidewaysPhoto() {
    QImage stored(400, 200, QImage::Format_RGB32);
    QPainter painter(&stored);
    painter.fillRect(QRect(0, 0, 200, 200), Qt::red);
    painter.fillRect(QRect(200, 0, 200, 200), Qt::blue);
    painter.end();
    QByteArray jpeg = encoded(stored, "jpeg", 95);
    // APP1 "Exif" with one big-endian IFD entry: Orientation (0x0112), SHORT, 1, value 6.
    const QByteArray exif = QByteArray::fromHex(
        "FFE10022"
        "457869660000"
        "4D4D002A00000008"
        "0001"
        "011200030000000100060000"
        "00000000");
    jpeg.insert(2, exif);
    return jpeg;
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        return QString();
    }
    return path;
}

}  // namespace

class ProductPictureTest : public QObject {
    Q_OBJECT

private slots:
    void shrinks_data();
    void shrinks();
    void sidewaysPhotoComesOutUpright();
    void baseNameTakesEitherSeparator_data();
    void baseNameTakesEitherSeparator();
};

void ProductPictureTest::shrinks_data() {
    QTest::addColumn<QByteArray>("picture");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("quality");      // -1: stepped down, between 90 and 10
    QTest::addColumn<bool>("underLimit");  // at most 20 KB
    QTest::addColumn<bool>("sent");        // picture data goes with the message

    QTest::newRow("small drawing enlarged to 100 wide at 90")
        << encoded(testpictures::smooth(50, 30), "png") << QSize(100, 60) << 90 << true << true;
    QTest::newRow("large photo, odd height rounds")
        << encoded(testpictures::smooth(4000, 2999), "jpeg", 92) << QSize(100, 75) << 90 << true
        << true;
    QTest::newRow("noisy picture steps down")
        << encoded(noise(100, 300, 11), "png") << QSize(100, 300) << -1 << true << true;
    QTest::newRow("too noisy: kept at quality 10")
        << encoded(noise(100, 6000, 11), "png") << QSize(100, 6000) << 10 << false << true;
    QTest::newRow("text file: sent without a picture")
        << QByteArray("name,price\nچای,45000\n") << QSize() << 0 << false << false;
    QTest::newRow("empty file: sent without a picture")
        << QByteArray() << QSize() << 0 << false << false;
}

void ProductPictureTest::shrinks() {
    QFETCH(QByteArray, picture);
    QFETCH(QSize, size);
    QFETCH(int, quality);
    QFETCH(bool, underLimit);
    QFETCH(bool, sent);
    QTemporaryDir dir;
    const QString path = writeFile(dir, QStringLiteral("p.jpg"), picture);
    QVERIFY(!path.isEmpty());

    const ProductPicture result = productpicture::prepare(path);
    QVERIFY2(!result.failed, qPrintable(result.error));
    if (!sent) {
        QVERIFY(result.base64.isEmpty());
        QVERIFY(result.fileName.isEmpty());
        return;
    }
    QCOMPARE(result.fileName, QStringLiteral("p.jpg"));
    // The Base64 text decodes to the JPEG that was measured.
    const QByteArray jpeg =
        QByteArray::fromBase64(result.base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    QCOMPARE(jpeg, result.shrunk.jpeg);
    const QImage back = QImage::fromData(jpeg, "jpeg");
    QCOMPARE(back.size(), size);
    if (quality < 0) {
        QVERIFY2(result.shrunk.quality < 90 && result.shrunk.quality > 10,
                 qPrintable(
                     QStringLiteral("%1 bytes at %2").arg(jpeg.size()).arg(result.shrunk.quality)));
    } else {
        QCOMPARE(result.shrunk.quality, quality);
    }
    QCOMPARE(result.shrunk.encodings, (90 - result.shrunk.quality) / 5 + 1);
    QVERIFY2(
        (jpeg.size() <= 20 * 1024) == underLimit,
        qPrintable(QStringLiteral("%1 bytes at %2").arg(jpeg.size()).arg(result.shrunk.quality)));
}

void ProductPictureTest::sidewaysPhotoComesOutUpright() {
    QTemporaryDir dir;
    const ProductPicture result =
        productpicture::prepare(writeFile(dir, QStringLiteral("side.jpg"), sidewaysPhoto()));
    QVERIFY2(!result.failed, qPrintable(result.error));
    const QImage back = QImage::fromData(QByteArray::fromBase64(result.base64.toLatin1()), "jpeg");
    // Stored 400 x 200 lying down; upright it is 200 x 400, so 100 x 200 at the sent width,
    // the stored left (red) on top and the right (blue) below.
    QCOMPARE(back.size(), QSize(100, 200));
    const QColor top = back.pixelColor(50, 20);
    const QColor bottom = back.pixelColor(50, 180);
    QVERIFY2(top.red() > 200 && top.blue() < 60, qPrintable(top.name()));
    QVERIFY2(bottom.blue() > 200 && bottom.red() < 60, qPrintable(bottom.name()));
}

void ProductPictureTest::baseNameTakesEitherSeparator_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::newRow("windows path") << QStringLiteral("C:\\Users\\u\\p.jpg")
                                  << QStringLiteral("p.jpg");
    QTest::newRow("unix path") << QStringLiteral("/home/u/Pictures/چای.png")
                               << QStringLiteral("چای.png");
    QTest::newRow("mixed") << QStringLiteral("C:/shop\\photos/tea 1.webp")
                           << QStringLiteral("tea 1.webp");
    QTest::newRow("bare name") << QStringLiteral("p.jpg") << QStringLiteral("p.jpg");
}

void ProductPictureTest::baseNameTakesEitherSeparator() {
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(productpicture::baseName(path), name);
}

QTEST_GUILESS_MAIN(ProductPictureTest)
#include "product_picture_test.moc"
