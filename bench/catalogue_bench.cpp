// The catalogue page on a large store. Paging, search, the page's opening, "select all" and the
// bulk price broadcast run on the generator's large store (100k products, 1M invoices). The
// best-sellers ranking and the product chart read the sold lines, which only the records
// benchmark's second store has (its invoice lines are lists, as the counter writes them): they
// run there (SOLVANTA_BENCH_DIR, default /tmp/solvanta-bench-sold, made by records_bench).
#include "components/message_recorder.h"
#include "providers/access_gate.h"
#include "support/bench_main.h"
#include "db/db.h"
#include "link/broadcast_handler.h"
#include "db/product_name_index.h"
#include "link/db_link_database.h"
#include "providers/notifier_store_products.h"
#include "screens/store_products/all_store_products.h"
#include "screens/store_products/product_list_model.h"
#include "bus/event_outlet.h"
#include "bus/safe_background_service.h"
#include "support/store_generator.h"
#include "db/product_store.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QPixmap>
#include <QRandomGenerator>

#include <cstdio>
#include <optional>

namespace {

constexpr int kProducts = 100000;

enum class Store { Large, SoldLines };

DB& store(Store which) {
    static std::optional<Store> current;
    DB& db = DB::instance();
    if (current != which) {
        if (which == Store::Large) {
            db.open(StoreGenerator::largeStoreFolder());
        } else {
            const QString folder = qEnvironmentVariable("SOLVANTA_BENCH_DIR",
                                                        QStringLiteral("/tmp/solvanta-bench-sold"));
            if (!QFile::exists(QDir(folder).filePath(QStringLiteral("solvanta.db")))) {
                std::fprintf(stderr, "run records_bench first: it makes %s\n", qPrintable(folder));
            }
            db.open(folder);
        }
        current = which;
    }
    return db;
}

// The first page in each of the ten orders, as the model reads it.
void BM_FirstPage(benchmark::State& state) {
    store(Store::Large);
    ProductListModel model(DB::instance());
    const auto order = ProductStore::ProductOrder(state.range(0));
    for (auto _ : state) {
        model.setOrder(order);
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(BM_FirstPage)->DenseRange(0, 9)->Unit(benchmark::kMicrosecond);

// The page after row 99,950 in each order: by key (what the list does) and, for comparison, by
// OFFSET.
void BM_LastPage(benchmark::State& state) {
    DB& db = store(Store::Large);
    const auto order = ProductStore::ProductOrder(state.range(0));
    const bool byKey = state.range(1);
    const auto anchor = ProductStore(db).getProductsPaginated(1, kProducts - 51, order);
    for (auto _ : state) {
        const auto page = byKey ? ProductStore(db).getProductsPageAfter(order, anchor.value(0), 50)
                                : ProductStore(db).getProductsPaginated(50, kProducts - 50, order);
        benchmark::DoNotOptimize(page.size());
    }
}
BENCHMARK(BM_LastPage)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 9, 1), {1, 0}})
    ->ArgNames({"order", "byKey"})
    ->Unit(benchmark::kMicrosecond);

// Waits until the name index (read on a worker) answers searches.
void waitForNameIndex(DB& db) {
    QElapsedTimer clock;
    clock.start();
    while (!ProductNameIndex::instance().searchPage(
               db.database(), QStringLiteral("9999"), std::nullopt,
               ProductStore::ProductOrder::PriceAsc, 50, 0, 20000) &&
           clock.elapsed() < 60000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

// The first keystroke of a search right after the store is opened (as at the counter after a
// start): the CPU time of that one search on the UI thread, whatever the name index does.
void BM_FirstSearchAfterOpen(benchmark::State& state) {
    DB& db = store(Store::Large);
    const QString folder = StoreGenerator::largeStoreFolder();
    for (auto _ : state) {
        state.PauseTiming();
        db.close();
        db.open(folder);
        ProductNameIndex::instance().buildInBackground(db.database());  // as the start does
        state.ResumeTiming();
        benchmark::DoNotOptimize(
            ProductStore(db)
                .searchProductsByNamePaginated(QStringLiteral("9999"), 50, 0,
                                               ProductStore::ProductOrder::PriceAsc)
                .size());
        state.PauseTiming();
        waitForNameIndex(db);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstSearchAfterOpen)->Unit(benchmark::kMillisecond)->Iterations(3);

// Search pages: a word a twelfth of the names hold (about 8,300 matches), the last page of it,
// and a rare text; price order.
void BM_SearchPage(benchmark::State& state) {
    DB& db = store(Store::Large);
    const QString text = state.range(0) == 2 ? QStringLiteral("9999") : QStringLiteral("کیک");
    const int offset = state.range(0) == 1 ? 8300 : 0;
    // The name index is read once on a worker; that is not a page's cost.
    waitForNameIndex(db);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ProductStore(db)
                                     .searchProductsByNamePaginated(
                                         text, 50, offset, ProductStore::ProductOrder::PriceAsc)
                                     .size());
    }
}
BENCHMARK(BM_SearchPage)->DenseRange(0, 2)->ArgNames({"case"})->Unit(benchmark::kMicrosecond);

// The page built and its first rows painted.
void BM_PageOpens(benchmark::State& state) {
    store(Store::Large);
    for (auto _ : state) {
        AllStoreProducts page(DB::instance());
        page.resize(1280, 800);
        QPixmap pixmap(page.size());
        page.render(&pixmap);
        benchmark::DoNotOptimize(page.model().rowCount());
    }
}
BENCHMARK(BM_PageOpens)->Unit(benchmark::kMillisecond);

// "Select all" over 10k loaded rows, with the repaint of the visible cards.
void BM_SelectAllTenThousand(benchmark::State& state) {
    store(Store::Large);
    AllStoreProducts page(DB::instance());
    page.resize(1280, 800);
    while (page.model().rowCount() < 10000 && page.model().canFetchMore()) {
        page.model().fetchMore();
    }
    QPixmap pixmap(page.size());
    for (auto _ : state) {
        page.pressSelectAll();  // all selected
        page.render(&pixmap);
        state.PauseTiming();
        page.pressCancelSelection();
        page.toggleSelectionChip();
        state.ResumeTiming();
    }
    state.counters["rows"] = page.model().rowCount();
}
BENCHMARK(BM_SelectAllTenThousand)->Unit(benchmark::kMillisecond);

class BusOutlet : public EventOutlet {
public:
    explicit BusOutlet(SafeBackgroundService& bus) : _bus(bus) {}
    void invoke(const QString& name, const QVariantMap& data) override {
        _bus.emitLocal(name, data);
    }

private:
    SafeBackgroundService& _bus;
};

// A "bulkIncreasePrice" broadcast of 10k products (each set to the price it has, so the store
// stays as generated): applied in one transaction, then the product holder and the open list
// (reloaded from its first page) follow; all on the UI thread.
void BM_BulkPriceBroadcastTenThousand(benchmark::State& state) {
    DB& db = store(Store::Large);
    SafeBackgroundService bus;
    BusOutlet outlet(bus);
    DbLinkDatabase database;
    BroadcastHandler handler(database, outlet, QStringLiteral("WIN_Bench_x"));
    NotifierStoreProducts holder(bus);
    holder.setProducts(ProductStore(db).getProducts(500));
    AllStoreProductsPorts ports;
    ports.bus = &bus;
    accessgate::setFlagReader([](AccessFlag) { return FlagAnswer::Granted; });
    ports.isOnline = [](QWidget*) { return true; };
    // The message cards are not drawn while timing.
    setMessageRecorder([](QWidget*, MessageType, const QString&, int) {});
    AllStoreProducts page(DB::instance(), ports);
    page.resize(1280, 800);
    QVariantList updated;
    for (const auto& row : db.selectRows(
             QStringLiteral("SELECT id, price FROM StoreProducts ORDER BY id LIMIT 10000"))) {
        updated << QVariantMap{{"id", row.value("id")}, {"price", row.value("price")}};
    }
    const QVariantMap broadcast{{"type", "bulkIncreasePrice"},
                                {"productIds", QVariantList{}},
                                {"updatedProducts", updated}};
    QPixmap pixmap(page.size());
    qint64 applyNs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        handler._processSocketMessage(broadcast);
        applyNs += timer.nsecsElapsed();
        QCoreApplication::processEvents();  // the holder and the page take the event
        page.render(&pixmap);
    }
    state.counters["apply_ms"] =
        benchmark::Counter(double(applyNs) / 1e6, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BulkPriceBroadcastTenThousand)->Iterations(5)->Unit(benchmark::kMillisecond);

// The best-sellers ranking of the whole catalogue (and of a search) on the worker, then a page
// of it read by id on the UI thread.
void BM_BestSellerRanking(benchmark::State& state) {
    DB& db = store(Store::SoldLines);
    const QString search = state.range(0) ? QStringLiteral("Cake") : QString();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            ProductStore(db).bestSellerRankingAsync(search).result().value.size());
    }
}
BENCHMARK(BM_BestSellerRanking)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"search"})
    ->Unit(benchmark::kMillisecond);

void BM_BestSellerPage(benchmark::State& state) {
    DB& db = store(Store::SoldLines);
    const QList<qint64> ranking = ProductStore(db).bestSellerRankingAsync(QString()).result().value;
    const int offset = state.range(0) ? int(ranking.size()) - 50 : 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ProductStore(db).getProductsByIds(ranking.mid(offset, 50)).size());
    }
}
BENCHMARK(BM_BestSellerPage)->Arg(0)->Arg(1)->ArgNames({"last"})->Unit(benchmark::kMicrosecond);

// One product's chart data read on the worker (1M invoices; its sold lines and purchases).
void BM_ChartWorker(benchmark::State& state) {
    DB& db = store(Store::SoldLines);
    QRandomGenerator rng(9);
    qint64 lines = 0;
    for (auto _ : state) {
        const auto trade =
            ProductStore(db).getProductTradeAsync(1 + rng.bounded(kProducts)).result();
        lines += trade.value.sales.size();
    }
    state.counters["lines"] = benchmark::Counter(double(lines), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ChartWorker)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, BenchApp::Widgets);
}
