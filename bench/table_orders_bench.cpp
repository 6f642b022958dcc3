// Table orders on the large store (100k products, 1M invoices) with 200 open orders of 5 lines:
// opening the orders page (every card built, its figures read in one product query), rebuilding
// it after a change of the list, and one catalogue page of the new-order sheet (read and tiles
// built on the UI thread), at the start and deep in the catalogue.
//
// The orders are written into a private copy of the large store.
#include "support/bench_main.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QWidget>

#include <benchmark/benchmark.h>

#include "bus/safe_background_service.h"
#include "db/db.h"
#include "models/order_lines.h"
#include "providers/invoice_state.h"
#include "providers/notifier_store_products.h"
#include "screens/invoice/table_orders/add_table_order_catalogue.h"
#include "screens/invoice/table_orders/tables_orders.h"
#include "support/store_generator.h"
#include "db/product_store.h"

namespace {

constexpr int kOrders = 200;
constexpr int kLinesPerOrder = 5;

// Each benchmark calls this first, since a filter on the command line can make any of them the
// first to run.
bool openPrivateStore() {
    return StoreGenerator::openPrivateCopy(QStringLiteral("solvanta-table-orders-bench"));
}

// The state the orders page works on, shared by the page benchmarks. The bus is declared first
// because members are constructed in that order and both providers take it. The constructor reads
// products, so the database must be open.
struct Store {
    SafeBackgroundService bus;
    InvoiceState invoices{bus};
    NotifierStoreProducts products{bus};

    Store() {
        // Loads a part of the catalogue, while the orders below draw from ids up to maxId, so an
        // order line can name a product outside this list.
        products.setProducts(ProductStore(DB::instance()).getProducts(500));
        const qint64 maxId = DB::instance()
                                 .selectValue(QStringLiteral("SELECT MAX(id) FROM StoreProducts"))
                                 .toLongLong();
        QRandomGenerator random(21);
        QList<WaitingInvoice> orders;
        for (int i = 0; i < kOrders; ++i) {
            QList<orderlines::NewLine> lines;
            for (int l = 0; l < kLinesPerOrder; ++l) {
                // Adding 1 turns the range 0 to maxId - 1 into 1 to maxId, which fits the
                // generator's ids as they have no gaps. Quantities go from 1 to 5 within an order.
                lines.append({1 + qint64(random.bounded(quint32(maxId))), 1.0 + l, 0});
            }
            WaitingInvoice order;
            order.id = 100000 + i;
            order.tableNumber = QString::number(1 + i);
            // Starts above the store's 20,000 customer numbers, so no order carries a generated
            // customer's phone.
            order.number = QStringLiteral("0912%1").arg(1000000 + i);
            order.allOrders = orderlines::newOrderLinesText(lines);
            order.approved = i % 2;
            orders.append(order);
        }
        invoices.setInvoices(orders);
    }

    // The result points into this Store, so it must not outlive it.
    TableOrderServices services() {
        TableOrderServices s;
        s.bus = &bus;
        s.invoices = &invoices;
        s.products = &products;
        // Replaces the real sheet: it takes over the view and deletes it, and the result callback
        // is never called.
        s.openSheet = [](QWidget*, QWidget* view, double, std::function<void(const QVariant&)>) {
            delete view;
        };
        return s;
    }
};

// Built on the first call, after openPrivateStore has succeeded and before the timed loop, so its
// cost is not measured.
Store& store() {
    static Store made;
    return made;
}

void BM_OpenOrdersPage(benchmark::State& state) {
    if (!openPrivateStore()) {
        state.SkipWithError("cannot open the large store");
        return;
    }
    Store& s = store();
    for (auto _ : state) {
        // Created inside the loop, so building and destroying the window are timed too. The page
        // is its child and is deleted with it.
        QWidget window;
        window.resize(1400, 900);
        auto* page = new TablesOrder(DB::instance(), s.services(), &window);
        page->resize(window.size());
        window.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(page->cards().size());
    }
}
BENCHMARK(BM_OpenOrdersPage)->Unit(benchmark::kMillisecond);

void BM_RebuildOrdersPage(benchmark::State& state) {
    if (!openPrivateStore()) {
        state.SkipWithError("cannot open the large store");
        return;
    }
    Store& s = store();
    QWidget window;
    window.resize(1400, 900);
    auto* page = new TablesOrder(DB::instance(), s.services(), &window);
    page->resize(window.size());
    window.show();
    // Handles the events of the first showing here, so the loop times only the rebuild and what it
    // causes.
    QApplication::processEvents();
    for (auto _ : state) {
        page->rebuild();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_RebuildOrdersPage)->Unit(benchmark::kMillisecond);

// One page of 20 tiles: the query and the tiles, first page or the page at an offset.
void BM_CataloguePage(benchmark::State& state) {
    if (!openPrivateStore()) {
        state.SkipWithError("cannot open the large store");
        return;
    }
    const int offset = int(state.range(0));
    QWidget window;
    window.resize(600, 800);
    auto* pane = new OrderCataloguePane(
        DB::instance(), [](qint64) { return false; }, &window);
    pane->resize(window.size());
    window.show();
    for (auto _ : state) {
        // Going back to the start and paging forward to the offset is untimed; only the one
        // _loadMore after it counts. The inner loop relies on each call raising productOffset, and
        // with offset 0 it does not run.
        state.PauseTiming();
        pane->_loadProducts(true);
        while (pane->productOffset() < offset) {
            pane->_loadMore();
        }
        state.ResumeTiming();
        pane->_loadMore();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_CataloguePage)->Arg(0)->Arg(980)->Unit(benchmark::kMillisecond);

// Times the read without any tiles. The deepest offset, 99,980, is the last full page of 20 among
// 100,000 products.
void BM_CatalogueQuery(benchmark::State& state) {
    if (!openPrivateStore()) {
        state.SkipWithError("cannot open the large store");
        return;
    }
    const int offset = int(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            ProductStore(DB::instance())
                .getProductsPaginated(20, offset, ProductStore::ProductOrder::IdDesc));
    }
}
BENCHMARK(BM_CatalogueQuery)->Arg(0)->Arg(50000)->Arg(99980)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The benchmarks create QWidgets, which need a QApplication.
    return runBenchmarks(argc, argv, BenchApp::Widgets);
}
