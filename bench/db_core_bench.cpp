/*
 * Times opening and closing-free work on the shared database object, then single reads through the
 * settings and queue number stores. Two benchmarks open a database in every iteration and close it
 * again with the clock stopped, so they leave nothing open for the next one. The others call
 * openLarge before their loop, so opening the file stays out of their figures, and build a new
 * store object for each timed call.
 */
#include "support/bench_main.h"
#include "db/db.h"
#include "support/store_generator.h"
#include "db/queue_number_store.h"
#include "db/settings_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

// The database core on a new file and on a large store (100k products, 1M invoices).

namespace {

void BM_OpenAndCreateNewFile(benchmark::State& state) {
    QTemporaryDir root;
    int n = 0;
    for (auto _ : state) {
        // A fresh folder name per iteration, root/0, then root/1, so each open has to create its
        // file instead of finding the last one.
        const QString folder = root.filePath(QString::number(n++));
        if (!DB::instance().open(folder)) {
            state.SkipWithError("open failed");
        }
        // Only the open is measured. The database is closed before its folder goes, since some
        // platforms refuse to delete a file in use.
        state.PauseTiming();
        DB::instance().close();
        QDir(folder).removeRecursively();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenAndCreateNewFile)->Unit(benchmark::kMillisecond);

void BM_OpenLargeFile(benchmark::State& state) {
    const QString folder = StoreGenerator::largeStoreFolder();
    for (auto _ : state) {
        if (!DB::instance().open(folder)) {
            state.SkipWithError("open failed");
        }
        state.PauseTiming();
        DB::instance().close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenLargeFile)->Unit(benchmark::kMillisecond);

// The calls below run against the large file, opened once.
void openLarge() {
    DB& db = DB::instance();
    const QString path = QDir(StoreGenerator::largeStoreFolder()).filePath(DB::kFileName);
    // Google Benchmark may call a function several times while it settles the iteration count, so
    // a file already open is kept. The path is compared too, because the shared object could be
    // open on another file.
    if (!db.isOpen() || db.filePath() != path) {
        db.open(StoreGenerator::largeStoreFolder());
    }
}

void BM_GetNextTurn(benchmark::State& state) {
    openLarge();
    for (auto _ : state) {
        benchmark::DoNotOptimize(QueueNumberStore(DB::instance()).getNextTurn());
    }
}
BENCHMARK(BM_GetNextTurn)->Unit(benchmark::kMicrosecond);

void BM_SettingsFlagRead(benchmark::State& state) {
    openLarge();
    for (auto _ : state) {
        // DoNotOptimize keeps the compiler from dropping a read whose result is not used.
        benchmark::DoNotOptimize(SettingsStore(DB::instance()).getViewReports());
    }
}
BENCHMARK(BM_SettingsFlagRead)->Unit(benchmark::kMicrosecond);

void BM_SettingsPaperSizeRead(benchmark::State& state) {
    openLarge();
    for (auto _ : state) {
        benchmark::DoNotOptimize(SettingsStore(DB::instance()).getPrinterPaperSize());
    }
}
BENCHMARK(BM_SettingsPaperSizeRead)->Unit(benchmark::kMicrosecond);

void BM_SettingsInvoiceTextRead(benchmark::State& state) {
    openLarge();
    for (auto _ : state) {
        benchmark::DoNotOptimize(SettingsStore(DB::instance()).getDefaultInvoiceText());
    }
}
BENCHMARK(BM_SettingsInvoiceTextRead)->Unit(benchmark::kMicrosecond);

void BM_TurnResetTimeRead(benchmark::State& state) {
    openLarge();
    for (auto _ : state) {
        benchmark::DoNotOptimize(QueueNumberStore(DB::instance()).getTurnResetTime());
    }
}
BENCHMARK(BM_TurnResetTimeRead)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, BenchApp::Core);
}
