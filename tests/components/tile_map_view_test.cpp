/*
 * Drives the street map with synthetic mouse and wheel events and compares the ground points it
 * reports with values worked out beforehand, then checks where its tiles come from. The gesture
 * tests give the source a local address that is not expected to answer, as positions do not depend
 * on a tile being drawn. The disk test fetches from a server that init() sets up afresh over a
 * folder of sample tiles. The tileReady signal announces a loaded tile as well as a failed one, so
 * the tests ask cached() or failed() which it was.
 */
#include "components/tile_map_view.h"
#include "server/http_routes.h"
#include "server/test_server.h"
#include "services/map_tile_source.h"
#include "support/sample_tiles.h"
#include "support/test_env.h"
#include "theme/app_theme.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

// The street map: where a tap lands, dragging and zooming, and its tiles from the server, the
// disk and nowhere at all.
class TileMapViewTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void tapGivesThePointAtZoom17_data();
    void tapGivesThePointAtZoom17();
    void dragMovesAndIsNoTap();
    void wheelZoomsAroundThePointerUpTo20();
    void tilesComeOnceThenFromDisk();
    void unreachableTilesArePlainSquares();
    void addressTemplate_data();
    void addressTemplate();

private:
    std::unique_ptr<TestServer> _server;
    QString _tiles;
};

void TileMapViewTest::init() {
    _server = std::make_unique<TestServer>();
    QVERIFY(_server->start(0));
    _tiles = testenv::freshDir(QStringLiteral("map-tiles"));
    // The sample tiles lie around 35.51, 51.5 at zoom 13, the place and zoom that
    // tilesComeOnceThenFromDisk() asks for. Changing one without the other leaves that test
    // waiting for a tile the folder does not hold.
    QVERIFY(sampletiles::write(_tiles, {35.51, 51.5}, 13, 13, 2) > 0);
    testserver::HttpState::of(*_server).setTilesFolder(_tiles);
}

void TileMapViewTest::cleanup() {
    _server.reset();
}

void TileMapViewTest::tapGivesThePointAtZoom17_data() {
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    // The map is 400 x 300, centred on 35.51, 51.5 at zoom 17 (centre pixel 200, 150).
    QTest::newRow("centre") << QPoint(200, 150) << 35.51 << 51.5;
    // At zoom 17 the world is 256 x 2^17 = 33,554,432 pixels wide, so one pixel is 360 /
    // 33,554,432, about 0.0000107288 degrees of longitude, and 100 pixels are about 0.00107288.
    QTest::newRow("100 px east") << QPoint(300, 150) << 35.51 << 51.501072883605985;
    // A pixel northwards covers fewer degrees than one eastwards, by the cosine of the latitude:
    // here 100 pixels make about 0.00087334 degrees.
    QTest::newRow("100 px north") << QPoint(200, 50) << 35.51087333769154 << 51.5;
    QTest::newRow("south-west") << QPoint(50, 270) << 35.508951982231565 << 51.49839067459109;
    QTest::newRow("corner") << QPoint(400, 300) << 35.50868997565222 << 51.50214576721194;
}

void TileMapViewTest::tapGivesThePointAtZoom17() {
    QFETCH(QPoint, at);
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    MapTileSource source(QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png"),
                         testenv::freshDir(QStringLiteral("map-cache-tap")));
    TileMapView map(nullptr, &source);
    map.resize(400, 300);
    map.moveCamera({35.51, 51.5}, 17);
    QSignalSpy tapped(&map, &TileMapView::tapped);
    QTest::mouseClick(&map, Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(tapped.count(), 1);
    const GeoPoint point = tapped.first().first().value<GeoPoint>();
    QVERIFY2(std::abs(point.latitude - latitude) < 1e-9,
             qPrintable(QString::number(point.latitude, 'f', 12)));
    QVERIFY2(std::abs(point.longitude - longitude) < 1e-9,
             qPrintable(QString::number(point.longitude, 'f', 12)));
    // And back: the point shows where it was tapped.
    const QPointF back = map.positionOf(point);
    QVERIFY(std::abs(back.x() - at.x()) < 1e-6 && std::abs(back.y() - at.y()) < 1e-6);
}

void TileMapViewTest::dragMovesAndIsNoTap() {
    MapTileSource source(QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png"),
                         testenv::freshDir(QStringLiteral("map-cache-drag")));
    TileMapView map(nullptr, &source);
    map.resize(400, 300);
    map.moveCamera({35.51, 51.5}, 17);
    QSignalSpy tapped(&map, &TileMapView::tapped);
    const GeoPoint under = map.pointAt(QPointF(150, 100));
    QTest::mousePress(&map, Qt::LeftButton, Qt::NoModifier, QPoint(150, 100));
    // A move event has no button of its own; the one held down is in the buttons argument, which
    // tells a drag from mere hovering.
    QMouseEvent move(QEvent::MouseMove, QPointF(190, 160), map.mapToGlobal(QPointF(190, 160)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&map, &move);
    QTest::mouseRelease(&map, Qt::LeftButton, Qt::NoModifier, QPoint(190, 160));
    QCOMPARE(tapped.count(), 0);
    // The ground moved with the pointer: what was under it is under it still.
    const QPointF now = map.positionOf(under);
    // The pointer went 40 right and 60 down, so the ground that was at 150, 100 must now be at
    // 190, 160.
    QVERIFY2(std::abs(now.x() - 190) < 1e-6 && std::abs(now.y() - 160) < 1e-6,
             qPrintable(QStringLiteral("%1,%2").arg(now.x()).arg(now.y())));
    // A small wobble is still a tap.
    QTest::mousePress(&map, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    // Two pixels right and one down, about 2.2 in a straight line, stays below the distance at
    // which a press becomes a drag. The release then counts as the first tap the spy sees.
    QMouseEvent wobble(QEvent::MouseMove, QPointF(102, 101), map.mapToGlobal(QPointF(102, 101)),
                       Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&map, &wobble);
    QTest::mouseRelease(&map, Qt::LeftButton, Qt::NoModifier, QPoint(102, 101));
    QCOMPARE(tapped.count(), 1);
}

void TileMapViewTest::wheelZoomsAroundThePointerUpTo20() {
    MapTileSource source(QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png"),
                         testenv::freshDir(QStringLiteral("map-cache-wheel")));
    TileMapView map(nullptr, &source);
    map.resize(400, 300);
    map.moveCamera({35.51, 51.5}, 18);
    // Well off the centre at 200, 150: zooming around the centre instead would carry the ground
    // away from this spot.
    const QPointF pointer(300, 80);
    const GeoPoint under = map.pointAt(pointer);
    // A notch is 120 and stands for one level, as the -240 below shows by going from 20 to 18.
    // Four notches from 18 would reach 22, but the zoom stops at 20, and the surplus ones must not
    // shift the ground either.
    for (int i = 0; i < 4; ++i) {
        QWheelEvent wheel(pointer, map.mapToGlobal(pointer), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&map, &wheel);
    }
    QCOMPARE(map.zoom(), 20.0);
    const QPointF still = map.positionOf(under);
    QVERIFY(std::abs(still.x() - pointer.x()) < 1e-6 && std::abs(still.y() - pointer.y()) < 1e-6);
    QWheelEvent out(pointer, map.mapToGlobal(pointer), QPoint(), QPoint(0, -240), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&map, &out);
    QCOMPARE(map.zoom(), 18.0);
}

void TileMapViewTest::tilesComeOnceThenFromDisk() {
    const QString disk = testenv::freshDir(QStringLiteral("map-cache-disk"));
    const QString address = _server->baseAddress() + QStringLiteral("tiles/{z}/{x}/{y}.png");
    const TileKey key{13, webmercator::tileOf({35.51, 51.5}, 13).x(),
                      webmercator::tileOf({35.51, 51.5}, 13).y()};
    {
        // The source lives in a block of its own, so its memory is gone before the second one
        // opens the same folder.
        MapTileSource source(address, disk);
        QSignalSpy ready(&source, &MapTileSource::tileReady);
        source.request(key);
        source.request(key);  // already on its way: not asked twice
        QTRY_COMPARE(ready.count(), 1);
        QVERIFY(source.cached(key));
        QCOMPARE(source.networkRequests(), 1);
        QCOMPARE(source.cached(key)->pixel(0, 0), sampletiles::draw(13, key.x, key.y).pixel(0, 0));
    }
    // A new source (the next start of the program), with the server gone: drawn from disk.
    _server.reset();
    MapTileSource later(address, disk);
    // No wait follows: with the tile on disk, request() has it in memory by the time it returns.
    // The address was built while the server was still there to give its base.
    later.request(key);
    QVERIFY(later.cached(key));
    QCOMPARE(later.networkRequests(), 0);
}

void TileMapViewTest::unreachableTilesArePlainSquares() {
    AppTheme::apply(AppTheme::lightTheme());
    MapTileSource source(QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png"),
                         testenv::freshDir(QStringLiteral("map-cache-dead")));
    TileMapView map(nullptr, &source);
    map.resize(300, 200);
    map.moveCamera({35.51, 51.5}, 13);
    // Grabbing paints the map without showing it. The test makes no request of its own before the
    // wait below, so the failure it waits for comes from the map asking for its tiles.
    const QImage first = map.grab().toImage();
    QSignalSpy ready(&source, &MapTileSource::tileReady);
    QTRY_VERIFY(ready.count() >= 1);
    const TileKey key = ready.first().first().value<TileKey>();
    QVERIFY(source.failed(key));
    QVERIFY(!source.cached(key));
    // Asked again at once, a failed tile is not fetched again.
    const int asked = source.networkRequests();
    source.request(key);
    QCOMPARE(source.networkRequests(), asked);
    // The map still draws: plain squares, the same before and after the failure.
    const QImage after = map.grab().toImage();
    QCOMPARE(after.pixel(150, 100), first.pixel(150, 100));
}

void TileMapViewTest::addressTemplate_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("address");
    QTest::newRow("plain") << "https://tiles.example/{z}/{x}/{y}.png"
                           << "https://tiles.example/17/84286/51689.png";
    QTest::newRow("sub-domain") << "https://{s}.tiles.example/{z}/{x}/{y}.png"
                                << "https://d.tiles.example/17/84286/51689.png";
    // The places are filled by name and not by position, so x and y may stand before z.
    QTest::newRow("other order") << "http://h/t?x={x}&y={y}&z={z}"
                                 << "http://h/t?x=84286&y=51689&z=17";
}

void TileMapViewTest::addressTemplate() {
    QFETCH(QString, pattern);
    QFETCH(QString, address);
    MapTileSource source(pattern, testenv::freshDir(QStringLiteral("map-cache-template")));
    QCOMPARE(source.urlFor({17, 84286, 51689}), address);
}

QTEST_MAIN(TileMapViewTest)
#include "tile_map_view_test.moc"
