// Time from the splash's end (the start gate replaces it) to the desktop shell shown with its
// home page built (the other pages wait until first shown) and the start-up loads done, on the
// large store.
#include "support/bench_main.h"
#include "db/db.h"
#include "route/navigator.h"
#include "screens/entry_point/entry_point.h"
#include "support/store_generator.h"
#include "ui/start_gate.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

namespace {

void BM_SplashEndToShellShown(benchmark::State& state) {
    static const QString folder = StoreGenerator::largeStoreFolder();
    if (!DB::instance().isOpen() && !DB::instance().open(folder)) {
        state.SkipWithError("cannot open the large store");
        return;
    }
    for (auto _ : state) {
        QWidget window;
        window.resize(1400, 900);
        auto* nav = new Navigator(&window);
        nav->resize(1400, 900);
        nav->addRoute(QStringLiteral("/"), [] { return new QWidget; });
        nav->addRoute(QStringLiteral("/home"), [] {
            StartGatePorts ports = defaultStartGatePorts();
            ports.clearDatabase = [] {
                return true;
            };  // the shared store file is never emptied here
            return new CheckConnections(ports);
        });
        EntryPoint* entry = nullptr;
        nav->addRoute(QStringLiteral("entry_point"), [&entry] {
            entry = new EntryPoint(DB::instance());
            return entry;
        });
        nav->pushNamed(QStringLiteral("/"));
        window.show();
        QApplication::processEvents();

        QElapsedTimer clock;
        clock.start();
        nav->pushReplacementNamed(QStringLiteral("/home"));  // what the splash's timer does
        while (!(entry && entry->isVisible())) {
            QApplication::processEvents();
        }
        QApplication::processEvents();  // the queued start-up loads
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_SplashEndToShellShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, BenchApp::Widgets);
}
