// The quick-sale counter on the large store (100k products, 1M invoices), with the product
// holder loaded as at start-up: a search keystroke over the whole catalogue, a line added to a
// 50-line cart with its totals and panel, opening the counter, the UI-thread steps of a
// confirmation, and the sales figures refreshed off the UI thread.
//
// The confirmation writes sales, so the benchmarks run on a private copy of the large store.
#include "support/bench_main.h"
#include "db/db.h"
#include "providers/connecting_state.h"
#include "providers/notifier_store_products.h"
#include "providers/statistics_provider.h"
#include "screens/invoice/counter/all_product_for_order.h"
#include "screens/invoice/counter/counter_key_handler.h"
#include "screens/invoice/counter/invoice_panel.h"
#include "screens/invoice/counter/searched_barcode.h"
#include "services/searched_barcode_state.h"
#include "bus/safe_background_service.h"
#include "support/store_generator.h"
#include "db/product_store.h"
#include "db/queue_number_store.h"
#include "db/sale_invoice_store.h"
#include "db/settings_store.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

#include <benchmark/benchmark.h>

namespace {

bool openPrivateStore() {
    return StoreGenerator::openPrivateCopy(QStringLiteral("solvanta-counter-bench"));
}

// The product holder as the root view fills it at start-up.
NotifierStoreProducts& holder() {
    static SafeBackgroundService bus;
    static NotifierStoreProducts products(bus);
    if (products.productList().isEmpty()) {
        products.setProducts(ProductStore(DB::instance()).getProducts(500));
    }
    return products;
}

// Offline, with a bus of its own, so a benchmark never reaches a link.
CounterServices offlineServices(SafeBackgroundService& bus) {
    CounterServices services;
    services.bus = &bus;
    services.refreshPendingCount = [] {};
    return services;
}

void BM_ProductSearchKeystroke(benchmark::State& state) {
    if (!openPrivateStore()) {
        state.SkipWithError("cannot open the large store");
        return;
    }
    holder();
    // Typical keystrokes: a common part of names, a rarer one, a full barcode, no hit.
    const QStringList texts = {QStringLiteral("شیر 1"), QStringLiteral("قهوه 9999"),
                               QStringLiteral("6260000000077"), QStringLiteral("zzzz")};
    int i = 0;
    for (auto _ : state) {
        const auto hits = SearchedBarcodeState::searchProducts(texts.at(i++ % texts.size()));
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_ProductSearchKeystroke)->Unit(benchmark::kMillisecond);

// The counter's state and its invoice panel in a shown window, with products to sell.
struct PanelOnScreen {
    QList<StoreProducts> products = ProductStore(DB::instance()).getProductsPaginated(60, 0);
    SafeBackgroundService bus;
    QWidget window;
    SearchedBarcodeState counter{offlineServices(bus)};

    PanelOnScreen() {
        window.resize(1400, 900);
        auto* panel = new InvoicePanel(DB::instance(), counter, &window);
        panel->resize(840, 800);
        QObject::connect(&counter, &SearchedBarcodeState::changed, panel, &InvoicePanel::refresh);
        window.show();
    }
};

void BM_AddLineToFiftyLineCartWithPanel(benchmark::State& state) {
    if (!openPrivateStore()) {
        state.SkipWithError("cannot open the large store");
        return;
    }
    PanelOnScreen screen;
    const QList<StoreProducts>& products = screen.products;
    SearchedBarcodeState& counter = screen.counter;
    for (auto _ : state) {
        state.PauseTiming();
        counter._resetInvoice();
        for (int i = 0; i < 50; ++i) {
            counter.addProduct(products.at(i));
        }
        QApplication::processEvents();
        state.ResumeTiming();
        counter.addProduct(products.at(50));
        QApplication::processEvents();
    }
}
BENCHMARK(BM_AddLineToFiftyLineCartWithPanel)->Unit(benchmark::kMillisecond);

void BM_EditLineInFiftyLineCartWithPanel(benchmark::State& state) {
    if (!openPrivateStore()) {
        state.SkipWithError("cannot open the large store");
        return;
    }
    PanelOnScreen screen;
    const QList<StoreProducts>& products = screen.products;
    SearchedBarcodeState& counter = screen.counter;
    for (int i = 0; i < 50; ++i) {
        counter.addProduct(products.at(i));
    }
    QApplication::processEvents();
    int n = 0;
    for (auto _ : state) {
        counter.quantityTextEdited(n % 50, QString::number(1 + n % 2));
        ++n;
        QApplication::processEvents();
    }
}
BENCHMARK(BM_EditLineInFiftyLineCartWithPanel)->Unit(benchmark::kMillisecond);

void BM_OpenCounter(benchmark::State& state) {
    if (!openPrivateStore()) {
        state.SkipWithError("cannot open the large store");
        return;
    }
    holder();
    SafeBackgroundService bus;
    for (auto _ : state) {
        QWidget window;
        window.resize(1400, 900);
        auto* counter =
            new SearchedBarcode(DB::instance(), QString(), offlineServices(bus), &window);
        counter->resize(window.size());
        window.show();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_OpenCounter)->Unit(benchmark::kMillisecond);

// The confirmation's UI-thread work, step by step: the checks (stock read per line), the
// sequence number, the queue number, and the offline commit of a 10-line sale with its stock.
void BM_ConfirmationSequenceNumber(benchmark::State& state) {
    if (!openPrivateStore()) {
        state.SkipWithError("cannot open the large store");
        return;
    }
    const QString device =
        DB::instance()
            .selectValue(
                QStringLiteral("SELECT deviceCode FROM StoreMainInvoices WHERE deviceCode <> '' "
                               "LIMIT 1"))
            .toString();
    for (auto _ : state) {
        benchmark::DoNotOptimize(SaleInvoiceStore(DB::instance()).getLatestInvoiceSeqId(device));
    }
}
BENCHMARK(BM_ConfirmationSequenceNumber)->Unit(benchmark::kMillisecond);

void BM_ConfirmationQueueNumber(benchmark::State& state) {
    if (!openPrivateStore()) {
        state.SkipWithError("cannot open the large store");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(QueueNumberStore(DB::instance()).getNextTurn());
    }
}
BENCHMARK(BM_ConfirmationQueueNumber)->Unit(benchmark::kMillisecond);

void BM_ConfirmationOfflineTenLines(benchmark::State& state) {
    if (!openPrivateStore()) {
        state.SkipWithError("cannot open the large store");
        return;
    }
    const QList<StoreProducts> products = ProductStore(DB::instance()).getProductsPaginated(10, 0);
    for (const StoreProducts& p : products) {
        if (!ProductStore(DB::instance()).updateProductCount(p.id, 1'000'000)) {
            state.SkipWithError("cannot set the stock");
            return;
        }
    }
    if (SettingsStore(DB::instance()).updateOnlineApp(false) == WriteResult::Failed) {
        state.SkipWithError("cannot switch the counter offline");
        return;
    }
    SafeBackgroundService bus;
    SearchedBarcodeState counter(offlineServices(bus));
    QString refusal;
    QObject::connect(&counter, &SearchedBarcodeState::notice,
                     [&refusal](CounterNotice, const QString& text, int) { refusal = text; });
    counter.getData();
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < products.size(); ++i) {
            counter.addProduct(products.at(i));
            counter.quantityTextEdited(i, QStringLiteral("1"));
        }
        state.ResumeTiming();
        counter.approveFactor();  // checks, numbers, the row and ten stock changes
        state.PauseTiming();
        if (!counter.isPrinting()) {
            state.SkipWithError(("the sale was not stored: " + refusal).toStdString().c_str());
            break;
        }
        counter.printSheetClosed();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ConfirmationOfflineTenLines)->Unit(benchmark::kMillisecond);

// The figures over a million invoices: how long the UI thread is held (the call) and how long
// the worker takes until the figures arrive.
void BM_StatisticsRefreshUiThread(benchmark::State& state) {
    if (!openPrivateStore()) {
        state.SkipWithError("cannot open the large store");
        return;
    }
    StatisticsProvider statistics;
    for (auto _ : state) {
        bool refreshed = false;
        const auto done = QObject::connect(&statistics, &StatisticsProvider::refreshed,
                                           [&refreshed] { refreshed = true; });
        QElapsedTimer clock;
        clock.start();
        statistics.refresh();
        const qint64 held = clock.nsecsElapsed();
        state.SetIterationTime(double(held) / 1e9);
        state.PauseTiming();
        while (!refreshed) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        QObject::disconnect(done);
        state.counters["worker_ms"] = double(clock.nsecsElapsed()) / 1e6;
        state.counters["today"] = double(statistics.todayInvoiceCount());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StatisticsRefreshUiThread)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// ---- Products and customers reaching the counter ----

// A counter on screen whose keys are fed to its key handler as the window would.
struct CounterOnScreen {
    SafeBackgroundService bus;
    QWidget window;
    SearchedBarcode* counter = nullptr;

    CounterOnScreen() {
        window.resize(1400, 900);
        counter = new SearchedBarcode(DB::instance(), QString(), offlineServices(bus), &window);
        counter->resize(window.size());
        window.show();
        QApplication::processEvents();
    }
    void type(const QString& code) {
        for (const QChar c : code) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + (c.unicode() - u'0'), Qt::NoModifier,
                            QString(c));
            counter->keyHandler()->_handleKey(press);
        }
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QElapsedTimer t;
        t.start();
        counter->keyHandler()->_handleKey(enter);
        handMs += t.nsecsElapsed() / 1e6;
        t.restart();
        QApplication::processEvents();
        paintMs += t.nsecsElapsed() / 1e6;
        ++n;
    }
    double handMs = 0, paintMs = 0;
    int n = 0;
};

// A scanner's burst from the key events to the line shown, for a barcode the shared product
// list holds and for one only the database has.
void BM_ScanToLineShown(benchmark::State& state) {
    if (!openPrivateStore()) {
        state.SkipWithError("cannot open the large store");
        return;
    }
    const bool held = state.range(0) == 1;
    const QList<StoreProducts>& list = holder().productList();
    QString code;
    if (held) {
        code = list.at(list.size() / 2).kID;
    } else {
        for (const StoreProducts& p :
             ProductStore(DB::instance()).getProductsPaginated(20, 90'000)) {
            if (!p.kID.isEmpty()) {
                code = p.kID;
                break;
            }
        }
    }
    if (code.isEmpty()) {
        state.SkipWithError("no barcode to scan");
        return;
    }
    CounterOnScreen screen;
    for (auto _ : state) {
        state.PauseTiming();
        screen.counter->state()._resetInvoice();
        QApplication::processEvents();
        state.ResumeTiming();
        screen.type(code);
    }
    if (screen.counter->state().cartItems().size() != 1) {
        state.SkipWithError("the scan added nothing");
    }
    state.counters["hand_ms"] = screen.handMs / std::max(1, screen.n);
    state.counters["events_ms"] = screen.paintMs / std::max(1, screen.n);
    state.SetLabel(held ? "in the shared list" : "database only");
}
BENCHMARK(BM_ScanToLineShown)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// One keystroke of the product search with its hits laid out under the field.
void BM_SearchKeystrokeWithHitsShown(benchmark::State& state) {
    if (!openPrivateStore()) {
        state.SkipWithError("cannot open the large store");
        return;
    }
    CounterOnScreen screen;
    InvoicePanel* panel = screen.counter->panel();
    const QStringList texts = {QStringLiteral("شیر 1"), QStringLiteral("قهوه 9999"),
                               QStringLiteral("6260000000077"), QStringLiteral("zzzz")};
    int i = 0;
    for (auto _ : state) {
        panel->productSearchField()->setText(texts.at(i++ % texts.size()));
        panel->runSearchNow();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_SearchKeystrokeWithHitsShown)->Unit(benchmark::kMillisecond);

// The grid: the next page of twenty, and a category switch (its first page).
void BM_GridNextPage(benchmark::State& state) {
    if (!openPrivateStore()) {
        state.SkipWithError("cannot open the large store");
        return;
    }
    SafeBackgroundService bus;
    SearchedBarcodeState counter(offlineServices(bus));
    counter._loadProducts(true);
    for (auto _ : state) {
        if (!counter.hasMoreProducts() || counter.gridProducts().size() > 2000) {
            state.PauseTiming();
            counter._loadProducts(true);
            state.ResumeTiming();
        }
        counter._loadProducts();
    }
}
BENCHMARK(BM_GridNextPage)->Unit(benchmark::kMillisecond);

void BM_GridCategorySwitch(benchmark::State& state) {
    if (!openPrivateStore()) {
        state.SkipWithError("cannot open the large store");
        return;
    }
    SafeBackgroundService bus;
    SearchedBarcodeState counter(offlineServices(bus));
    counter._loadCategories();
    QList<std::optional<QString>> choices{std::nullopt};
    for (const QString& category : counter.categories()) {
        choices.append(category);
    }
    int i = 0;
    for (auto _ : state) {
        counter._onCategorySelected(choices.at(i++ % choices.size()));
    }
    state.counters["categories"] = double(counter.categories().size());
}
BENCHMARK(BM_GridCategorySwitch)->Unit(benchmark::kMillisecond);

// The customer search over the store's customers (20k): digits, a name part, a phone part, and
// a text that matches nobody (the whole table is read).
void BM_CustomerSearch(benchmark::State& state) {
    if (!openPrivateStore()) {
        state.SkipWithError("cannot open the large store");
        return;
    }
    const QStringList texts = {QStringLiteral("12"),       QStringLiteral("مشتری 19"),
                               QStringLiteral("0912"),     QStringLiteral("zzzzzz"),
                               QStringLiteral("77777777"), QStringLiteral("99999")};
    const QString text = texts.at(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(SearchedBarcodeState::searchStoreUsers(text));
    }
    state.SetLabel(text.toStdString());
    state.counters["customers"] =
        DB::instance().selectValue(QStringLiteral("SELECT COUNT(*) FROM StoreUsers")).toDouble();
}
BENCHMARK(BM_CustomerSearch)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// A picker page (fifty) in each of the ten orderings, the first page and one deep in the list.
void BM_PickerPage(benchmark::State& state) {
    if (!openPrivateStore()) {
        state.SkipWithError("cannot open the large store");
        return;
    }
    const auto& ordering = AllProductForOrder::orderings().at(state.range(0));
    const int offset = int(state.range(1));
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            ProductStore(DB::instance())
                .getProductsPaginated(AllProductForOrder::kPageSize, offset, *ordering.order));
    }
    state.SetLabel(ordering.label.toStdString());
}
BENCHMARK(BM_PickerPage)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 9, 1), {0, 500}})
    ->Unit(benchmark::kMillisecond);

// The best-seller page over a million invoices: the wait until the ids arrive and the rows
// read, unfiltered, by a name part, and within a category.
void BM_BestSellerPage(benchmark::State& state) {
    if (!openPrivateStore()) {
        state.SkipWithError("cannot open the large store");
        return;
    }
    const QStringList categories = ProductStore(DB::instance()).getDistinctCategories();
    const QString search = state.range(0) == 1 ? QStringLiteral("شیر") : QString();
    const std::optional<QString> category = state.range(0) == 2 && !categories.isEmpty()
                                                ? std::optional<QString>(categories.first())
                                                : std::nullopt;
    for (auto _ : state) {
        const auto ids =
            ProductStore(DB::instance())
                .bestSellerPageAsync(search, category, AllProductForOrder::kPageSize, 0)
                .result();
        benchmark::DoNotOptimize(ProductStore(DB::instance()).getProductsByIds(ids.value));
    }
    state.SetLabel(state.range(0) == 0 ? "all" : (state.range(0) == 1 ? "name" : "category"));
}
BENCHMARK(BM_BestSellerPage)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, BenchApp::Widgets);
}
