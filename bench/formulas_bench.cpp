#include "support/bench_main.h"
#include "db/db.h"
#include "screens/init_store_product/add_init_store_product_formula.h"
#include "services/formula_backup.h"
#include "support/store_generator.h"
#include "db/raw_material_store.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

// The formula list on the large store with 5k raw materials and 10k formulas of 3 to 8 lines.

namespace {

void openStore() {
    DB& db = DB::instance();
    const QString folder = StoreGenerator::largeStoreFolder();
    if (!db.isOpen() || db.filePath() != QDir(folder).filePath(DB::kFileName)) {
        db.open(folder);
    }
    if (!StoreGenerator::ensureRawMaterialsAndFormulas()) {
        qFatal("could not add the formulas to the benchmark store");
    }
}

// A page of 50 with the cost of each row, at the start and deep in the list.
void BM_FormulaListPageWithCosts(benchmark::State& state) {
    openStore();
    // The list goes on after its last loaded row: the row that many formulas in.
    const qint64 after =
        state.range(0) == 0
            ? 0
            : DB::instance()
                  .selectValue(QStringLiteral("SELECT id FROM StoreInitProductFormula ORDER BY id "
                                              "LIMIT 1 OFFSET ?"),
                               {qint64(state.range(0) - 1)})
                  .toLongLong();
    for (auto _ : state) {
        bool ok = false;
        const auto rows =
            AddInitStoreProductFormula::readPage(DB::instance(), after, QString(), &ok);
        if (!ok || rows.size() != 50) {
            state.SkipWithError("page not read");
        }
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_FormulaListPageWithCosts)->Arg(0)->Arg(5000)->Arg(9950)->Unit(benchmark::kMillisecond);

// A search by product name: a common word, a rare name and one that matches nothing.
void BM_FormulaListSearchPage(benchmark::State& state) {
    openStore();
    const QStringList texts = {QStringLiteral("کیک"), QStringLiteral("شیر 99991"),
                               QStringLiteral("هیچ")};
    const QString text = texts.at(int(state.range(0)));
    for (auto _ : state) {
        bool ok = false;
        benchmark::DoNotOptimize(
            AddInitStoreProductFormula::readPage(DB::instance(), 0, text, &ok));
        if (!ok) {
            state.SkipWithError("search failed");
        }
    }
}
BENCHMARK(BM_FormulaListSearchPage)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// Opening the list: the screen built and its first page shown.
void BM_OpenFormulaList(benchmark::State& state) {
    openStore();
    for (auto _ : state) {
        auto* list = new AddInitStoreProductFormula(DB::instance());
        list->resize(900, 800);
        list->show();
        while (list->isLoading()) {
            QApplication::processEvents();
        }
        QApplication::processEvents();
        state.PauseTiming();
        delete list;
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenFormulaList)->Unit(benchmark::kMillisecond);

// A full backup: every listed formula read and written to the file.
void BM_FullBackup(benchmark::State& state) {
    openStore();
    QTemporaryDir documents;
    for (auto _ : state) {
        bool ok = false;
        const auto formulas = RawMaterialStore(DB::instance()).getAllListedFormulas(&ok);
        const auto written =
            formulabackup::writeBackup(formulas, QDate(2025, 3, 21), documents.path());
        if (!ok || written.path.isEmpty()) {
            state.SkipWithError("backup failed");
        }
        state.counters["formulas"] = double(formulas.size());
    }
}
BENCHMARK(BM_FullBackup)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, BenchApp::Widgets);
}
