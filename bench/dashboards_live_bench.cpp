// The analytics and profit-and-loss pages on the whole period of the large store (100k
// products, 1M invoices), as the window lives them: the store's book of the whole period made
// (once for a store), choosing «کل دوره» (the longest hold of the UI thread, and the time until
// the figures are shown, against raw SQLite summing the stored per-invoice sums), a sale while the
// page is shown (its quiet reload), a read of the shared worker pool started while the pages read,
// and the memory kept after leaving them. Run with
// --benchmark_repetitions for medians; Google Benchmark prints the machine's load.
#include "support/bench_main.h"
#include "bus/bus_events.h"
#include "db/account_store.h"
#include "link/broadcast_handler.h"
#include "link/db_link_database.h"
#include "link/desktop_service_adapter.h"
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
#include <vector>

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

double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Raw SQLite: a range's count, what came in and its cost from the stored per-invoice sums along
// their day index.
double rawRangeMs(const QDate& first, const QDate& last) {
    QElapsedTimer clock;
    clock.start();
    DB::withWorkerConnection(DB::instance().filePath(), [&](QSqlDatabase& connection) {
        QSqlQuery query(connection);
        query.prepare(
            QStringLiteral("SELECT COUNT(*), SUM(netPrice), SUM(productionCost) FROM SoldInvoices "
                           "WHERE day >= ? AND day <= ?"));
        query.addBindValue(first.toJulianDay());
        query.addBindValue(last.toJulianDay());
        query.exec();
        query.next();
        benchmark::DoNotOptimize(query.value(0));
    });
    return double(clock.nsecsElapsed()) / 1e6;
}

// A custom range of the profit-and-loss page chosen (state.range(0) years ending on the last
// sale day; 0: the whole store), then a sale and the page's quiet reload: how long until each is
// shown, the longest UI turn, beside raw SQLite summing the range's stored per-invoice sums.
void BM_ProfitLossCustomRange(benchmark::State& state) {
    if (!openStore()) {
        return state.SkipWithError("store");
    }
    wholePeriodReadMs();  // the book made (with its days) as at the program's start
    const QDate last = StoreGenerator::lastSaleDay();
    const QDate first =
        state.range(0) > 0 ? last.addYears(-int(state.range(0))).addDays(1) : last.addYears(-30);
    ProfitLossDashboardScreen page(DB::instance());
    page.resize(1200, 800);
    page.show();
    double ignored = 0;
    turnUntil([&] { return !page.isLoading(); }, &ignored);
    double longestMs = 0;
    double shownMs = 0;
    double afterSaleMs = 0;
    qint64 invoices = 0;
    for (auto _ : state) {
        page.selectPeriod(AnalyticsPeriod::today);
        turnUntil([&] { return !page.isLoading(); }, &ignored);
        longestMs = 0;
        QElapsedTimer chosen;
        chosen.start();
        page.setCustomRange(first, last);
        longestMs = double(chosen.nsecsElapsed()) / 1e6;
        shownMs = turnUntil([&] { return !page.isLoading(); }, &longestMs);
        if (page.readFailed()) {
            state.SkipWithError("the figures could not be read");
        }
        invoices = page.statement().invoiceCount;
        if (!storeSale()) {
            state.SkipWithError("the sale was not stored");
            break;
        }
        QElapsedTimer reload;
        reload.start();
        page.loadStatement(true);
        afterSaleMs =
            turnUntil([&] { return page.statement().invoiceCount > invoices; }, &longestMs);
    }
    state.counters["shown_ms"] = shownMs;
    state.counters["after_sale_ms"] = afterSaleMs;
    state.counters["longest_ui_ms"] = longestMs;
    state.counters["invoices"] = double(invoices);
    state.counters["raw_sqlite_ms"] = rawRangeMs(first, last);
}
BENCHMARK(BM_ProfitLossCustomRange)
    ->Arg(3)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// A sale broadcast from another device, as the link hands it over.
QVariantMap saleBroadcast(qint64 iteration) {
    static qint64 running = 0;
    static qint64 invoiceId = 0;
    if (running == 0) {
        running = DB::instance()
                      .selectValue(QStringLiteral("SELECT MAX(id) FROM TemporaryData"))
                      .toLongLong() +
                  1'000'000;
        invoiceId = DB::instance()
                        .selectValue(QStringLiteral("SELECT MAX(id) FROM StoreMainInvoices"))
                        .toLongLong() +
                    2'000'000;
    }
    QVariantList lines;
    QVariantList counts;
    for (int line = 0; line < 3; ++line) {
        const qint64 product = 1 + (iteration * 7919 + line * 104729) % 100'000;
        lines.append(QVariantMap{{"productId", product},
                                 {"name", QStringLiteral("کالا %1").arg(product)},
                                 {"basePrice", 12000 + line * 1000},
                                 {"count", line + 1},
                                 {"off", 0}});
        counts.append(QVariantMap{{"productId", product}, {"count", 40 - line}});
    }
    return {{"message", "addMainOrder"},
            {"deviceId", "WIN_other_device"},
            {"temporaryId", running++},
            {"invoiceId", invoiceId++},
            {"off", 0},
            {"phone", "09120000000"},
            {"debt", 0},
            {"hasDebt", false},
            {"seqId", QString::number(iteration)},
            {"turn", QString::number(1 + iteration % 200)},
            {"deviceCode", "D2"},
            {"date", StoreGenerator::lastSaleDay().toString(QStringLiteral("yyyy-MM-dd"))},
            {"time", "17:10"},
            {"allOrders", lines},
            {"allNewProductCount", counts}};
}

// A page shown (state.range(0): the period), sales broadcast by another device one after
// another at a person's pace, each applied by the broadcast handler on the UI thread as the link
// applies it; the page's follower then reads again. The time from the broadcast's arrival until
// the page shows the sale: median and longest over the sales, how many over a second.
template <typename Kind>
void BM_BroadcastSaleShown(benchmark::State& state) {
    if (!openStore()) {
        return state.SkipWithError("store");
    }
    wholePeriodReadMs();
    constexpr int kSales = 12;
    const auto period = AnalyticsPeriod(state.range(0));
    typename Kind::Page page(DB::instance());
    page.resize(1200, 800);
    page.show();
    Kind::choose(page, period);
    double ignored = 0;
    turnUntil([&] { return !page.isLoading(); }, &ignored);
    DbLinkDatabase database;
    DesktopServiceAdapter adapter;
    BroadcastHandler handler{database, adapter, QStringLiteral("WIN_bench_device")};
    std::vector<double> shown;
    double longestUiMs = 0;
    static qint64 iteration = 0;
    for (auto _ : state) {
        for (int sale = 0; sale < kSales; ++sale) {
            const qint64 before = Kind::invoices(page);
            QElapsedTimer arrived;
            arrived.start();
            if (handler._processSocketMessage(saleBroadcast(iteration++)) !=
                BroadcastHandler::Outcome::Applied) {
                state.SkipWithError("the broadcast was not applied");
                return;
            }
            longestUiMs = std::max(longestUiMs, double(arrived.nsecsElapsed()) / 1e6);
            shown.push_back(
                turnUntil([&] { return Kind::invoices(page) > before; }, &longestUiMs, 10'000));
            // The next sale a little later, as a counter sells.
            turnUntil([] { return false; }, &ignored, 700);
        }
    }
    state.counters["median_shown_ms"] = median(shown);
    state.counters["longest_shown_ms"] = *std::max_element(shown.begin(), shown.end());
    state.counters["over_1s"] =
        double(std::count_if(shown.begin(), shown.end(), [](double ms) { return ms > 1000; }));
    state.counters["longest_ui_ms"] = longestUiMs;
}
BENCHMARK_TEMPLATE(BM_BroadcastSaleShown, ProfitLossPage)
    ->Arg(int(AnalyticsPeriod::allTime))
    ->Arg(int(AnalyticsPeriod::today))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_TEMPLATE(BM_BroadcastSaleShown, AnalyticsPage)
    ->Arg(int(AnalyticsPeriod::allTime))
    ->Arg(int(AnalyticsPeriod::last7Days))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, BenchApp::Widgets);
}
