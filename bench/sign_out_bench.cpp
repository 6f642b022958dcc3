// The sign-out's clearing of a large store (1M sales, 100k products): how long the window waits
// for it, from the clear's start to its end (the file rebuilt and the log emptied).
#include "support/bench_main.h"
#include "db/account_store.h"
#include "db/db.h"
#include "support/five_single_runs.h"
#include "support/store_generator.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <benchmark/benchmark.h>

namespace {

void BM_SignOutClearsALargeStore(benchmark::State& state) {
    const QString folder = QDir::temp().filePath(QStringLiteral("solvanta-sign-out-bench"));
    for (auto _ : state) {
        // A fresh copy each time: the clearing empties it.
        if (!StoreGenerator::openFreshCopy(folder)) {
            state.SkipWithError("cannot copy the large store");
            return;
        }
        QElapsedTimer clock;
        clock.start();
        const bool cleared =
            AccountStore(DB::instance()).clearDatabase(AccountStore::UnsentSales::Keep);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        if (!cleared) {
            state.SkipWithError("the clearing failed");
            return;
        }
        state.counters["fileMB"] =
            double(QFileInfo(DB::instance().filePath()).size()) / (1024.0 * 1024.0);
    }
    DB::instance().close();
    QDir(folder).removeRecursively();
}
BENCHMARK(BM_SignOutClearsALargeStore)->Apply(fiveSingleRuns);

}  // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, BenchApp::Core);
}
