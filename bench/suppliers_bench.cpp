// The supplier pages on the large store with 50,000 purchase records over 200 suppliers (one of
// them with 5,000): the list's opening (its chart summed on a worker), a search key, the chart's
// worker computation, and one supplier's detail opening, search and date filter.
#include "support/bench_main.h"

#include "bus/safe_background_service.h"
#include "db/db.h"
#include "screens/store_provider/store_provider_detail.h"
#include "screens/store_provider/store_providers.h"
#include "services/supplier_records.h"
#include "support/store_generator.h"
#include "db/purchase_store.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>

namespace {

// The suppliers take the ids 880,001 to 880,200. The first one holds the large share of the
// purchases, and its presence in the store also marks the fill as done.
constexpr qint64 kFirstProvider = 880'001;
constexpr int kProviders = 200;
// Of the 50,000 records, 5,000 go to the first supplier and 45,000 to the other 199, which makes
// 226 or 227 for each of those.
constexpr int kRecords = 50'000;
constexpr int kBigProviderRecords = 5'000;

// Fills the store in its constructor and owns the bus that the pages are given, so it has to
// outlive the pages built with its ports().
struct Fixture {
    SafeBackgroundService bus;

    Fixture() {
        // The fill below writes into the store, hence a private copy. A failure here or in the
        // fill ends the process, so no timing is taken on a partly filled store.
        if (!StoreGenerator::openPrivateCopy(QStringLiteral("suppliers_bench")))
            qFatal("could not open the benchmark store");
        DB& db = DB::instance();
        // Suppliers and purchases are written in one transaction, so finding this one id stands
        // for the whole fill. A store that has it keeps its rows as they are, even if the
        // constants or the row contents below have changed since.
        if (PurchaseStore(db).getStoreProviderById(kFirstProvider))
            return;  // filled by an earlier run
        const bool ok = db.transaction([&] {
            for (int i = 0; i < kProviders; ++i) {
                StoreProvider p;
                p.id = kFirstProvider + i;
                p.name = QStringLiteral("Supplier %1").arg(i);
                if (!PurchaseStore(db).addStoreProvider(p))
                    return false;
            }
            const QDateTime now = QDateTime::currentDateTime();
            for (int i = 0; i < kRecords; ++i) {
                StoreCheck c;
                c.id = 700'000 + i;
                // The first supplier holds 5,000; the rest spread over the others.
                c.storeProviderId = i < kBigProviderRecords
                                        ? kFirstProvider
                                        : kFirstProvider + 1 + (i % (kProviders - 1));
                c.price = 10'000 + i % 900;
                c.factorCode = QStringLiteral("F-%1").arg(i);
                c.code = QStringLiteral("S-%1").arg(i);
                c.description = QStringLiteral("purchase %1").arg(i);
                // The same text for all records; only addedDate spreads them over time.
                c.date = QStringLiteral("2025/3/1");
                c.checkType = i % 5 == 0 ? QStringLiteral("init") : QStringLiteral("main");
                // Two order lines as JSON: record 7 gets products 1007 and 2007. Their sum, 2 ×
                // 9000 + 1.5 × 4000 = 24,000, is not tied to the record's own price, which is
                // 10,007 there.
                c.allLogs =
                    QStringLiteral(
                        R"([{"productId":%1,"count":2,"productionPrice":9000,"price":9000},)"
                        R"({"productId":%2,"count":1.5,"productionPrice":4000,"price":4000}])")
                        .arg(1000 + i % 5000)
                        .arg(2000 + i % 5000);
                // Records lie ten minutes apart, counted back from the fill, 144 to a day. The
                // first supplier's 5,000 are the newest and cover about 35 days; all 50,000 cover
                // about 347.
                c.addedDate = now.addSecs(-qint64(i) * 600).toString(Qt::ISODateWithMs);
                // Cycles through three values by i % 3: 0 gives 1, 1 gives 11 and 2 gives 0.
                c.isPassed = i % 3 == 0 ? 1 : (i % 3 == 1 ? 11 : 0);
                if (!PurchaseStore(db).addStoreCheck(c))
                    return false;
            }
            return true;
        });
        if (!ok)
            qFatal("could not store the benchmark purchases");
    }

    // The page is told it is online and its close request does nothing, so neither a connection
    // nor a surrounding navigator is needed. The bus is passed as a pointer to the fixture's own.
    PurchasePorts ports() {
        PurchasePorts p;
        p.bus = &bus;
        p.isOnline = [](QWidget*) { return true; };
        p.close = [](QWidget*, const QVariant&) {};
        return p;
    }
};

// Built at the first call, so the store is not opened before main runs. The benchmarks call it
// ahead of their loops, which keeps the fill out of the timings.
Fixture& fixture() {
    static Fixture f;
    return f;
}

// Page built, suppliers read and drawn; the chart is only started (it runs on a worker).
void BM_ListOpens(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        StoreProviders page(DB::instance(), f.ports());
        page.resize(1200, 800);
        page.show();
        page.repaint();
        // No event loop turn has been made here since the page was built, so the suppliers must
        // already be in. "At least 200" leaves room for suppliers the copied store holds itself.
        if (page.isLoading() || page.fullList().size() < kProviders)
            state.SkipWithError("suppliers not read");
        state.PauseTiming();
        // Waited for off the clock, so that this page's chart work does not run on into the next
        // iteration.
        while (!page.chartReady())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ListOpens)->Unit(benchmark::kMillisecond);

// The worker's part: every purchase read and summed into day points (off the UI thread).
void BM_ListChartOnWorker(benchmark::State& state) {
    fixture();
    for (auto _ : state) {
        // One moment serves both the read's lower bound and the chart's points. The bound is a
        // whole date 61 days back, so only part of the fixture's 347 days is asked for.
        const QDateTime now = QDateTime::currentDateTime();
        auto read =
            PurchaseStore(DB::instance())
                .getStoreChecksAddedSinceAsync(now.addDays(-61).date().toString(Qt::ISODate));
        // Blocks this thread until the rows are there, so the read counts in full; the points are
        // then computed on this same thread.
        read.waitForFinished();
        const auto points = suppliers::listChartPoints(read.result().value, now);
        benchmark::DoNotOptimize(points.size());
    }
}
BENCHMARK(BM_ListChartOnWorker)->Unit(benchmark::kMillisecond);

// One key in the search box: filtering and showing the matching cards.
void BM_ListSearchKey(benchmark::State& state) {
    Fixture& f = fixture();
    StoreProviders page(DB::instance(), f.ports());
    page.resize(1200, 800);
    page.show();
    // QLineEdit reports a change only when the text differs. No two neighbouring keys are equal,
    // also where the list wraps round, so no iteration is an idle one.
    const QStringList keys = {QStringLiteral("1"), QStringLiteral("12"), QStringLiteral("sup"),
                              QString()};
    int i = 0;
    for (auto _ : state) {
        page.searchField()->setText(keys.at(i++ % keys.size()));
        page.repaint();
    }
}
BENCHMARK(BM_ListSearchKey)->Unit(benchmark::kMillisecond);

// The read alone: the supplier's 5,000 rows by its index, as records.
void BM_DetailRead(benchmark::State& state) {
    fixture();
    for (auto _ : state) {
        auto read =
            PurchaseStore(DB::instance()).getAllStoreChecksByProviderIdAsync(kFirstProvider);
        read.waitForFinished();
        benchmark::DoNotOptimize(read.result().value.size());
    }
}
BENCHMARK(BM_DetailRead)->Unit(benchmark::kMillisecond);

// The worker's part of the detail: the 5,000 records read, copied, summed and charted.
void BM_DetailWorkerPart(benchmark::State& state) {
    fixture();
    for (auto _ : state) {
        auto read =
            PurchaseStore(DB::instance()).getAllStoreChecksByProviderIdAsync(kFirstProvider);
        read.waitForFinished();
        // Only taking the rows out of the future is left off the clock. The read is still timed,
        // so the share of detailData is roughly this result less that of BM_DetailRead.
        state.PauseTiming();
        const QList<StoreCheck> rows = read.result().value;
        state.ResumeTiming();
        benchmark::DoNotOptimize(
            suppliers::detailData(rows, QDateTime::currentDateTime()).full.size());
    }
}
BENCHMARK(BM_DetailWorkerPart)->Unit(benchmark::kMillisecond);

// Returns a page that has finished loading and been painted. It has no parent: the caller must
// delete it, and can choose to do so while the timing is paused.
StoreProviderDetail* openedDetail(Fixture& f) {
    auto* page = new StoreProviderDetail(DB::instance(), QStringLiteral("Supplier 0"),
                                         kFirstProvider, f.ports());
    page->resize(1200, 800);
    page->show();
    while (page->isLoading()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    page->repaint();
    return page;
}

// The 5,000-record supplier: read and summed on the worker, the first 50 cards and totals drawn.
void BM_DetailOpens5000(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        StoreProviderDetail* page = openedDetail(f);
        // The exact count shows that the whole supplier was read, while only the first 50 records
        // have cards.
        if (page->fullList().size() != kBigProviderRecords || page->cardCount() != 50)
            state.SkipWithError("records not read");
        state.PauseTiming();
        delete page;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DetailOpens5000)->Unit(benchmark::kMillisecond);

void BM_DetailSearchKey(benchmark::State& state) {
    Fixture& f = fixture();
    StoreProviderDetail* page = openedDetail(f);
    // "S-1" begins 1,111 of this supplier's codes (S-1, S-10 to S-19, S-100 to S-199, S-1000 to
    // S-1999). "%" is in no text the fixture writes, but is a wildcard in an SQL LIKE.
    const QStringList keys = {QStringLiteral("S-1"), QStringLiteral("5"), QStringLiteral("%"),
                              QString()};
    int i = 0;
    for (auto _ : state) {
        page->filterSearch(keys.at(i++ % keys.size()));
        page->repaint();
    }
    delete page;
}
BENCHMARK(BM_DetailSearchKey)->Unit(benchmark::kMillisecond);

void BM_DetailDateFilter(benchmark::State& state) {
    Fixture& f = fixture();
    StoreProviderDetail* page = openedDetail(f);
    // Taken once before the loop, so the range stays the same for the whole run.
    const QDate today = QDate::currentDate();
    for (auto _ : state) {
        page->filterDate(today.addDays(-30), today);
        page->repaint();
    }
    delete page;
}
BENCHMARK(BM_DetailDateFilter)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, BenchApp::Widgets);
}
