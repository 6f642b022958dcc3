// The sign-out's clearing of a large store (1M sales, 100k products): how long the window waits
// for it, from the clear's start to its end (the file rebuilt and the log emptied), alone and with
// a page's whole-store read under way on a worker (which the clearing stops rather than waits
// for).
#include "support/bench_main.h"
#include "db/account_store.h"
#include "db/db.h"
#include "support/five_single_runs.h"
#include "support/store_generator.h"

#include <QDir>
#include <QSqlQuery>
#include <QElapsedTimer>
#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

namespace {

// A page's whole-period read as the dashboards make it: every invoice's lines read on a worker
// connection of its own, row by row.
void readEveryInvoice(const QString& filePath, std::atomic<bool>& reading,
                      std::atomic<qint64>& rows) {
    DB::withWorkerConnection(filePath, [&](QSqlDatabase& connection) {
        QSqlQuery query(connection);
        query.setForwardOnly(true);
        if (!query.exec(QStringLiteral("SELECT id, date, allOrders FROM StoreMainInvoices"))) {
            return;
        }
        while (query.next()) {
            rows += query.value(2).toString().size() > 0 ? 1 : 0;
            reading = true;
        }
    });
    reading = true;
}

void clearALargeStore(benchmark::State& state, bool readUnderWay) {
    const QString folder = QDir::temp().filePath(QStringLiteral("solvanta-sign-out-bench"));
    for (auto _ : state) {
        // A fresh copy each time: the clearing empties it.
        if (!StoreGenerator::openFreshCopy(folder)) {
            state.SkipWithError("cannot copy the large store");
            return;
        }
        std::atomic<bool> reading{false};
        std::atomic<qint64> rowsRead{0};
        std::thread reader;
        if (readUnderWay) {
            reader = std::thread(readEveryInvoice, DB::instance().filePath(), std::ref(reading),
                                 std::ref(rowsRead));
            while (!reading.load()) {
                std::this_thread::yield();
            }
        }
        QElapsedTimer clock;
        clock.start();
        const bool cleared =
            AccountStore(DB::instance()).clearDatabase(AccountStore::UnsentSales::Keep);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        if (reader.joinable()) {
            reader.join();
            state.counters["rowsReadOfTheRead"] = double(rowsRead.load());
        }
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
void BM_SignOutClearsALargeStore(benchmark::State& state) {
    clearALargeStore(state, false);
}
BENCHMARK(BM_SignOutClearsALargeStore)->Apply(fiveSingleRuns);

void BM_SignOutClearsALargeStoreUnderAPageRead(benchmark::State& state) {
    clearALargeStore(state, true);
}
BENCHMARK(BM_SignOutClearsALargeStoreUnderAPageRead)->Apply(fiveSingleRuns);

}  // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, BenchApp::Core);
}
