// One sale's detail and the offline queue on the large store (100k products, 1M invoices):
// opening the detail of a 20-line sale (each row reads its product) until it has loaded and
// drawn, and opening the queue page with 5,000 sales kept offline until its first page shows.
//
// The queue needs unregistered sales, so the benchmarks run on a private copy of the large store.
#include "support/bench_main.h"
#include "components/message_recorder.h"
#include "db/db.h"
#include "screens/invoice/detail/not_invoices_list.h"
#include "screens/invoice/detail/store_invoice_detail.h"
#include "services/sync_service.h"
#include "support/store_generator.h"
#include "db/product_store.h"
#include "db/sale_invoice_store.h"
#include "db/settings_store.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWidget>

#include <benchmark/benchmark.h>

namespace {

// The look-up under this id decides whether the detail sale has to be seeded, so changing it makes
// an existing private copy gain a second such sale.
constexpr qint64 kDetailId = 9'000'000'001;
// Offline sale n gets this base plus n as its id, so the seeded block runs from
// 17'500'000'000'000'000 to 17'500'000'000'004'999, well inside a qint64.
constexpr qint64 kOfflineBase = 17'500'000'000'000'000;
constexpr int kOfflineSales = 5000;

// Both benchmarks call this first, and whichever runs first does the work, because an open
// database returns at once. The seeding goes into a fixed folder under the temp directory, so it
// outlives the process and later runs find it there.
bool openPrivateStore() {
    if (DB::instance().isOpen()) {
        return true;
    }
    const QString shared = StoreGenerator::largeStoreFolder();
    DB::instance().close();
    const QString folder = QDir::temp().filePath(QStringLiteral("solvanta-invoice-detail-bench"));
    const QString file = QDir(folder).filePath(DB::kFileName);
    // The copy is made only when the file is absent, because copying over it would cost time and
    // drop the seeded sales. The folder has to exist beforehand, since QFile::copy does not create
    // directories.
    if (!QFile::exists(file)) {
        QDir().mkpath(folder);
        if (!QFile::copy(QDir(shared).filePath(DB::kFileName), file)) {
            return false;
        }
    }
    if (!DB::instance().open(folder) || !SettingsStore(DB::instance()).insertDefaultSettings()) {
        return false;
    }
    // A 20-line sale of real products and 5,000 sales kept offline, made once.
    DB& db = DB::instance();
    // A later run on the same copy finds the sale by its id and skips this block, so the insert
    // happens once per copy.
    if (!SaleInvoiceStore(db).getStoreMainInvoiceById(kDetailId)) {
        QJsonArray lines;
        // The lines carry the ids of stored products, taken from the first 20 at offset 0. Made-up
        // ids would leave the detail's rows without a product to read.
        for (const StoreProducts& p : ProductStore(db).getProductsPaginated(20, 0)) {
            lines.append(QJsonObject{{"productId", p.id},
                                     {"name", p.name},
                                     {"basePrice", p.price},
                                     {"productionPrice", p.productionPrice},
                                     {"count", 2},
                                     {"off", 5}});
        }
        StoreMainInvoice sale;
        sale.id = kDetailId;
        sale.seqId = 1;
        sale.date = QStringLiteral("2025-03-07");
        sale.time = QStringLiteral("10:00");
        sale.phone = QStringLiteral("09120000001");
        // All the lines travel as one compact JSON text in a single field of the sale, not as
        // separate rows.
        sale.allOrders = QString::fromUtf8(QJsonDocument(lines).toJson(QJsonDocument::Compact));
        sale.paymentItems = QStringLiteral("{}");
        if (!SaleInvoiceStore(db).insertStoreMainInvoice(sale)) {
            return false;
        }
    }
    // The count decides for the whole block: with 5,000 or more unregistered sales nothing is
    // added, and with fewer the full run from n = 0 is inserted.
    if (SaleInvoiceStore(db).countUnregisteredInvoices() < kOfflineSales) {
        // One transaction around all 5,000 inserts spares a commit for each row. The first failed
        // insert returns false from the lambda, which ends the loop and makes the whole set-up
        // report failure.
        const bool ok = db.transaction([&db] {
            for (int n = 0; n < kOfflineSales; ++n) {
                StoreMainInvoice sale;
                sale.id = kOfflineBase + n;
                sale.seqId = n;
                sale.date = QStringLiteral("2025-03-08");
                sale.time = QStringLiteral("11:00");
                sale.allOrders = QStringLiteral("[]");
                sale.finalPrice = 30000;
                // Each sale gets its own text here, for example "bench-pay-7" for n = 7.
                sale.paymentItems = QStringLiteral("bench-pay-%1").arg(n);
                sale.isRegistered = false;
                if (!SaleInvoiceStore(db).insertStoreMainInvoice(sale)) {
                    return false;
                }
            }
            return true;
        });
        if (!ok) {
            return false;
        }
    }
    return true;
}

InvoiceScreenServices quietServices() {
    // The message cards are not drawn while timing.
    setMessageRecorder([](QWidget*, MessageType, const QString&, int) {});
    return InvoiceScreenServices{};
}

void BM_OpenDetailOfTwentyLineSale(benchmark::State& state) {
    if (!openPrivateStore()) {
        state.SkipWithError("cannot open the large store");
        return;
    }
    // The sale is read and converted once, before the loop, so this look-up stays out of the
    // measured time.
    const InvoiceDetailInput input = InvoiceDetailInput::fromInvoice(
        *SaleInvoiceStore(DB::instance()).getStoreMainInvoiceById(kDetailId));
    for (auto _ : state) {
        QWidget window;
        window.resize(1280, 860);
        // The window owns the detail as its parent, so the detail is destroyed with the window at
        // the end of each iteration. That teardown falls inside the measured time.
        auto* detail = new StoreInvoiceDetail(DB::instance(), input, quietServices(), &window);
        detail->resize(window.size());
        window.show();
        // Events have to be pumped here because the page lives on this thread; blocking instead
        // would keep queued results and paint events from reaching it.
        while (detail->isLoading()) {
            QApplication::processEvents();
        }
        // One more pass lets the repaint requested by the finished load happen before the
        // iteration ends.
        QApplication::processEvents();
        benchmark::DoNotOptimize(detail->total());
    }
}
BENCHMARK(BM_OpenDetailOfTwentyLineSale)->Unit(benchmark::kMillisecond);

void BM_OpenQueueWithFiveThousandOffline(benchmark::State& state) {
    if (!openPrivateStore()) {
        state.SkipWithError("cannot open the large store");
        return;
    }
    // The service is built outside the loop and outlives each page, which receives a pointer to
    // it.
    SyncService sync{SyncBackend{}};
    for (auto _ : state) {
        QWidget window;
        window.resize(1280, 860);
        PreInvoicesServices services;
        services.screen = quietServices();
        services.sync = &sync;
        auto* page = new PreInvoices(DB::instance(), services, &window);
        page->resize(window.size());
        window.show();
        // A single pass of the event loop, with no wait on a loading flag, bounds what this
        // benchmark measures.
        QApplication::processEvents();
        benchmark::DoNotOptimize(page->invoices().size());
    }
}
BENCHMARK(BM_OpenQueueWithFiveThousandOffline)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, BenchApp::Widgets);
}
