// The counter's tabs and voice entry on the large store: saving the screen into a tab and
// switching between two 200-line tabs, the tabs file of 10 tabs of 100 lines (what the UI thread
// spends handing it to the writer, and the write itself on the worker), and turning a three-part
// utterance into lines against 100k products.
#include "support/bench_main.h"
#include "db/db.h"
#include "platform/documents_folder.h"
#include "screens/invoice/counter/counter_tabs.h"
#include "services/searched_barcode_state.h"
#include "services/held_invoices_service.h"
#include "services/spoken_order.h"
#include "bus/safe_background_service.h"
#include "support/store_generator.h"
#include "db/product_store.h"

#include <QDir>

#include <benchmark/benchmark.h>

namespace {

bool openStore() {
    if (DB::instance().isOpen()) {
        return true;
    }
    const QString folder = StoreGenerator::largeStoreFolder();
    DocumentsFolder::setOverride(QDir::temp().filePath(QStringLiteral("solvanta-tabs-bench")));
    QDir().mkpath(DocumentsFolder::path());
    return DB::instance().open(folder);
}

const QList<StoreProducts>& products() {
    static const QList<StoreProducts> all = ProductStore(DB::instance()).getProducts(100000);
    return all;
}

// 10 tabs of 100 lines.
QList<HeldInvoiceData> tenTabs() {
    QList<HeldInvoiceData> tabs;
    for (int t = 0; t < 10; ++t) {
        HeldInvoiceData tab = CounterTabs::firstTab(QDateTime::currentDateTime());
        tab.items = products().mid(t * 100, 100);
        tabs << tab;
    }
    return tabs;
}

CounterServices offline(SafeBackgroundService& bus) {
    CounterServices services;
    services.bus = &bus;
    services.refreshPendingCount = [] {};
    return services;
}

void BM_SwitchTabs200Lines(benchmark::State& state) {
    if (!openStore()) {
        state.SkipWithError("no store");
        return;
    }
    SafeBackgroundService bus;
    SearchedBarcodeState counter(offline(bus));
    CounterTabs tabs(counter, {});
    counter.addPickedProducts(products().mid(0, 200));
    tabs._addNewTab();
    counter.addPickedProducts(products().mid(200, 200));
    int next = 0;
    for (auto _ : state) {
        tabs._switchTab(next);
        next = 1 - next;
        state.PauseTiming();
        HeldInvoicesService::instance().flushActiveTabs();  // the worker's write is not the switch
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SwitchTabs200Lines)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WriteTabsFile10x100(benchmark::State& state) {
    if (!openStore()) {
        state.SkipWithError("no store");
        return;
    }
    const QList<HeldInvoiceData> tabs = tenTabs();
    for (auto _ : state) {
        benchmark::DoNotOptimize(HeldInvoicesService::instance().saveActiveTabs(3, tabs));
    }
}
BENCHMARK(BM_WriteTabsFile10x100)->Unit(benchmark::kMillisecond)->UseRealTime();

// The UI thread's part of the counter's tabs write: handing the records to the worker.
void BM_HandTabsFileToWriter10x100(benchmark::State& state) {
    if (!openStore()) {
        state.SkipWithError("no store");
        return;
    }
    const QList<HeldInvoiceData> tabs = tenTabs();
    for (auto _ : state) {
        HeldInvoicesService::instance().saveActiveTabsLater(3, tabs);
        state.PauseTiming();
        HeldInvoicesService::instance().flushActiveTabs();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HandTabsFileToWriter10x100)->Unit(benchmark::kMicrosecond)->Iterations(30);

void BM_SpokenThreeSegments(benchmark::State& state) {
    if (!openStore()) {
        state.SkipWithError("no store");
        return;
    }
    SafeBackgroundService bus;
    SearchedBarcodeState counter(offline(bus));
    const QList<StoreProducts>& all = products();
    state.counters["products"] = double(all.size());
    for (auto _ : state) {
        counter._parseAndAddProducts(QStringLiteral("دو تا شیر و سه تا نان و ۲ عدد پنیر"), all);
        state.PauseTiming();
        counter._resetInvoice();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SpokenThreeSegments)->Unit(benchmark::kMillisecond)->UseRealTime();

// One dictated phrase of an order sheet matched against the shared list: a two-word name that
// no product holds whole, so every product is scored by its words.
void BM_MatchOnePhrase(benchmark::State& state) {
    if (!openStore()) {
        state.SkipWithError("no store");
        return;
    }
    const QList<StoreProducts>& all = products();
    for (auto _ : state) {
        benchmark::DoNotOptimize(spokenorder::bestMatch(all, QStringLiteral("شیر پرچرب")));
    }
}
BENCHMARK(BM_MatchOnePhrase)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, BenchApp::Widgets);
}
