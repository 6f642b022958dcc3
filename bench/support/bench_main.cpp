/*
 * Takes one benchmark program from its argument list to its exit code. Order matters: --days-ago
 * is taken out first, because ReportUnrecognizedArguments would reject it, and the Qt application
 * exists before any benchmark builds a widget or opens the database.
 */
#include "support/bench_main.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <memory>

#include "db/db.h"
#include "support/store_generator.h"

int runBenchmarks(int argc, char** argv, BenchApp kind) {
    if (!StoreGenerator::takeDaysAgoArgument(&argc, argv)) {
        qWarning("--days-ago takes a whole number of days from 0 on");
        return 1;
    }
    std::unique_ptr<QCoreApplication> app;
    if (kind == BenchApp::Core) {
        app = std::make_unique<QCoreApplication>(argc, argv);
    } else {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        if (kind == BenchApp::Gui) {
            app = std::make_unique<QGuiApplication>(argc, argv);
        } else {
            app = std::make_unique<QApplication>(argc, argv);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Closed while app still exists, as app is destroyed only when this function returns.
    DB::instance().close();
    return 0;
}
