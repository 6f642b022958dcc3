// The edit-product sheet on the large store (100k products, 1M invoices): how long a card tap
// takes to read the product and paint the opened sheet; how long from the approval event of a
// save to the sheet closed and the product list reloaded; and the serial card's PNG export.
#include "bus/bus_events.h"
#include "components/custom_modal_bottom_sheet.h"
#include "components/message_recorder.h"
#include "db/db.h"
#include "providers/access_gate.h"
#include "screens/store_products/all_store_products.h"
#include "screens/store_products/edite_store_product.h"
#include "screens/store_products/product_list_model.h"
#include "services/barcode_card.h"
#include "services/http_client.h"
#include "support/bench_main.h"
#include "support/store_generator.h"
#include "db/product_store.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmap>
#include <QTemporaryDir>

namespace {

DB& largeStore() {
    static bool opened = false;
    if (!opened) {
        DB::instance().open(StoreGenerator::largeStoreFolder());
        opened = true;
    }
    return DB::instance();
}

// Requests go to a closed port: the category look-up fails on its own time, as a slow
// server's would, without holding up the sheet.
HttpClient& closedPortClient() {
    static HttpClient* client = [] {
        auto* c = new HttpClient;
        c->setBaseAddress([] { return QStringLiteral("http://127.0.0.1:9/"); });
        return c;
    }();
    return *client;
}

SafeBackgroundService& quietBus() {
    static SafeBackgroundService bus;
    return bus;
}

ProductSheetPorts quietPorts() {
    ProductSheetPorts ports;
    ports.bus = &quietBus();
    ports.http = []() -> HttpClient& { return closedPortClient(); };
    // The message cards are not drawn while timing.
    setMessageRecorder([](QWidget*, MessageType, const QString&, int) {});
    ports.isOnline = [](QWidget*) { return true; };
    return ports;
}

qint64 someProductId() {
    return largeStore()
        .selectRows(QStringLiteral("SELECT id FROM StoreProducts ORDER BY id DESC LIMIT 1 "
                                   "OFFSET 50000"))
        .value(0)
        .value(QStringLiteral("id"))
        .toLongLong();
}

// From the tap to the first painted frame: the product read by id and the sheet built.
void BM_SheetOpens(benchmark::State& state) {
    largeStore();
    const qint64 id = someProductId();
    QPixmap frame(1150, int(900 * 0.86));
    for (auto _ : state) {
        const std::optional<StoreProducts> product =
            ProductStore(DB::instance()).getProductById(id);
        auto* sheet = new EditeStoreProduct(DB::instance(), *product, quietPorts());
        sheet->resize(frame.size());
        sheet->render(&frame);
        benchmark::DoNotOptimize(sheet->finalPrice());
        state.PauseTiming();
        delete sheet;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SheetOpens)->Unit(benchmark::kMillisecond);

// A save is waiting; its approval event is raised: until the sheet has closed and the list
// under it has reloaded its first page.
void BM_ApprovalReachesSheetAndList(benchmark::State& state) {
    largeStore();
    QWidget window;
    window.resize(1280, 900);
    AllStoreProductsPorts listPorts;
    accessgate::setFlagReader([](AccessFlag) { return FlagAnswer::Granted; });
    EditeStoreProduct* open = nullptr;
    listPorts.openSheet = [&](QWidget* context, const QString&, qint64 id,
                              std::function<void(const QVariant&)> done) {
        open = new EditeStoreProduct(
            DB::instance(), *ProductStore(DB::instance()).getProductById(id), quietPorts());
        customModalBottomSheet(context, open, std::move(done));
    };
    auto* page = new AllStoreProducts(DB::instance(), listPorts, &window);
    page->resize(window.size());
    window.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        state.PauseTiming();
        bool reloaded = false;
        const auto connection = QObject::connect(&page->model(), &QAbstractItemModel::modelReset,
                                                 [&] { reloaded = true; });
        page->tapCard(0);
        const qint64 id = open->productId();
        open->save();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        quietBus().invoke(busevent::approvedUpdateStoreProduct, {{"productId", id}});
        while (!reloaded) {
            QCoreApplication::processEvents();
        }
        state.PauseTiming();
        QObject::disconnect(connection);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ApprovalReachesSheetAndList)->Unit(benchmark::kMillisecond);

// The serial card drawn at three times its size and written as PNG.
void BM_BarcodeExport(benchmark::State& state) {
    QTemporaryDir folder;
    for (auto _ : state) {
        benchmark::DoNotOptimize(barcodecard::exportPng(folder.path(),
                                                        QStringLiteral("چای سبز گلستان ۵۰۰ گرمی"),
                                                        QStringLiteral("25121300042")));
    }
}
BENCHMARK(BM_BarcodeExport)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, BenchApp::Widgets);
}
