// The add-product form on the large store (100k products, 1M invoices): how long the form takes
// to open and paint while its category request is under way, the exact serial check before a
// send, and a phone photo of 4000 x 3000 made small for the message, with the longest pause it
// causes on the UI thread.
#include "components/message_recorder.h"
#include "constants.h"
#include "db/db.h"
#include "screens/store_products/add_new_store_product.h"
#include "services/http_client.h"
#include "services/product_picture.h"
#include "support/bench_main.h"
#include "support/store_generator.h"
#include "db/product_store.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

namespace {

DB& largeStore() {
    static bool opened = false;
    if (!opened) {
        DB::instance().open(StoreGenerator::largeStoreFolder());
        opened = true;
    }
    return DB::instance();
}

// A client whose requests go to a closed port: the category request runs and fails on its own
// time, as a slow server's would, without holding up the form.
HttpClient& closedPortClient() {
    static HttpClient* client = [] {
        auto* c = new HttpClient;
        c->setBaseAddress([] { return QStringLiteral("http://127.0.0.1:9/"); });
        return c;
    }();
    return *client;
}

AddStoreProductPorts quietPorts() {
    AddStoreProductPorts ports;
    ports.http = []() -> HttpClient& { return closedPortClient(); };
    // The message cards are not drawn while timing.
    setMessageRecorder([](QWidget*, MessageType, const QString&, int) {});
    ports.isOnline = [](QWidget*) { return true; };
    return ports;
}

// From nothing to the first painted frame of the form, with the category cache empty so the
// request is sent every time.
void BM_FormOpens(benchmark::State& state) {
    largeStore();
    QWidget window;
    window.resize(1280, 900);
    QPixmap frame(1150, int(900 * 0.92));
    for (auto _ : state) {
        constants::allCategories().clear();
        auto* form = new AddStoreProduct(DB::instance(), quietPorts(), &window);
        form->resize(frame.size());
        form->render(&frame);
        benchmark::DoNotOptimize(form->categoriesLoading());
        state.PauseTiming();
        delete form;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FormOpens)->Unit(benchmark::kMillisecond);

// The exact serial check of the submit: a serial that exists and one that does not.
void BM_SerialCheck(benchmark::State& state) {
    DB& db = largeStore();
    QStringList serials;
    if (state.range(0)) {
        for (const QVariantMap& row :
             db.selectRows(QStringLiteral("SELECT kID FROM StoreProducts WHERE kID <> '' "
                                          "ORDER BY id LIMIT 64"))) {
            serials << row.value(QStringLiteral("kID")).toString();
        }
    }
    if (serials.isEmpty()) {
        for (int i = 0; i < 64; ++i) {
            serials << QStringLiteral("99999%1").arg(i, 8, 10, QLatin1Char('0'));
        }
    }
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            ProductStore(db).productExistsByKId(serials.at(i++ % serials.size())));
    }
}
BENCHMARK(BM_SerialCheck)->Arg(1)->Arg(0)->ArgNames({"exists"})->Unit(benchmark::kMicrosecond);

// A 4000 x 3000 photo as a phone takes it (JPEG, quality 92).
QString photoFile(const QTemporaryDir& dir) {
    QImage photo(4000, 3000, QImage::Format_RGB32);
    QPainter painter(&photo);
    QLinearGradient sky(0, 0, 4000, 3000);
    sky.setColorAt(0, QColor(60, 110, 170));
    sky.setColorAt(1, QColor(240, 210, 150));
    painter.fillRect(photo.rect(), sky);
    QRandomGenerator random(3);
    for (int i = 0; i < 400; ++i) {
        painter.setBrush(QColor::fromRgb(random.generate() | 0xFF000000u));
        painter.drawEllipse(QRect(random.bounded(4000), random.bounded(3000), 200, 150));
    }
    painter.end();
    const QString path = dir.filePath(QStringLiteral("photo.jpg"));
    photo.save(path, "jpeg", 92);
    return path;
}

// The picture made small on its worker while the UI thread keeps turning: the time until the
// message can go, and the longest pause of a 1 ms timer on the UI thread meanwhile.
void BM_PhotoShrink(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = photoFile(dir);
    double longestPauseMs = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        QEventLoop loop;
        QFutureWatcher<ProductPicture> watcher;
        QObject::connect(&watcher, &QFutureWatcher<ProductPicture>::finished, &loop,
                         &QEventLoop::quit);
        QElapsedTimer sinceTick;
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longestPauseMs = std::max(longestPauseMs, sinceTick.nsecsElapsed() / 1e6);
            sinceTick.restart();
        });
        sinceTick.start();
        tick.start();
        watcher.setFuture(productpicture::prepareAsync(path));
        loop.exec();
        tick.stop();
        bytes = watcher.result().shrunk.jpeg.size();
    }
    state.counters["ui_pause_ms"] = longestPauseMs;
    state.counters["jpeg_bytes"] = double(bytes);
}
BENCHMARK(BM_PhotoShrink)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same work straight on the calling thread, for comparison.
void BM_PhotoShrinkDirect(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = photoFile(dir);
    for (auto _ : state) {
        benchmark::DoNotOptimize(productpicture::prepare(path).base64.size());
    }
}
BENCHMARK(BM_PhotoShrinkDirect)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, BenchApp::Widgets);
}
