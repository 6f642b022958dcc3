// The counter's tabs file when it holds far more than the counter shows: reading a file of
// 50,000 tabs (as large as a hand-made 35 MB file, set aside unread past the size bound) and one
// of 20,000 small tabs within the size bound (read, cut to the first tabs, set aside whole and
// the cut written back). Both are what the counter waits for as it opens.
#include "support/bench_main.h"
#include "platform/documents_folder.h"
#include "services/held_invoices_service.h"
#include "support/five_single_runs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <benchmark/benchmark.h>

namespace {

// A tabs file of `count` tabs, each padded to about `tabBytes`.
QByteArray tabsFile(int count, int tabBytes) {
    const QByteArray padding(std::max(0, tabBytes - 60), 'x');
    QByteArray text = "{\"activeIndex\":0,\"tabs\":[";
    for (int i = 0; i < count; ++i) {
        text += (i ? "," : "") + QByteArray("{\"id\":\"tab_") + QByteArray::number(i) +
                "\",\"title\":\"T\",\"note\":\"" + padding + "\"}";
    }
    return text + "]}";
}

void loadTabsFile(benchmark::State& state, const QByteArray& content) {
    const QString folder = QDir::temp().filePath(QStringLiteral("solvanta-counter-files-bench"));
    DocumentsFolder::setOverride(folder);
    HeldInvoicesService& service = HeldInvoicesService::instance();
    for (auto _ : state) {
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        service.resetForTests();
        QFile file(service._getActiveTabsFile());
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
            state.SkipWithError("cannot write the tabs file");
            return;
        }
        file.close();
        QElapsedTimer clock;
        clock.start();
        const auto tabs = service.loadActiveTabs(0);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        state.counters["tabs"] = tabs ? double(tabs->second.size()) : 0;
        state.counters["fileMB"] = double(content.size()) / (1024.0 * 1024.0);
        (void)service.takeSetAsideNotices(0);
    }
    QDir(folder).removeRecursively();
}

void BM_OpenTabsFileOf50000Tabs(benchmark::State& state) {
    static const QByteArray content = tabsFile(50000, 750);
    loadTabsFile(state, content);
}
BENCHMARK(BM_OpenTabsFileOf50000Tabs)->Apply(fiveSingleRuns);

void BM_OpenTabsFileOf20000SmallTabs(benchmark::State& state) {
    static const QByteArray content = tabsFile(20000, 700);
    loadTabsFile(state, content);
}
BENCHMARK(BM_OpenTabsFileOf20000SmallTabs)->Apply(fiveSingleRuns);

}  // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, BenchApp::Core);
}
