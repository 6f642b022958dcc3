// The supplier-order hub and list pages read the whole InvoiceModels table on the UI thread:
// with 2,000 orders the read and the sorting (the hub) or filtering with Jalali dates (a list
// page) must stay under 5 ms; also the hub from being made to its cards drawn.
#include "support/bench_main.h"
#include "constants.h"
#include "db/db.h"
#include "screens/checkout/all_orders_category.h"
#include "screens/checkout/views/order_list_page.h"
#include "services/supplier_orders.h"
#include "db/purchase_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

namespace {

constexpr int kOrders = 2000;

bool openOrders(benchmark::State& state) {
    static bool ready = false;
    if (ready) {
        return true;
    }
    const QString folder = QDir::tempPath() + QStringLiteral("/solvanta-supplier-orders-bench");
    QDir(folder).removeRecursively();
    if (!DB::instance().open(folder)) {
        state.SkipWithError("cannot open the database");
        return false;
    }
    const QStringList states = {
        QStringLiteral("در انتظار تایید"), QStringLiteral("تایید شده فروشگاه"),
        QStringLiteral("در حال پردازش"),   QStringLiteral("در حال ارسال"),
        QStringLiteral("دریافت شده"),      QStringLiteral("لغو شده"),
        QStringLiteral("نامعلوم")};
    const bool written = DB::instance().transaction([&] {
        for (int i = 1; i <= kOrders; ++i) {
            InvoiceModels order;
            order.id = 100000 + i;
            order.logo = QStringLiteral("/media/logos/%1.png").arg(i % 40);
            order.firstProduct = QStringLiteral("کالای شماره %1").arg(i);
            order.provider = QStringLiteral("تامین‌کننده %1").arg(i % 60);
            order.finalPrice = 150000 + i * 10;
            order.date = QDate(2024, 1, 1).addDays(i % 400).toString(Qt::ISODate);
            order.referenceId = QStringLiteral("0");
            order.cancelText = QStringLiteral("0");
            order.situation = states[i % states.size()];
            if (!PurchaseStore(DB::instance()).insertInvoiceModel(order)) {
                return false;
            }
        }
        return true;
    });
    if (!written) {
        state.SkipWithError("cannot write the orders");
        return false;
    }
    ready = true;
    return true;
}

// The hub's load read on the UI thread's own connection: read every row, sort into the six states
// and publish the shared lists.
void BM_HubLoad(benchmark::State& state) {
    if (!openOrders(state)) {
        return;
    }
    for (auto _ : state) {
        const ReadResult<QList<InvoiceModels>> rows =
            PurchaseStore(DB::instance()).readAllInvoiceModels();
        supplierorders::publishSorted(supplierorders::sortByState(rows.value));
        benchmark::DoNotOptimize(rows.value.size());
    }
}
BENCHMARK(BM_HubLoad)->Unit(benchmark::kMillisecond);

// What of the hub's load stays on the UI thread now that the read runs on a worker: sorting the
// 2,000 records into the six states and publishing the lists.
void BM_HubSortOnUiThread(benchmark::State& state) {
    if (!openOrders(state)) {
        return;
    }
    const QList<InvoiceModels> rows = PurchaseStore(DB::instance()).readAllInvoiceModels().value;
    for (auto _ : state) {
        supplierorders::publishSorted(supplierorders::sortByState(rows));
        benchmark::DoNotOptimize(constants::waitingInvoice().size());
    }
}
BENCHMARK(BM_HubSortOnUiThread)->Unit(benchmark::kMillisecond);

// The same for a list page: one state's rows with their dates made Jalali.
void BM_ListFilterOnUiThread(benchmark::State& state) {
    if (!openOrders(state)) {
        return;
    }
    const QList<InvoiceModels> rows = PurchaseStore(DB::instance()).readAllInvoiceModels().value;
    for (auto _ : state) {
        const QList<InvoiceModels> shown =
            supplierorders::rowsOfState(rows, supplierorders::OrderState::Waiting);
        benchmark::DoNotOptimize(shown.size());
    }
}
BENCHMARK(BM_ListFilterOnUiThread)->Unit(benchmark::kMillisecond);

// The hub's load as a whole, read on a worker connection and sorted on the UI thread.
void BM_HubLoadThroughWorker(benchmark::State& state) {
    if (!openOrders(state)) {
        return;
    }
    for (auto _ : state) {
        const ReadResult<QList<InvoiceModels>> rows =
            PurchaseStore(DB::instance()).readAllInvoiceModelsAsync().result();
        supplierorders::publishSorted(supplierorders::sortByState(rows.value));
        benchmark::DoNotOptimize(rows.value.size());
    }
}
BENCHMARK(BM_HubLoadThroughWorker)->Unit(benchmark::kMillisecond);

// A list page's load: read every row and keep one state's, their dates made Jalali.
void BM_ListPageLoad(benchmark::State& state) {
    if (!openOrders(state)) {
        return;
    }
    for (auto _ : state) {
        const ReadResult<QList<InvoiceModels>> rows =
            PurchaseStore(DB::instance()).readAllInvoiceModels();
        const QList<InvoiceModels> shown =
            supplierorders::rowsOfState(rows.value, supplierorders::OrderState::Waiting);
        benchmark::DoNotOptimize(shown.size());
    }
}
BENCHMARK(BM_ListPageLoad)->Unit(benchmark::kMillisecond);

// The hub from being made to its figures and cards drawn.
void BM_HubOpens(benchmark::State& state) {
    if (!openOrders(state)) {
        return;
    }
    for (auto _ : state) {
        checkout::AllOrdersCategory hub(DB::instance());
        hub.resize(1280, 860);
        hub.show();
        bool loaded = false;
        QObject::connect(&hub, &checkout::AllOrdersCategory::loaded, [&] { loaded = true; });
        while (!loaded) {
            QCoreApplication::processEvents();
        }
        benchmark::DoNotOptimize(hub.count(supplierorders::OrderState::Waiting));
    }
}
BENCHMARK(BM_HubOpens)->Unit(benchmark::kMillisecond);

// The awaiting list page (the largest, with the rows of unknown states) from made to its first
// screenful of cards (the rest follow a batch per turn of the event loop).
void BM_ListPageOpens(benchmark::State& state) {
    if (!openOrders(state)) {
        return;
    }
    for (auto _ : state) {
        std::unique_ptr<checkout::OrderListPage> page(
            checkout::OrderListPage::create(DB::instance(), supplierorders::OrderState::Waiting));
        page->resize(1280, 860);
        page->show();
        bool loaded = false;
        QObject::connect(page.get(), &checkout::OrderListPage::loaded, [&] { loaded = true; });
        while (!loaded) {
            QCoreApplication::processEvents();
        }
        benchmark::DoNotOptimize(page->invoices().size());
    }
}
BENCHMARK(BM_ListPageOpens)->Unit(benchmark::kMillisecond);

// The longest single turn of the event loop while the awaiting page builds all its cards: how
// long the window can stand still.
void BM_ListPageLongestTurn(benchmark::State& state) {
    if (!openOrders(state)) {
        return;
    }
    for (auto _ : state) {
        std::unique_ptr<checkout::OrderListPage> page(
            checkout::OrderListPage::create(DB::instance(), supplierorders::OrderState::Waiting));
        page->resize(1280, 860);
        page->show();
        bool built = false;
        QObject::connect(page.get(), &checkout::OrderListPage::cardsBuilt, [&] { built = true; });
        qint64 longest = 0;
        while (!built) {
            QElapsedTimer turn;
            turn.start();
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents,
                                            50);
            longest = std::max(longest, turn.nsecsElapsed());
        }
        state.SetIterationTime(double(longest) / 1e9);
    }
}
BENCHMARK(BM_ListPageLongestTurn)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, BenchApp::Widgets);
}
