// The store profile's heavy parts: a map repaint when its tiles are already in memory (the
// page's 240-pixel map and a full-window one), and the logo compression of a 12-megapixel photo.
#include "support/bench_main.h"
#include "db/db.h"
#include "components/tile_map_view.h"
#include "constants.h"
#include "screens/profile_screen/store_profile.h"
#include "screens/profile_screen/store_profile_ports.h"
#include "services/http_client.h"
#include "services/logo_compressor.h"
#include "services/map_tile_source.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// A tile with streets drawn on it, so drawing it costs what a real one does.
QImage streetTile(int x, int y) {
    QImage tile(256, 256, QImage::Format_RGB32);
    tile.fill(QColor(0xF2, 0xEF, 0xE9));
    QPainter painter(&tile);
    painter.setPen(QPen(Qt::white, 6));
    for (int i = 0; i <= 256; i += 64) {
        painter.drawLine(i, 0, i, 256);
        painter.drawLine(0, i, 256, i);
    }
    painter.setPen(Qt::darkGray);
    painter.drawText(10, 20, QStringLiteral("%1/%2").arg(x).arg(y));
    return tile;
}

void repaint(benchmark::State& state, QSize size) {
    QTemporaryDir disk;
    // The server is unreachable: every tile must come from the cache.
    MapTileSource source(QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png"), disk.path());
    const GeoPoint centre{35.7, 51.4};
    const QPoint middle = webmercator::tileOf(centre, 17);
    for (int dx = -6; dx <= 6; ++dx) {
        for (int dy = -5; dy <= 5; ++dy) {
            const int x = middle.x() + dx;
            const int y = middle.y() + dy;
            const QString folder = QStringLiteral("%1/17/%2").arg(disk.path()).arg(x);
            QDir().mkpath(folder);
            streetTile(x, y).save(QStringLiteral("%1/%2.tile").arg(folder).arg(y), "PNG");
            source.request({17, x, y});
        }
    }
    TileMapView map(nullptr, &source);
    map.resize(size);
    map.moveCamera(centre, 17);
    map.setPins({MapPin{centre, 40}});
    QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
    map.render(&canvas);  // the pin picture is made once, on the first paint
    for (auto _ : state) {
        map.render(&canvas);
        benchmark::DoNotOptimize(canvas.constBits());
    }
    if (source.networkRequests() != 0) {
        state.SkipWithError("a tile was not in the cache");
    }
}

void BM_MapRepaintCachedTiles_Page(benchmark::State& state) {
    repaint(state, QSize(1100, 240));
}
BENCHMARK(BM_MapRepaintCachedTiles_Page)->Unit(benchmark::kMillisecond);

void BM_MapRepaintCachedTiles_FullWindow(benchmark::State& state) {
    repaint(state, QSize(1440, 900));
}
BENCHMARK(BM_MapRepaintCachedTiles_FullWindow)->Unit(benchmark::kMillisecond);

// A 4000 x 3000 photo-like picture (soft light and fine grain) as a camera would save it.
QByteArray twelveMegapixelPhoto() {
    QImage photo(4000, 3000, QImage::Format_RGB32);
    QPainter painter(&photo);
    QLinearGradient light(0, 0, 4000, 3000);
    light.setColorAt(0, QColor(70, 110, 150));
    light.setColorAt(0.5, QColor(200, 170, 120));
    light.setColorAt(1, QColor(40, 60, 50));
    painter.fillRect(photo.rect(), light);
    QRandomGenerator random(12);
    for (int i = 0; i < 3000; ++i) {
        painter.setBrush(QColor::fromRgb(random.generate() | 0xFF000000u));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(random.bounded(4000), random.bounded(3000)),
                            random.bounded(5, 80), random.bounded(5, 80));
    }
    painter.end();
    for (int y = 0; y < photo.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x) {
            const int grain = int(random.bounded(17)) - 8;
            const QRgb p = line[x];
            line[x] =
                qRgb(std::clamp(qRed(p) + grain, 0, 255), std::clamp(qGreen(p) + grain, 0, 255),
                     std::clamp(qBlue(p) + grain, 0, 255));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    photo.save(&buffer, "jpeg", 92);
    return bytes;
}

void BM_CompressTwelveMegapixelPhoto(benchmark::State& state) {
    static const QByteArray photo = twelveMegapixelPhoto();
    CompressedLogo logo;
    for (auto _ : state) {
        logo = logo_compressor::compress(photo);
        benchmark::DoNotOptimize(logo.jpeg.data());
    }
    state.counters["photo_kb"] = double(photo.size()) / 1024;
    state.counters["logo_kb"] = double(logo.jpeg.size()) / 1024;
    state.counters["quality"] = logo.quality;
}
BENCHMARK(BM_CompressTwelveMegapixelPhoto)->Unit(benchmark::kMillisecond)->Iterations(5);

// Building the page, as the shell does when it is first shown (the lists' request goes out but
// its answer is not waited for).
void BM_StoreProfileBuild(benchmark::State& state) {
    userModel user;
    user.id = 7;
    user.userName = QStringLiteral("09120000001");
    user.userCode = QStringLiteral("bench");
    user.name = QStringLiteral("کافه نمونه");
    user.latitude = QStringLiteral("35.7");
    user.longitude = QStringLiteral("51.4");
    constants::setUser(user);
    QTemporaryDir disk;
    MapTileSource source(QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png"), disk.path());
    HttpClient http;
    http.setBaseAddress([] { return QStringLiteral("http://127.0.0.1:9/"); });
    storeProfilePorts().tiles = [&source] { return &source; };
    storeProfilePorts().http = [&http]() -> HttpClient& { return http; };
    for (auto _ : state) {
        constants::allProvince().clear();
        auto* page = new StoreProfile(DB::instance());
        benchmark::DoNotOptimize(page);
        state.PauseTiming();
        delete page;
        state.ResumeTiming();
    }
    storeProfilePorts() = defaultStoreProfilePorts();
}
BENCHMARK(BM_StoreProfileBuild)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, BenchApp::Widgets);
}
