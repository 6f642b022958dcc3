/*
 * Checks the conversion between latitude and longitude, world pixels and tile numbers. Known
 * places are projected at zoom 17 and compared with fixed pixels and tiles, then other points go
 * through project and unproject and must return to where they began. The last slot covers the
 * edges, where latitude is clamped but longitude wraps.
 */
#include "util/web_mercator.h"

#include <QtTest>

// Spherical Mercator as the map tiles use it, checked against values worked out by hand from
// the projection's formulas.
class WebMercatorTest : public QObject {
    Q_OBJECT

private slots:
    void projectAtZoom17_data();
    void projectAtZoom17();
    void unprojectReturnsThePoint_data();
    void unprojectReturnsThePoint();
    void edgesClampAndWrap();
};

void WebMercatorTest::projectAtZoom17_data() {
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<QPoint>("tile");
    // At zoom 17 the world is 256 × 2^17 = 33,554,432 pixels wide. Longitude 51.5 gives (51.5 +
    // 180) / 360 of that, about 21,577,363.9, and dividing by 256 and dropping the fraction gives
    // tile column 84286.
    QTest::newRow("default centre")
        << 35.51 << 51.5 << 21577363.911111113 << 13232625.313720305 << QPoint(84286, 51689);
    QTest::newRow("Tehran") << 35.6892 << 51.389 << 21567017.961244445 << 13212083.479668824
                            << QPoint(84246, 51609);
    QTest::newRow("Shiraz") << 29.5918 << 52.5837 << 21678372.072106667 << 13887570.0421475
                            << QPoint(84681, 54248);
    QTest::newRow("origin") << 0.0 << 0.0 << 16777216.0 << 16777216.0 << QPoint(65536, 65536);
    // Pixel y grows southward, so a southern latitude lies below the middle, at more than
    // 16,777,216.
    QTest::newRow("southern hemisphere") << -33.8688 << 151.2093 << 30870944.262826666
                                         << 20135754.645300407 << QPoint(120589, 78655);
}

void WebMercatorTest::projectAtZoom17() {
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(QPoint, tile);
    const QPointF pixel = webmercator::project({latitude, longitude}, 17);
    QVERIFY2(std::abs(pixel.x() - x) < 1e-3, qPrintable(QString::number(pixel.x(), 'f', 6)));
    QVERIFY2(std::abs(pixel.y() - y) < 1e-3, qPrintable(QString::number(pixel.y(), 'f', 6)));
    QCOMPARE(webmercator::tileOf({latitude, longitude}, 17), tile);
}

void WebMercatorTest::unprojectReturnsThePoint_data() {
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<double>("zoom");
    QTest::newRow("zoom 17") << 35.51 << 51.5 << 17.0;
    QTest::newRow("zoom 20") << 35.70001 << 51.40002 << 20.0;
    QTest::newRow("zoom 9") << -12.5 << -77.03 << 9.0;
    QTest::newRow("fractional zoom") << 60.1 << 24.9 << 13.5;
}

void WebMercatorTest::unprojectReturnsThePoint() {
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(double, zoom);
    // Both calls must get the same zoom, since pixel positions scale with it.
    const GeoPoint back =
        webmercator::unproject(webmercator::project({latitude, longitude}, zoom), zoom);
    // 1e-9 degrees of latitude is about a tenth of a millimetre on the ground.
    QVERIFY(std::abs(back.latitude - latitude) < 1e-9);
    QVERIFY(std::abs(back.longitude - longitude) < 1e-9);
}

void WebMercatorTest::edgesClampAndWrap() {
    // Beyond the projection's latitude the pole clamps to the top row.
    QCOMPARE(webmercator::tileOf({89.9, 0}, 17).y(), 0);
    // Rows count from 0, so the last of the 131,072 is 131,071.
    QCOMPARE(webmercator::tileOf({-89.9, 0}, 17).y(), (1 << 17) - 1);
    // A longitude past the date line wraps round the world.
    const GeoPoint wrapped = webmercator::normalized({10, 190});
    QVERIFY(std::abs(wrapped.longitude - (-170)) < 1e-12);
    // Three tiles past the right edge must give the same longitude as three tiles in from the
    // left, about −179.99. Half the world size as y puts both points on the equator.
    const GeoPoint east = webmercator::unproject(
        QPointF(webmercator::worldSize(17) + 256 * 3, webmercator::worldSize(17) / 2), 17);
    const GeoPoint west =
        webmercator::unproject(QPointF(256 * 3, webmercator::worldSize(17) / 2), 17);
    QVERIFY(std::abs(east.longitude - west.longitude) < 1e-9);
}

QTEST_GUILESS_MAIN(WebMercatorTest)
#include "web_mercator_test.moc"
