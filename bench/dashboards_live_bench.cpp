// The analytics and profit-and-loss pages on the whole period of the large store (100k
// products, 1M invoices), as the window lives them: the store's book of the whole period made
// (once for a store), choosing «کل دوره» (the longest hold of the UI thread, and the time until
// the figures are shown, against raw SQLite summing the stored per-invoice sums), a sale while the
// page is shown (its quiet reload), a read of the shared worker pool started while the pages read,
// and the memory kept after leaving them. Run with
// --benchmark_repetitions for medians; Google Benchmark prints the machine's load.
#include "support/bench_main.h"
#include "db/account_store.h"
#include "db/db.h"
#include "platform/clock.h"
#include "screens/analytics/analytics_dashboard_screen.h"
#include "screens/analytics/profit_loss_dashboard_screen.h"
#include "services/analytics_service.h"
#include "services/whole_period_book.h"
#include "support/last_sale_evening.h"
#include "support/store_generator.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTabWidget>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>

namespace {

bool openStore() {
    return LastSaleEvening::openStore(QStringLiteral("dashboards-live"));
}

// The event loop turned until `done`, noting the longest single turn: how long the window could
// not paint.
template <typename Done>
double turnUntil(Done done, double* longestMs, double timeoutMs = 120'000) {
    QElapsedTimer total;
    total.start();
    while (!done() && total.elapsed() < timeoutMs) {
        QElapsedTimer turn;
        turn.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        *longestMs = std::max(*longestMs, double(turn.nsecsElapsed()) / 1e6);
        QThread::msleep(1);
    }
    return double(total.nsecsElapsed()) / 1e6;
}

// Raw SQLite: the whole period's count, sales, cost and discounts from the stored per-invoice
// sums, on a connection of its own.
double rawWholePeriodMs() {
    QElapsedTimer clock;
    clock.start();
    DB::withWorkerConnection(DB::instance().filePath(), [](QSqlDatabase& connection) {
        QSqlQuery query(connection);
        query.exec(QStringLiteral(
            "SELECT COUNT(*), SUM(itemsTotal + productDiscounts), SUM(productionCost), "
            "SUM(off + clubOff + productDiscounts), SUM(netPrice) FROM SoldInvoices"));
        query.next();
        benchmark::DoNotOptimize(query.value(0));
    });
    return double(clock.nsecsElapsed()) / 1e6;
}

double residentMb() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * 4096 / (1024.0 * 1024.0) : 0;
}

struct ProfitLossPage {
    using Page = ProfitLossDashboardScreen;
    static void choose(Page& p, AnalyticsPeriod period) { p.selectPeriod(period); }
    static void reload(Page& p) { p.loadStatement(true); }
    static qint64 invoices(const Page& p) { return p.statement().invoiceCount; }
};

struct AnalyticsPage {
    using Page = AnalyticsDashboardScreen;
    static void choose(Page& p, AnalyticsPeriod period) { p.changePeriod(period); }
    static void reload(Page& p) { p.loadAllAnalytics(true); }
    static qint64 invoices(const Page& p) { return p.summary().invoiceCount; }
};

// The whole period's summary read on a connection of its own, as the pages' thread reads it.
double wholePeriodReadMs() {
    QElapsedTimer clock;
    clock.start();
    DB::withWorkerConnection(DB::instance().filePath(), [](QSqlDatabase& connection) {
        benchmark::DoNotOptimize(AnalyticsService::summaryOn(connection, AnalyticsPeriod::allTime,
                                                             DB::instance().clock().now()));
    });
    return double(clock.nsecsElapsed()) / 1e6;
}

bool bookKept() {
    return DB::instance()
               .selectValue(
                   QStringLiteral("SELECT COUNT(*) FROM DashboardBook WHERE figures IS NOT NULL"))
               .toInt() == 1;
}

// The store's dashboards' book made from every invoice: once for a store (and after a clearing
// or a bulk load), on the first whole-period read.
void BM_WholePeriodBookMade(benchmark::State& state) {
    if (!openStore()) {
        return state.SkipWithError("store");
    }
    double madeMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!DB::instance().exec(QStringLiteral("DELETE FROM DashboardBook"))) {
            return state.SkipWithError("the book could not be dropped");
        }
        state.ResumeTiming();
        madeMs = wholePeriodReadMs();
    }
    if (!bookKept()) {
        state.SkipWithError("no book was kept");
    }
    state.counters["made_ms"] = madeMs;
    state.counters["kept_read_ms"] = wholePeriodReadMs();
    state.counters["raw_sqlite_ms"] = rawWholePeriodMs();
}
BENCHMARK(BM_WholePeriodBookMade)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// A page open on the last 30 days, then «کل دوره» chosen (the store's book kept already).
template <typename Kind>
void BM_ChooseWholePeriod(benchmark::State& state) {
    if (!openStore()) {
        return state.SkipWithError("store");
    }
    if (!bookKept()) {
        wholePeriodReadMs();
    }
    double longestMs = 0;
    double readyMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        typename Kind::Page page(DB::instance());
        page.resize(1200, 800);
        page.show();
        Kind::choose(page, AnalyticsPeriod::last30Days);
        double ignored = 0;
        turnUntil([&] { return !page.isLoading(); }, &ignored);
        state.ResumeTiming();
        longestMs = 0;
        QElapsedTimer chosen;
        chosen.start();
        Kind::choose(page, AnalyticsPeriod::allTime);
        longestMs = double(chosen.nsecsElapsed()) / 1e6;
        readyMs = turnUntil([&] { return !page.isLoading(); }, &longestMs);
        if (page.readFailed()) {
            state.SkipWithError("the figures could not be read");
        }
    }
    const double rawMs = rawWholePeriodMs();
    state.counters["longest_ui_ms"] = longestMs;
    state.counters["shown_ms"] = readyMs;
    state.counters["raw_sqlite_ms"] = rawMs;
    state.counters["ratio_to_raw"] = readyMs / std::max(1e-3, rawMs);
}
BENCHMARK_TEMPLATE(BM_ChooseWholePeriod, ProfitLossPage)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_TEMPLATE(BM_ChooseWholePeriod, AnalyticsPage)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

qint64 gNextInvoiceId = 0;

// A sale stored as a broadcast stores it (the page's follower then reloads it quietly).
bool storeSale() {
    DB& db = DB::instance();
    if (gNextInvoiceId == 0) {
        gNextInvoiceId =
            db.selectValue(QStringLiteral("SELECT MAX(id) FROM StoreMainInvoices")).toLongLong() +
            1'000'000;
    }
    const qint64 id = gNextInvoiceId++;
    return db.exec(
        QStringLiteral(
            "INSERT INTO StoreMainInvoices (id, seqId, off, clubOff, phone, paymentItems, date, "
            "time, allOrders, debt, hasDebt, finalPrice, remindPrice) VALUES (?, ?, 0, 0, '', "
            "'{}', ?, '17:59', ?, 0, 0, 5000, 0)"),
        {id, id, StoreGenerator::lastSaleDay().toString(Qt::ISODate),
         QStringLiteral(R"([{"productId":1,"count":1,"basePrice":5000,"productionPrice":3000}])")});
}

// A page shown on the whole period; a sale comes and the page reads again as its follower does.
template <typename Kind>
void BM_SaleWhileShown(benchmark::State& state) {
    if (!openStore()) {
        return state.SkipWithError("store");
    }
    typename Kind::Page page(DB::instance());
    page.resize(1200, 800);
    page.show();
    Kind::choose(page, AnalyticsPeriod::allTime);
    double ignored = 0;
    turnUntil([&] { return !page.isLoading(); }, &ignored);
    double longestMs = 0;
    double updatedMs = 0;
    for (auto _ : state) {
        const qint64 before = Kind::invoices(page);
        if (!storeSale()) {
            state.SkipWithError("the sale was not stored");
            break;
        }
        longestMs = 0;
        QElapsedTimer reload;
        reload.start();
        Kind::reload(page);
        longestMs = double(reload.nsecsElapsed()) / 1e6;
        updatedMs = turnUntil([&] { return Kind::invoices(page) > before; }, &longestMs);
    }
    state.counters["longest_ui_ms"] = longestMs;
    state.counters["updated_ms"] = updatedMs;
}
BENCHMARK_TEMPLATE(BM_SaleWhileShown, ProfitLossPage)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_TEMPLATE(BM_SaleWhileShown, AnalyticsPage)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// A write of the store's connection while a whole-period read keeps the book it brought up to
// date (after 500 sales): how long the longest such write took, the book's save among them.
void BM_WriterWaitDuringBookSave(benchmark::State& state) {
    if (!openStore()) {
        return state.SkipWithError("store");
    }
    if (!bookKept()) {
        wholePeriodReadMs();
    }
    double longestMs = 0;
    double readMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const bool stored = DB::instance().transaction([] {
            for (int i = 0; i < WholePeriodBook::kSaveAfterRows; ++i) {
                if (!storeSale()) {
                    return false;
                }
            }
            return true;
        });
        if (!stored) {
            return state.SkipWithError("the sales were not stored");
        }
        state.ResumeTiming();
        std::atomic<bool> reading{true};
        QFuture<void> read = QtConcurrent::run([&] {
            readMs = wholePeriodReadMs();
            reading = false;
        });
        longestMs = 0;
        while (reading) {
            QElapsedTimer write;
            write.start();
            if (!AccountStore(DB::instance()).upsertTemporaryData(1)) {
                state.SkipWithError("a write failed");
            }
            longestMs = std::max(longestMs, double(write.nsecsElapsed()) / 1e6);
            QThread::msleep(1);
        }
        read.waitForFinished();
    }
    state.counters["longest_write_ms"] = longestMs;
    state.counters["read_and_keep_ms"] = readMs;
}
BENCHMARK(BM_WriterWaitDuringBookSave)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Both pages switched between periods four times, the last on the whole period; meanwhile a
// trivial task on the application's shared pool, as home's figures or a search are: how long it
// waited to run.
void BM_SharedPoolReadBehindPages(benchmark::State& state) {
    if (!openStore()) {
        return state.SkipWithError("store");
    }
    double waitedMs = 0;
    for (auto _ : state) {
        ProfitLossDashboardScreen profitLoss(DB::instance());
        AnalyticsDashboardScreen analytics(DB::instance());
        for (AnalyticsPeriod period : {AnalyticsPeriod::allTime, AnalyticsPeriod::last30Days,
                                       AnalyticsPeriod::currentMonth, AnalyticsPeriod::allTime}) {
            profitLoss.selectPeriod(period);
            analytics.changePeriod(period);
            QCoreApplication::processEvents();
        }
        QThread::msleep(50);  // the pages' reads under way
        QElapsedTimer asked;
        asked.start();
        QFuture<qint64> started = QtConcurrent::run([&asked] { return asked.nsecsElapsed(); });
        waitedMs = double(started.result()) / 1e6;
        double ignored = 0;
        turnUntil([&] { return !profitLoss.isLoading() && !analytics.isLoading(); }, &ignored);
    }
    state.counters["shared_pool_wait_ms"] = waitedMs;
}
BENCHMARK(BM_SharedPoolReadBehindPages)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// The resident memory once both pages were shown on the whole period and left, against before.
void BM_MemoryAfterLeaving(benchmark::State& state) {
    if (!openStore()) {
        return state.SkipWithError("store");
    }
    double grownMb = 0;
    for (auto _ : state) {
        const double before = residentMb();
        {
            ProfitLossDashboardScreen profitLoss(DB::instance());
            AnalyticsDashboardScreen analytics(DB::instance());
            profitLoss.selectPeriod(AnalyticsPeriod::allTime);
            analytics.changePeriod(AnalyticsPeriod::allTime);
            double ignored = 0;
            turnUntil([&] { return !profitLoss.isLoading() && !analytics.isLoading(); }, &ignored);
            profitLoss.show();
            profitLoss.tabs()->setCurrentIndex(1);  // the daily rows painted
            QCoreApplication::processEvents();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        grownMb = residentMb() - before;
    }
    state.counters["rss_kept_mb"] = grownMb;
}
// Two rounds: the first also loads what any first page loads (fonts, styles); the second is kept.
BENCHMARK(BM_MemoryAfterLeaving)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, BenchApp::Widgets);
}
