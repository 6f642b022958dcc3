// The first download of a large store (20k products, 50k invoices of the last 90 days) from the
// server double into a fresh database: requests, conversion and the batched page writes.
#include "db/db.h"
#include "platform/clock.h"
#include "services/http_client.h"
#include "services/init_download.h"

#include "server/http_routes.h"
#include "server/store_fixtures.h"
#include "server/test_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

void BM_InitDownloadLargeStore(benchmark::State& state) {
    int argc = 0;
    static QCoreApplication* app = QCoreApplication::instance()
                                       ? QCoreApplication::instance()
                                       : new QCoreApplication(argc, nullptr);
    (void)app;
    const QDate today(2025, 3, 7);
    FakeClock clock(QDateTime(today, QTime(12, 0)));
    TestServer server;
    server.start(0);
    const StoreFixture store = StoreFixture::large(today, static_cast<int>(state.range(0)),
                                                   static_cast<int>(state.range(1)));
    testserver::HttpState::of(server).addStore(store);
    HttpClient http;
    http.setBaseAddress([&] { return server.baseAddress(); });
    QJsonObject answer = store.account;
    answer.insert(QStringLiteral("userCode"), store.userCode);
    answer.insert(QStringLiteral("userId"), store.userId);
    const auto values = InitAccountValues::fromCheckAnswer(store.phone, answer);

    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        DB::instance().open(folder.path());
        DB::instance().setClock(&clock);
        InitDownload download(http, DB::instance());
        download.setFinishDelayMs(0);
        download.setDeviceId(QStringLiteral("WIN_BENCH_user"));
        QEventLoop loop;
        bool ok = false;
        QObject::connect(&download, &InitDownload::finished, &loop, [&](bool done, const QString&) {
            ok = done;
            loop.quit();
        });
        state.ResumeTiming();
        download.start(*values);
        loop.exec();
        state.PauseTiming();
        if (!ok) {
            state.SkipWithError("the download failed");
        }
        DB::instance().setClock(nullptr);
        DB::instance().close();
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(BM_InitDownloadLargeStore)
    ->Args({20000, 50000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

BENCHMARK_MAIN();
