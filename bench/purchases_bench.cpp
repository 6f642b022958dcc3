// The purchase screens on the large store (100k products, 1M invoices): a barcode reader's Enter
// until the line is on screen (for a product among the 500 held ones and for one only the
// database has), the entry's opening, and the detail and edit sheet of a 200-line purchase.
#include "support/bench_main.h"
#include "db/db.h"
#include "providers/notifier_store_products.h"
#include "screens/store_products/add_new_store_factor.h"
#include "screens/store_provider/check_detail.h"
#include "screens/store_provider/edit_check.h"
#include "services/purchase_invoice.h"
#include "support/store_generator.h"
#include "db/product_store.h"
#include "db/purchase_store.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

constexpr qint64 kPurchaseId = 990'001;  // the benchmark's own purchase in the shared store

struct Fixture {
    SafeBackgroundService bus;
    NotifierStoreProducts held{bus};

    Fixture() {
        DB& db = DB::instance();
        db.open(StoreGenerator::largeStoreFolder());
        held.setProducts(ProductStore(db).getProductsPaginated(500, 0));
        QJsonArray lines;
        for (int i = 0; i < 200; ++i)
            lines.append(QJsonObject{{"productId", 1000 + i * 37},
                                     {"count", 2.0},
                                     {"salePrice", 12000},
                                     {"productionPrice", 9000},
                                     {"productName", "x"},
                                     {"productUnit", "عدد"}});
        StoreCheck check;
        check.id = kPurchaseId;
        check.storeProviderId = 0;
        check.factorCode = QStringLiteral("B-1");
        check.allLogs = QString::fromUtf8(QJsonDocument(lines).toJson(QJsonDocument::Compact));
        check.addedDate = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
        check.date = QStringLiteral("2025/3/1");
        check.isPassed = 1;
        if (!PurchaseStore(db).addStoreCheck(check))
            qFatal("could not store the benchmark purchase");
    }
    // The purchase stays in the shared store under its fixed id; each run replaces it.

    PurchasePorts ports() {
        PurchasePorts p;
        p.bus = &bus;
        p.isOnline = [](QWidget*) { return true; };
        p.products = [this](QWidget*) { return &held; };
        p.storeType = [] { return QString(); };
        p.close = [](QWidget*, const QVariant&) {};
        return p;
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

QString serialOf(qint64 id) {
    return QStringLiteral("626%1").arg(id, 10, 10, QLatin1Char('0'));
}

// Enter of a reader to the line drawn, on an invoice that already has 60 lines: range(0) 1 = a
// product only the database holds.
void BM_ReaderEnterToLine(benchmark::State& state) {
    Fixture& f = fixture();
    AddNewStoreFactor screen(DB::instance(), QString(), 0, f.ports());
    screen.resize(1200, 800);
    screen.show();
    for (int i = 0; i < 60; ++i) screen.addProductToFactor(f.held.productList().at(i));
    QCoreApplication::processEvents();
    const bool databaseOnly = state.range(0) == 1;
    // The held list is the newest 500 (ids 99,501..100,000); older ids are in the database only.
    qint64 id = databaseOnly ? 10 : 99'600;
    for (auto _ : state) {
        for (const QChar c : serialOf(id++)) screen.handleKeyLabel(QString(c));
        screen.handleKeyLabel(QStringLiteral("Enter"));
        QCoreApplication::sendPostedEvents();
        screen.repaint();
        if (screen.lines().size() != 61)
            state.SkipWithError("no line added");
        state.PauseTiming();
        screen.pressDelete(60);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReaderEnterToLine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_EntryOpens(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        AddNewStoreFactor screen(DB::instance(), QString(), 0, f.ports());
        screen.resize(1200, 800);
        screen.show();
        screen.repaint();
    }
}
BENCHMARK(BM_EntryOpens)->Unit(benchmark::kMillisecond);

void BM_DetailOpens200Lines(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        CheckDetail detail(DB::instance(), kPurchaseId, f.ports());
        detail.resize(1200, 800);
        detail.show();
        detail.repaint();
        if (detail.stored().lines.size() != 200)
            state.SkipWithError("purchase not read");
    }
}
BENCHMARK(BM_DetailOpens200Lines)->Unit(benchmark::kMillisecond);

void BM_EditOpens200Lines(benchmark::State& state) {
    Fixture& f = fixture();
    const StoreCheck copy =
        purchase::displayCopy(*PurchaseStore(DB::instance()).getStoreCheckById(kPurchaseId));
    for (auto _ : state) {
        EditCheck edit(DB::instance(), copy, f.ports());
        edit.resize(1200, 800);
        edit.show();
        edit.repaint();
        if (edit.lines().size() != 200)
            state.SkipWithError("purchase not read");
    }
}
BENCHMARK(BM_EditOpens200Lines)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    const int result = runBenchmarks(argc, argv, BenchApp::Widgets);
    return result;
}
namespace {
// The reading alone (the record, its 200 lines and their products), without widgets.
void BM_Read200Lines(benchmark::State& state) {
    fixture();
    for (auto _ : state) {
        const auto stored = PurchaseStore(DB::instance()).getStoreCheckById(kPurchaseId);
        benchmark::DoNotOptimize(purchase::detailLines(stored->allLogs).lines.size());
    }
}
BENCHMARK(BM_Read200Lines)->Unit(benchmark::kMillisecond);
}  // namespace
