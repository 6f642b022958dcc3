/*
 * Times reads of the raw-material warehouse and the opening of its screens on the shared large
 * store. Each benchmark first calls openStore, which points the process-wide database at that
 * store and adds materials, formulas and suppliers if they are not there. The page and search
 * cases then query RawMaterialStore directly. The screen cases pass a factory to openAndClose,
 * which times making, showing and first event handling and leaves the deletion out of the figure.
 */
#include "support/bench_main.h"
#include "db/db.h"
#include "screens/init_store_product/add_new_store_init_factor.h"
#include "screens/init_store_product/add_product_count_from_init.h"
#include "screens/init_store_product/main_init_store_products.h"
#include "support/store_generator.h"
#include "db/purchase_store.h"
#include "db/raw_material_store.h"

#include <QApplication>
#include <QDir>
#include <benchmark/benchmark.h>

// The raw-material warehouse and its sheets on the large store (5k raw materials, 10k formulas,
// 500 suppliers).

namespace {

// Reopens when another file is open, comparing full paths, because the database object is shared
// by the process. Suppliers are added when their table is empty, so repeated calls add none; a
// failed fill ends the process through qFatal.
void openStore() {
    DB& db = DB::instance();
    const QString folder = StoreGenerator::largeStoreFolder();
    if (!db.isOpen() || db.filePath() != QDir(folder).filePath(DB::kFileName)) {
        db.open(folder);
    }
    if (!StoreGenerator::ensureRawMaterialsAndFormulas()) {
        qFatal("could not add the raw materials to the benchmark store");
    }
    if (db.selectValue(QStringLiteral("SELECT COUNT(*) FROM StoreProviders")).toInt() == 0) {
        const bool ok = db.transaction([&db] {
            for (int i = 1; i <= 500; ++i) {
                if (!PurchaseStore(db).addStoreProvider(
                        StoreProvider{i, QStringLiteral("تامین‌کننده %1").arg(i)})) {
                    return false;
                }
            }
            return true;
        });
        if (!ok) {
            qFatal("could not add suppliers to the benchmark store");
        }
    }
}

// One warehouse page of 50 at the start, in the middle and at the end.
void BM_WarehousePage(benchmark::State& state) {
    openStore();
    for (auto _ : state) {
        bool ok = false;
        const auto rows =
            RawMaterialStore(DB::instance()).getInitProductsPaginated(int(state.range(0)), &ok);
        // The largest argument is 4950, so a full page there needs 5,000 materials; a shorter page
        // counts as a failure rather than as a fast read.
        if (!ok || rows.size() != 50) {
            state.SkipWithError("page not read");
        }
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_WarehousePage)->Arg(0)->Arg(2500)->Arg(4950)->Unit(benchmark::kMillisecond);

// A search page: a common word, one name, nothing.
void BM_WarehouseSearch(benchmark::State& state) {
    openStore();
    const QStringList texts = {QStringLiteral("آرد"), QStringLiteral("کاکائو 4998"),
                               QStringLiteral("هیچ")};
    const QString text = texts.at(int(state.range(0)));
    for (auto _ : state) {
        bool ok = false;
        benchmark::DoNotOptimize(
            RawMaterialStore(DB::instance()).searchInitProductsByNamePaginated(text, 0, &ok));
        if (!ok) {
            state.SkipWithError("search failed");
        }
    }
}
BENCHMARK(BM_WarehouseSearch)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// make returns a heap widget that this function owns and deletes. The events after the delete are
// processed while the clock is paused, so that what the teardown posted is not charged to the next
// pass.
template <class Make>
void openAndClose(benchmark::State& state, Make make) {
    for (auto _ : state) {
        QWidget* sheet = make();
        sheet->resize(1000, 820);
        sheet->show();
        QApplication::processEvents();
        state.PauseTiming();
        delete sheet;
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

// The warehouse opened with its first page shown.
void BM_OpenWarehouse(benchmark::State& state) {
    openStore();
    openAndClose(state, [] {
        auto* screen = new MainInitStoreProducts(DB::instance());
        screen->resize(1000, 820);
        screen->show();
        // The first page arrives through the event loop, so events are pumped until isLoading
        // turns false; this wait is inside the timed part.
        while (screen->isLoading()) {
            QApplication::processEvents();
        }
        return screen;
    });
}
BENCHMARK(BM_OpenWarehouse)->Unit(benchmark::kMillisecond);

// The purchase sheet reads every material and supplier when it opens.
void BM_OpenPurchaseSheet(benchmark::State& state) {
    openStore();
    openAndClose(state, [] { return new AddNewStoreInitFactor(DB::instance()); });
}
BENCHMARK(BM_OpenPurchaseSheet)->Unit(benchmark::kMillisecond);

// The production sheet of a product with a formula of several materials.
void BM_OpenProductionSheet(benchmark::State& state) {
    openStore();
    const qint64 productId =
        DB::instance()
            .selectValue(QStringLiteral("SELECT mainProductId FROM StoreInitProductFormula "
                                        "ORDER BY id LIMIT 1"))
            .toLongLong();
    openAndClose(state,
                 [productId] { return new AddProductCountFromInit(DB::instance(), productId); });
}
BENCHMARK(BM_OpenProductionSheet)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, BenchApp::Widgets);
}
