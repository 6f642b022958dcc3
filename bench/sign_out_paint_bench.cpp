// The sign-out on a large store (1M sales, 100k products), as the window sees it, the person's
// own and the one of a session ended from another device: from the confirmation (or the
// server's word) to the first frame that answers it (the progress text painted over the
// window), and to the clearing's end (until then the UI thread paints nothing else; before the
// progress text, that was the first frame after the confirmation).
#include "support/bench_main.h"
#include "components/server_sign_out.h"
#include "components/sign_out_progress.h"
#include "db/account_store.h"
#include "db/db.h"
#include "support/five_single_runs.h"
#include "support/store_generator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <functional>

namespace {

// The moment, on `clock`, of the first paint of a widget of the name.
struct FirstPaint : QObject {
    FirstPaint(const QElapsedTimer& clock, QString name) : _clock(clock), _name(std::move(name)) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (atMs < 0 && event->type() == QEvent::Paint && watched->objectName() == _name) {
            atMs = double(_clock.nsecsElapsed()) / 1e6;
        }
        return false;
    }
    double atMs = -1;

private:
    const QElapsedTimer& _clock;
    QString _name;
};

// One run of a sign-out over a shown window of a fresh copy of the store.
void measureSignOut(benchmark::State& state, const std::function<bool(QWidget*)>& signOut) {
    const QString folder = QDir::temp().filePath(QStringLiteral("solvanta-sign-out-paint-bench"));
    for (auto _ : state) {
        state.PauseTiming();
        if (!StoreGenerator::openFreshCopy(folder)) {
            state.SkipWithError("cannot copy the large store");
            return;
        }
        QWidget window;
        window.resize(1200, 800);
        window.show();
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents();
        }
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        FirstPaint progress(clock, QStringLiteral("signOutProgress"));
        const bool cleared = signOut(&window);
        const double clearedMs = double(clock.nsecsElapsed()) / 1e6;
        state.SetIterationTime(progress.atMs / 1e3);
        if (!cleared || progress.atMs < 0) {
            state.SkipWithError("the sign-out failed or painted nothing");
            return;
        }
        state.counters["progressPaintedMs"] = progress.atMs;
        state.counters["clearedMs"] = clearedMs;
    }
    DB::instance().close();
    QDir(folder).removeRecursively();
}
void BM_SignOutAnswersOnScreen(benchmark::State& state) {
    measureSignOut(state, [](QWidget* window) {
        return signOutWithProgress(DB::instance(), window, AccountStore::UnsentSales::Refuse);
    });
}
BENCHMARK(BM_SignOutAnswersOnScreen)->Apply(fiveSingleRuns);

void BM_EndedSessionAnswersOnScreen(benchmark::State& state) {
    measureSignOut(state, [](QWidget* window) { return signOutToStart(DB::instance(), window); });
}
BENCHMARK(BM_EndedSessionAnswersOnScreen)->Apply(fiveSingleRuns);

}  // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, BenchApp::Widgets);
}
