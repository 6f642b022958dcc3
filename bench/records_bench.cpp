// Record queries on a large store: 100k products, 1M invoices, 20k customers.
// Most figures use the shared large store (support/store_generator). A second store, generated
// once into SOLVANTA_BENCH_DIR (default /tmp/solvanta-bench-sold), has the shapes that store
// lacks: three devices, offline invoices and one category holding half the catalogue; the
// sold-line figures are taken on both.
#include "support/bench_main.h"
#include "db/db.h"
#include "support/store_generator.h"
#include "db/customer_store.h"
#include "db/product_store.h"
#include "db/sale_invoice_store.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <cstdio>
#include <optional>

namespace {

// These sizes fill the shapes store and also bound the random ids and phones of the timed
// look-ups, which run on the shared store too, so they have to fit both. Changing them does not
// alter a shapes store that already exists on disk, because generateStore runs only when its file
// is missing.
constexpr int kProducts = 100000;
constexpr int kInvoices = 1000000;
constexpr int kCustomers = 20000;
const QStringList kDevices = {"D1", "D2", "D3"};
// A generated name takes two independent picks from these sixteen words, so a given word appears
// in about 31 of 256 names (1 - (15/16)^2).
const QStringList kWords = {"شیر", "نان", "پنیر", "ماست", "چای",  "قهوه",  "برنج",  "روغن",
                            "شکر", "نمک", "کره",  "عسل",  "Cola", "Pepsi", "Chips", "Cake"};

QString benchFolder() {
    const QString dir =
        qEnvironmentVariable("SOLVANTA_BENCH_DIR", QStringLiteral("/tmp/solvanta-bench-sold"));
    QDir().mkpath(dir);
    return dir;
}

// Pads the customer number to seven digits: 42 becomes 09120000042. The generator and the look-ups
// share this function, which is what makes a drawn phone match a stored one; a new format would
// miss the rows of an existing store.
QString phoneOf(int customer) {
    return QStringLiteral("0912%1").arg(customer, 7, 10, QLatin1Char('0'));
}

// Fills an empty store through raw batched inserts in one transaction per table.
void generateStore(DB& db) {
    // The fixed seed makes a newly generated store come out the same each time. Adding, removing
    // or moving one draw below shifts the values of the draws after it.
    QRandomGenerator rng(47);
    QSqlDatabase connection = db.database();
    // This transaction stays open across the three tables until the commit at the end, so
    // 1,120,000 inserts cost one commit.
    connection.transaction();
    {
        // Values are bound by position, so the order of the addBindValue calls has to match the
        // question marks. The block ends the query's life before the next one is prepared.
        QSqlQuery q(connection);
        q.prepare(QStringLiteral(
            "INSERT INTO StoreProducts (id, name, items, count, pCount, unit, expired, price, off, "
            "productionPrice, finalPrice, saleCount, pSaleCount, kID, image, category) VALUES (?, ?, '{}', ?, ?, 'عدد', '', ?, ?, ?, 0, 0, 0, ?, '', ?)"));
        for (int i = 1; i <= kProducts; ++i) {
            const QString name = kWords[rng.bounded(kWords.size())] + QLatin1Char(' ') +
                                 kWords[rng.bounded(kWords.size())] + QStringLiteral(" %1").arg(i);
            const double count = rng.bounded(500);
            const qint64 price = 1000 * (1 + rng.bounded(500));
            q.addBindValue(i);
            q.addBindValue(name);
            q.addBindValue(count);
            q.addBindValue(count);
            q.addBindValue(price);
            // About one product in four gets a discount draw of 0 to 29; the others have 0. The
            // production price on the next line stays a whole number because prices are multiples
            // of 1000: 12000 gives 8400.
            q.addBindValue(rng.bounded(4) == 0 ? rng.bounded(30) : 0);
            q.addBindValue(price * 7 / 10);
            // Product 42 gets SKU00000042. The barcode look-ups below search for serials starting
            // with 626, which this store does not hold, so they run on the shared store.
            q.addBindValue(QStringLiteral("SKU%1").arg(i, 8, 10, QLatin1Char('0')));
            // Even ids share one category, which gives it 50,000 products; odd ids are spread over
            // 40 others, about 1,250 in each. The first is the half-catalogue case of
            // BM_ProductCategoryFirstPage.
            q.addBindValue(i % 2 ? QStringLiteral("دسته %1").arg(rng.bounded(40))
                                 : QStringLiteral("دسته بزرگ"));
            q.exec();
        }
    }
    {
        QSqlQuery q(connection);
        q.prepare(
            QStringLiteral("INSERT INTO StoreUsers (id, seqId, name, phone, selected, lottery, "
                           "address) VALUES (?, ?, ?, ?, 1, 0, '')"));
        for (int i = 1; i <= kCustomers; ++i) {
            q.addBindValue(i);
            q.addBindValue(i);
            q.addBindValue(QStringLiteral("مشتری %1").arg(i));
            q.addBindValue(phoneOf(i));
            q.exec();
        }
    }
    {
        QSqlQuery q(connection);
        q.prepare(QStringLiteral(
            "INSERT INTO StoreMainInvoices (id, seqId, turn, off, clubOff, phone, paymentItems, "
            "date, time, allOrders, debt, hasDebt, finalPrice, remindPrice, selected, "
            "isRegistered, deviceCode) VALUES (?, ?, ?, 0, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, "
            "?)"));
        const QDate first(2023, 1, 1);
        // One counter per entry of kDevices, so each device numbers its invoices from 1 on its
        // own.
        int seq[3] = {0, 0, 0};
        for (int i = 1; i <= kInvoices; ++i) {
            const int device = rng.bounded(3);
            // Spreads the invoices evenly over two years, about 1,370 a day, with dates that never
            // go back as ids grow. Integer division gives invoice 1 an offset of 0 days, invoice
            // 500,000 an offset of 365 and the last one 730.
            const QDate date = first.addDays(qint64(i) * 730 / kInvoices);
            const bool hasCustomer = rng.bounded(3) == 0;
            // Debt needs a customer, because the debt queries go by phone. One invoice in three
            // has a customer and one in ten of those has debt, so about 33,000 invoices carry
            // debt.
            const bool hasDebt = hasCustomer && rng.bounded(10) == 0;
            QString lines = QStringLiteral("[");
            const int lineCount = 1 + rng.bounded(4);
            qint64 total = 0;
            for (int l = 0; l < lineCount; ++l) {
                const int product = 1 + rng.bounded(kProducts);
                const int count = 1 + rng.bounded(3);
                // Uses the same 10000 as the line's basePrice, with no discount, so the invoice
                // total agrees with its lines: counts of 2 and 3 give 50000.
                total += count * 10000;
                lines += QStringLiteral(
                             R"(%1{"count":%2,"name":"کالا","productId":%3,"basePrice":10000,)"
                             R"("off":0,"productionPrice":7000})")
                             .arg(l ? "," : "")
                             .arg(count)
                             .arg(product);
            }
            lines += QLatin1Char(']');
            // Leaves the last 21 invoices unregistered, ids 999,980 to 1,000,000. They carry a
            // local- payment text in place of the empty list, and BM_UnregisteredInvoices looks up
            // local-999990, which has to stay inside this range.
            const bool registered = i < kInvoices - 20;
            q.addBindValue(i);
            q.addBindValue(QString::number(++seq[device]));
            q.addBindValue(rng.bounded(100));
            q.addBindValue(hasCustomer ? phoneOf(1 + rng.bounded(kCustomers)) : QString(""));
            q.addBindValue(registered ? QStringLiteral("[]") : QStringLiteral("local-%1").arg(i));
            q.addBindValue(date.toString(Qt::ISODate));
            q.addBindValue(QStringLiteral("%1:%2")
                               .arg(rng.bounded(24), 2, 10, QLatin1Char('0'))
                               .arg(rng.bounded(60), 2, 10, QLatin1Char('0')));
            q.addBindValue(lines);
            // Half of the total is owed, and the same amount goes into remindPrice: a total of
            // 50000 gives 25000 in both.
            q.addBindValue(hasDebt ? total / 2 : 0);
            q.addBindValue(hasDebt ? 1 : 0);
            q.addBindValue(double(total));
            q.addBindValue(hasDebt ? double(total / 2) : 0.0);
            q.addBindValue(registered ? 1 : 0);
            q.addBindValue(kDevices[device]);
            q.exec();
        }
    }
    connection.commit();
}

enum class Store { Shared, Shapes };

// Opens one of the two stores (outside the timed loops); the first open of a store also makes
// the record indexes on its full tables, which is timed once and printed.
DB& store(Store which = Store::Shared) {
    // Remembers which store the shared database object holds, so that repeated calls cost nothing
    // and a change of store reopens it. An empty optional equals neither value, so the first call
    // opens. Code that opens another folder without going through here would make this record
    // wrong.
    static std::optional<Store> current;
    DB& db = DB::instance();
    if (current == which) {
        return db;
    }
    QElapsedTimer timer;
    timer.start();
    if (which == Store::Shared) {
        const QString folder = StoreGenerator::largeStoreFolder();
        // Started again so that the time spent obtaining the folder is left out of the printed
        // figure.
        timer.restart();
        db.open(folder);
        std::fprintf(stderr, "opened the shared store in %lld ms\n", timer.elapsed());
    } else {
        const QString folder = benchFolder();
        // Has to be read before the open, which creates the file when there is none; afterwards a
        // new store would look like an existing one.
        const bool exists = QFile::exists(QDir(folder).filePath(QStringLiteral("solvanta.db")));
        db.open(folder);
        if (!exists) {
            generateStore(db);
            // ANALYZE gathers the table statistics that SQLite's planner uses to choose indexes. A
            // failure is printed and the run goes on without them.
            if (!db.exec(QStringLiteral("ANALYZE"))) {
                std::fprintf(stderr, "ANALYZE failed: %s\n", qPrintable(db.lastError()));
            }
            std::fprintf(stderr, "generated the shapes store in %lld ms\n", timer.elapsed());
        }
    }
    current = which;
    return db;
}

void BM_ProductByBarcode(benchmark::State& state) {
    DB& db = store();
    QRandomGenerator rng(1);
    for (auto _ : state) {
        // Found: " 626…" with blanks around; missing: both the exact and the folded look-up run.
        const int id = 1 + rng.bounded(kProducts);
        // Id 42 gives 6260000000042 with a blank on each side. The generator starts from the same
        // seed in both cases, so they draw the same sequence of ids.
        const QString serial = state.range(0)
                                   ? QStringLiteral(" 626%1 ").arg(id, 10, 10, QLatin1Char('0'))
                                   : QStringLiteral("Missing-%1").arg(id);
        benchmark::DoNotOptimize(ProductStore(db).getProductByKid(serial));
    }
}
BENCHMARK(BM_ProductByBarcode)->Arg(1)->Arg(0)->ArgNames({"found"})->Unit(benchmark::kMicrosecond);

void BM_ProductExistsByKId(benchmark::State& state) {
    DB& db = store();
    QRandomGenerator rng(2);
    for (auto _ : state) {
        const int id = 1 + rng.bounded(kProducts);
        benchmark::DoNotOptimize(ProductStore(db).productExistsByKId(
            QStringLiteral("626%1").arg(id, 10, 10, QLatin1Char('0'))));
    }
}
BENCHMARK(BM_ProductExistsByKId)->Unit(benchmark::kMicrosecond);

// A common word (a twelfth of the catalogue), a rare text (one product), no match and one letter
// most names hold (answered by the SQL scan); the
// first search after opening also builds the in-memory name index (timed once, printed).
void BM_ProductSearchFirstPage(benchmark::State& state) {
    DB& db = store();
    // The library calls this function again for each argument pair and may repeat it while it
    // settles the iteration count. The static flag makes the throwaway search run once, which
    // keeps the index build out of the timed loops.
    static bool warmed = false;
    if (!warmed) {
        QElapsedTimer timer;
        timer.start();
        ProductStore(db).searchProductsByNamePaginated(QStringLiteral("x"), 50, 0,
                                                       ProductStore::ProductOrder::IdDesc);
        std::fprintf(stderr, "first search with name index build: %lld ms\n", timer.elapsed());
        warmed = true;
    }
    const QStringList terms = {QStringLiteral("شیر"), QStringLiteral("کیک 77777"),
                               QStringLiteral("هیچ‌چیز"), QStringLiteral("ی")};
    const QString term = terms[state.range(0)];
    const auto order = ProductStore::ProductOrder(state.range(1));
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            ProductStore(db).searchProductsByNamePaginated(term, 50, 0, order));
    }
}
BENCHMARK(BM_ProductSearchFirstPage)
    ->ArgsProduct({{0, 1, 2, 3},
                   {int(ProductStore::ProductOrder::IdDesc),
                    int(ProductStore::ProductOrder::PriceAsc),
                    int(ProductStore::ProductOrder::NameAsc)}})
    ->ArgNames({"common_rare_none_letter", "order"})
    ->Unit(benchmark::kMicrosecond);

void BM_ProductFirstPageByOrdering(benchmark::State& state) {
    DB& db = store();
    // The argument is cast straight to the enum, so the DenseRange below has to stay within its
    // values; a new order is measured only once that range is widened.
    const auto order = ProductStore::ProductOrder(state.range(0));
    state.SetLabel(ProductStore::productOrderText(order).toStdString());
    for (auto _ : state) {
        benchmark::DoNotOptimize(ProductStore(db).getProductsPaginated(50, 0, order));
    }
}
BENCHMARK(BM_ProductFirstPageByOrdering)->DenseRange(0, 9)->Unit(benchmark::kMicrosecond);

void BM_ProductCategoryFirstPage(benchmark::State& state) {
    // The second argument picks the store and the category together: 1 takes the shapes store with
    // the category that holds 50,000 products, 0 takes an ordinary category of the shared store.
    // The two have to change together, since the big category belongs to the shapes store.
    DB& db = state.range(1) ? store(Store::Shapes) : store();
    const QString category =
        state.range(1) ? QStringLiteral("دسته بزرگ") : QStringLiteral("دسته 7");
    const auto order = ProductStore::ProductOrder(state.range(0));
    state.SetLabel(ProductStore::productOrderText(order).toStdString());
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            ProductStore(db).getProductsPaginatedByCategory(category, 50, 0, order));
    }
}
BENCHMARK(BM_ProductCategoryFirstPage)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 9, 1), {0, 1}})
    ->ArgNames({"order", "halfCatalogue"})
    ->Unit(benchmark::kMicrosecond);

void BM_InvoicesOfOneDayFirstPage(benchmark::State& state) {
    DB& db = store();
    for (auto _ : state) {
        benchmark::DoNotOptimize(SaleInvoiceStore(db).dateFilterStoreMainInvoicesPaginated(
            "2024-06-15", "2024-06-15", 50, 0));
    }
}
BENCHMARK(BM_InvoicesOfOneDayFirstPage)->Unit(benchmark::kMicrosecond);

void BM_InvoicesOfOneMonthFirstPage(benchmark::State& state) {
    DB& db = store();
    for (auto _ : state) {
        // The later date goes first, unlike in getProductSalesBetweenAsync, which is given the
        // earlier one first.
        benchmark::DoNotOptimize(SaleInvoiceStore(db).dateFilterStoreMainInvoicesPaginated(
            "2024-06-30", "2024-06-01", 50, 0));
    }
}
BENCHMARK(BM_InvoicesOfOneMonthFirstPage)->Unit(benchmark::kMicrosecond);

void BM_LatestInvoiceSeqId(benchmark::State& state) {
    DB& db = store();
    for (auto _ : state) {
        benchmark::DoNotOptimize(SaleInvoiceStore(db).getLatestInvoiceSeqId(QStringLiteral("D1")));
    }
}
BENCHMARK(BM_LatestInvoiceSeqId)->Unit(benchmark::kMicrosecond);

void BM_UnregisteredInvoices(benchmark::State& state) {
    // The shapes store is needed here for its offline invoices. The count, the first page of 30
    // and the look-up by payment text are timed together as one figure; the page can hold at most
    // the 21 that the generator left unregistered.
    DB& db = store(Store::Shapes);
    for (auto _ : state) {
        benchmark::DoNotOptimize(SaleInvoiceStore(db).countUnregisteredInvoices());
        benchmark::DoNotOptimize(SaleInvoiceStore(db).getStorePreMainInvoicesPaginated(30, 0));
        benchmark::DoNotOptimize(
            SaleInvoiceStore(db).getInvoiceByPaymentItem(QStringLiteral("local-999990")));
    }
}
BENCHMARK(BM_UnregisteredInvoices)->Unit(benchmark::kMicrosecond);

void BM_CustomerDebtList(benchmark::State& state) {
    DB& db = store();
    QRandomGenerator rng(3);
    for (auto _ : state) {
        const QString phone = phoneOf(1 + rng.bounded(kCustomers));
        benchmark::DoNotOptimize(CustomerStore(db).getInvoicesWithDebtByPhone(phone, 0));
        benchmark::DoNotOptimize(CustomerStore(db).countTotalInvoicesWithDebt(phone));
    }
}
BENCHMARK(BM_CustomerDebtList)->Unit(benchmark::kMicrosecond);

void BM_CustomerInvoicesFirstPage(benchmark::State& state) {
    DB& db = store();
    QRandomGenerator rng(4);
    for (auto _ : state) {
        benchmark::DoNotOptimize(CustomerStore(db).getInvoicesByPhoneWithPaging(
            phoneOf(1 + rng.bounded(kCustomers)), 0));
    }
}
BENCHMARK(BM_CustomerInvoicesFirstPage)->Unit(benchmark::kMicrosecond);

void BM_UsersWithDebt(benchmark::State& state) {
    DB& db = store();
    for (auto _ : state) {
        benchmark::DoNotOptimize(CustomerStore(db).getUsersWithDebt());
    }
}
BENCHMARK(BM_UsersWithDebt)->Unit(benchmark::kMillisecond);

// Customer aggregations over every invoice: screens use their worker forms.
void BM_CustomerAggregationsOnWorker(benchmark::State& state) {
    DB& db = store();
    const int which = int(state.range(0));
    state.SetLabel(which == 0   ? "getNewestBuyersAsync(100)"
                   : which == 1 ? "getUsersByDateRangeAsync(one month)"
                   : which == 2 ? "getUsersWithDebtAsync"
                                : "getUsersByProductIdAsync(500)");
    for (auto _ : state) {
        // The order of the choices has to match the label above, or the report would name the
        // wrong query. result() blocks until the worker is done, so the figure holds the query and
        // the hand-over between threads.
        QFuture<ReadResult<QList<QVariantMap>>> future =
            which == 0   ? CustomerStore(db).getNewestBuyersAsync(100)
            : which == 1 ? CustomerStore(db).getUsersByDateRangeAsync("2025-02-01", "2025-02-28")
            : which == 2 ? CustomerStore(db).getUsersWithDebtAsync()
                         : CustomerStore(db).getUsersByProductIdAsync(77, 500);
        benchmark::DoNotOptimize(future.result().value);
    }
}
BENCHMARK(BM_CustomerAggregationsOnWorker)
    ->DenseRange(0, 3)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

// ---- Sold lines (kept by triggers; the shapes store, whose invoice lines are lists) ----

// Best-seller counts: the units per product of every invoice, read on a worker and on the
// calling thread.
void BM_BestSellerCounts(benchmark::State& state) {
    DB& db = state.range(1) ? store(Store::Shapes) : store();
    for (auto _ : state) {
        // Both branches ask for the same counts. The worker form also waits in result(), so the
        // gap between the two figures is the price of the thread hand-over.
        if (state.range(0)) {
            benchmark::DoNotOptimize(ProductStore(db).getProductsSalesCountAsync().result().value);
        } else {
            benchmark::DoNotOptimize(ProductStore(db).getProductsSalesCount());
        }
    }
}
BENCHMARK(BM_BestSellerCounts)
    ->ArgsProduct({{1, 0}, {0, 1}})
    ->ArgNames({"worker", "shapesStore"})
    ->Unit(benchmark::kMillisecond);

void BM_BuyersOfAProduct(benchmark::State& state) {
    DB& db = state.range(0) ? store(Store::Shapes) : store();
    QRandomGenerator rng(5);
    for (auto _ : state) {
        benchmark::DoNotOptimize(CustomerStore(db)
                                     .getUsersByProductIdAsync(1 + rng.bounded(kProducts), 500)
                                     .result()
                                     .value);
    }
}
BENCHMARK(BM_BuyersOfAProduct)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"shapesStore"})
    ->Unit(benchmark::kMillisecond);

// Units and amount per product over one month (about 40k invoices) and over a year.
void BM_ProductSalesOfARange(benchmark::State& state) {
    DB& db = store(Store::Shapes);
    const bool year = state.range(0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            ProductStore(db)
                .getProductSalesBetweenAsync("2024-06-01", year ? "2025-05-31" : "2024-06-30")
                .result()
                .value);
    }
}
BENCHMARK(BM_ProductSalesOfARange)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"year"})
    ->Unit(benchmark::kMillisecond);

// One sale of three lines written through insertStoreMainInvoice, with the sold-line triggers
// (triggers=1) and with them dropped (triggers=0); the difference is what the triggers add. Both
// run inside one transaction that is rolled back, so the store is left as it was and no commit
// is timed.
void BM_InvoiceInsert(benchmark::State& state) {
    DB& db = store(Store::Shapes);
    // Without an open transaction the inserts below would be committed one by one and stay in the
    // store, so a failed BEGIN leaves before the loop.
    if (!db.exec(QStringLiteral("BEGIN"))) {
        state.SkipWithError("BEGIN failed");
        return;
    }
    if (!state.range(0)) {
        // SQLite treats schema changes as part of the transaction, so the ROLLBACK at the end
        // brings the dropped triggers back along with removing the inserted rows.
        for (const char* trigger : {"soldLines_afterInvoiceInsert", "soldLines_afterInvoiceUpdate",
                                    "soldLines_afterInvoiceDelete"}) {
            if (!db.exec(QStringLiteral("DROP TRIGGER ") + QLatin1String(trigger))) {
                state.SkipWithError("dropping a trigger failed");
            }
        }
    }
    QRandomGenerator rng(6);
    // Starts above the highest generated id, 1,000,000, so the new rows cannot clash with stored
    // ones. The first sale gets 2,000,001, and after the rollback a repeated run can use the same
    // ids again.
    qint64 id = 2'000'000;
    for (auto _ : state) {
        StoreMainInvoice sale;
        sale.id = ++id;
        sale.seqId = id;
        sale.date = QStringLiteral("2025-01-02");
        sale.time = QStringLiteral("10:00");
        sale.deviceCode = QStringLiteral("D1");
        // The three counts come in different JSON forms, the integer 2, the fraction 1.5 and the
        // text "1", so the triggers have to deal with each of them.
        sale.allOrders =
            QStringLiteral(R"([{"count":2,"name":"کالا","productId":%1,"basePrice":10000,)"
                           R"("off":0,"productionPrice":7000},{"count":1.5,"name":"کالا",)"
                           R"("productId":%2,"basePrice":8000,"off":0,"productionPrice":5000},)"
                           R"({"count":"1","name":"کالا","productId":%3,"basePrice":3000,)"
                           R"("off":0,"productionPrice":2000}])")
                .arg(1 + rng.bounded(kProducts))
                .arg(1 + rng.bounded(kProducts))
                .arg(1 + rng.bounded(kProducts));
        if (!SaleInvoiceStore(db).insertStoreMainInvoice(sale)) {
            state.SkipWithError("insert failed");
            // Leaves the loop but not the function: the ROLLBACK below still has to run, or the
            // transaction would stay open for the next benchmark.
            break;
        }
    }
    if (!db.exec(QStringLiteral("ROLLBACK"))) {
        state.SkipWithError("ROLLBACK failed: the store file was changed");
    }
}
BENCHMARK(BM_InvoiceInsert)
    ->Arg(1)
    ->Arg(0)
    ->ArgNames({"triggers"})
    ->Iterations(20000)
    ->Unit(benchmark::kMicrosecond);

// Building the sold lines of the whole store (1M invoices) as an open does when they are missing.
void BM_SoldLinesBuild(benchmark::State& state) {
    DB& db = store(Store::Shapes);
    const QString folder = benchFolder();
    for (auto _ : state) {
        state.PauseTiming();
        // Both tables are dropped while the clock is paused, so that the timed open finds them
        // missing and builds them again. The folder is the one store() opened for the shapes
        // store, which keeps its record of the current store true.
        if (!db.exec(QStringLiteral("DROP TABLE SoldLines")) ||
            !db.exec(QStringLiteral("DROP TABLE SoldProductTotals"))) {
            state.SkipWithError("dropping the sold lines failed");
            break;
        }
        state.ResumeTiming();
        db.open(folder);
    }
    // Reported beside the time so that the figure can be read against the number of lines built.
    state.counters["lines"] =
        db.selectValue(QStringLiteral("SELECT COUNT(*) FROM SoldLines")).toDouble();
}
BENCHMARK(BM_SoldLinesBuild)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, BenchApp::Core);
}
