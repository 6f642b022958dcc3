// From starting the solvanta program to its window's first paint, as a user starts it: a new
// process each time, on the display the bench runs with (DISPLAY under X or Xvfb; offscreen when
// neither is set). The host prints a line at the first paint and closes
// (SOLVANTA_HOST_EXIT_AFTER_FIRST_PAINT); the time to that line is the figure. Each start is a
// repetition of its own, so the report gives the median of the starts beside their mean.
#include "support/bench_main.h"
#include "db/db.h"
#include "support/store_generator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QString program() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/solvanta");
}

// Starts the program on the database folder and waits for its first-paint line; seconds, or a
// negative value when it never painted.
double secondsToFirstPaint(const QString& databaseFolder) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!environment.contains(QStringLiteral("DISPLAY")) &&
        !environment.contains(QStringLiteral("QT_QPA_PLATFORM"))) {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    environment.insert(QStringLiteral("SOLVANTA_HOST_EXIT_AFTER_FIRST_PAINT"), QStringLiteral("1"));
    environment.insert(QStringLiteral("SOLVANTA_DB_DIR"), databaseFolder);
    environment.insert(QStringLiteral("SOLVANTA_SITE_API"), QStringLiteral("http://127.0.0.1:9/"));
    process.setProcessEnvironment(environment);
    QElapsedTimer clock;
    clock.start();
    process.start(program(), {});
    QByteArray out;
    while (!out.contains("first paint:")) {
        if (!process.waitForReadyRead(30000)) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
        out += process.readAllStandardOutput();
    }
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    process.waitForFinished(30000);
    return seconds;
}

// Eleven starts, one a repetition: the median is the figure (one slow start on a busy machine moves
// the mean, not the median).
void startsOneByOne(benchmark::internal::Benchmark* bench) {
    bench->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(11)
        ->ReportAggregatesOnly(true);
}

void measure(benchmark::State& state, const QString& folder) {
    for (auto _ : state) {
        const double seconds = secondsToFirstPaint(folder);
        if (seconds < 0) {
            state.SkipWithError("the program never painted its window");
            return;
        }
        state.SetIterationTime(seconds);
    }
    state.SetLabel(qEnvironmentVariable("DISPLAY").isEmpty() ? "offscreen" : "X display");
}

// A new installation: no database file yet (each start makes a new one).
void BM_FirstPaintNewInstallation(benchmark::State& state) {
    QTemporaryDir root;
    int run = 0;
    for (auto _ : state) {
        const double seconds = secondsToFirstPaint(root.filePath(QString::number(run++)));
        if (seconds < 0) {
            state.SkipWithError("the program never painted its window");
            return;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_FirstPaintNewInstallation)->Apply(startsOneByOne);

// The same database started again.
void BM_FirstPaintExistingSmallFile(benchmark::State& state) {
    static QTemporaryDir folder;
    static const bool made = secondsToFirstPaint(folder.path()) >= 0;  // makes the file
    if (!made) {
        state.SkipWithError("the program never painted its window");
        return;
    }
    measure(state, folder.path());
}
BENCHMARK(BM_FirstPaintExistingSmallFile)->Apply(startsOneByOne);

// A copy of the large store (100k products, 1M invoices).
void BM_FirstPaintLargeStore(benchmark::State& state) {
    static QTemporaryDir copy;
    static bool copied = false;
    if (!copied) {
        const QString source = QDir(StoreGenerator::largeStoreFolder()).filePath(DB::kFileName);
        DB::instance().close();
        copied = QFile::copy(source, copy.filePath(DB::kFileName));
        if (!copied) {
            state.SkipWithError("cannot copy the large store");
            return;
        }
        secondsToFirstPaint(copy.path());  // any one-time upgrade of the copy happens here
    }
    measure(state, copy.path());
}
BENCHMARK(BM_FirstPaintLargeStore)->Apply(startsOneByOne);

}  // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, BenchApp::Core);
}
