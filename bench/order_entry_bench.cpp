// Order-sheet inputs on the large store (100k products, 20,000 customers): a scanned code that
// the shared product list lacks (the whole list walked, then the database read, the line added),
// the product search over the list, and the customer searches of both sheets (a hit near the
// start, and a text that matches nobody so every row is read).
#include "support/bench_main.h"

#include <benchmark/benchmark.h>

#include "db/db.h"
#include "services/order_entry.h"
#include "services/table_cart.h"
#include "support/store_generator.h"
#include "db/product_store.h"

namespace {

bool openStore() {
    if (!DB::instance().isOpen()) {
        DB::instance().close();
        if (!DB::instance().open(StoreGenerator::largeStoreFolder())) {
            return false;
        }
    }
    return true;
}

// Every product but the last: the scanned one is only in the database.
const QList<StoreProducts>& sharedList() {
    static const QList<StoreProducts> list = [] {
        QList<StoreProducts> all = ProductStore(DB::instance()).getProducts();
        all.removeLast();
        return all;
    }();
    return list;
}

void BM_ScannedCodeOnlyInTheDatabase(benchmark::State& state) {
    if (!openStore()) {
        state.SkipWithError("no large store");
        return;
    }
    const QList<StoreProducts>& shared = sharedList();
    const QString code =
        DB::instance()
            .selectValue(QStringLiteral("SELECT kID FROM StoreProducts ORDER BY id DESC LIMIT 1"))
            .toString()
            .toUpper();
    ProductCodeIndex codes;
    codes.find(shared, code);  // built once after each change of the list
    for (auto _ : state) {
        TableCart cart(CartRules::NewOrder);
        const QString cleaned = orderentry::cleanCode(code);
        std::optional<StoreProducts> found;
        if (const int index = codes.find(shared, cleaned); index >= 0) {
            found = shared.at(index);
        } else {
            found = ProductStore(DB::instance()).getProductByKid(cleaned);
        }
        if (!found || !orderentry::addScanned(cart, *found, OrderSheet::NewOrder)) {
            state.SkipWithError("code not found");
            return;
        }
        benchmark::DoNotOptimize(cart.sumPrice());
    }
}
BENCHMARK(BM_ScannedCodeOnlyInTheDatabase)->Unit(benchmark::kMillisecond);

// The parts of the scan above: the walk of the whole list (no index), building the index after a
// change of the list, and the database read.
void BM_ScanHalves(benchmark::State& state) {
    if (!openStore()) {
        state.SkipWithError("no large store");
        return;
    }
    const QList<StoreProducts>& shared = sharedList();
    const QString code =
        DB::instance()
            .selectValue(QStringLiteral("SELECT kID FROM StoreProducts ORDER BY id DESC LIMIT 1"))
            .toString();
    for (auto _ : state) {
        if (state.range(0) == 0) {
            benchmark::DoNotOptimize(orderentry::findByCode(shared, code));
        } else if (state.range(0) == 2) {
            ProductCodeIndex codes;
            benchmark::DoNotOptimize(codes.find(shared, code));
        } else {
            benchmark::DoNotOptimize(ProductStore(DB::instance()).getProductByKid(code));
        }
    }
}
BENCHMARK(BM_ScanHalves)
    ->ArgName("walk0_database1_index2")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);

void BM_ProductSearchOverTheList(benchmark::State& state) {
    if (!openStore()) {
        state.SkipWithError("no large store");
        return;
    }
    const QList<StoreProducts>& shared = sharedList();
    // A text that matches nothing walks the whole list.
    const QString text = state.range(0) ? QStringLiteral("zzqq") : QStringLiteral("99");
    for (auto _ : state) {
        benchmark::DoNotOptimize(orderentry::searchProducts(shared, text));
    }
}
BENCHMARK(BM_ProductSearchOverTheList)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CustomerSearch(benchmark::State& state) {
    if (!openStore()) {
        state.SkipWithError("no large store");
        return;
    }
    const OrderSheet sheet = state.range(0) ? OrderSheet::Checkout : OrderSheet::NewOrder;
    const QString text = state.range(1) ? QStringLiteral("zzqqx") : QStringLiteral("09120");
    for (auto _ : state) {
        benchmark::DoNotOptimize(orderentry::searchCustomers(text, sheet));
    }
}
BENCHMARK(BM_CustomerSearch)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"checkout", "miss"})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, BenchApp::Core);
}
