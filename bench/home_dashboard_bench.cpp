// The home page on the large store (100k products, 1M invoices, sales up to the run's last sale
// day): the time to its first paint, with its cards still loading, and the time until the sales
// figures, the sales trend of a year and the staff figures have arrived from their worker
// connections. Also the cost of one key
// press at the page's keyboard listener, and of the stock figures over 100k held products (worked
// out when the product holder changes, never per paint).
#include "support/bench_main.h"
#include "db/db.h"
#include "models/store_products.h"
#include "providers/notifier_store_products.h"
#include "providers/statistics_provider.h"
#include "screens/home/home_key_handler.h"
#include "screens/home/home_screen.h"
#include "screens/home/sales_trend.h"
#include "screens/home/sales_trend_card.h"
#include "db/sales_by_date.h"
#include "screens/home/staff_summary_card.h"
#include "screens/home/stock_summary_card.h"
#include "support/store_generator.h"
#include "db/product_store.h"
#include "models/sale_report_figures.h"
#include "util/json_number.h"
#include "util/money.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCalendar>
#include <QSqlQuery>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace {

bool openStore() {
    static const bool opened = StoreGenerator::openPrivateCopy(QStringLiteral("home-dashboard"));
    return opened;
}

// Paints `widget` once it is on screen: true once a paint event reached it.
class PaintWatch : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted = true;
        }
        return false;
    }
};

struct Page {
    QWidget window;
    StatisticsProvider* statistics = new StatisticsProvider(&window);
    NotifierStoreProducts* products = new NotifierStoreProducts(&window);
    HomeScreen* home = nullptr;

    explicit Page(const QList<StoreProducts>& held) {
        // The trend card reads the settings file of this run's documents folder.
        products->setProducts(held);
        HomePorts ports = defaultHomePorts(DB::instance());
        ports.sessionChecked = [] { return true; };  // no start-up request to a server
        ports.statistics = [this](QWidget*) { return statistics; };
        ports.products = [this](QWidget*) { return products; };
        ports.invoiceState = [](QWidget*) { return nullptr; };
        ports.connectingState = [](QWidget*) { return nullptr; };
        home = new HomeScreen(DB::instance(), ports, &window);
        window.resize(1400, 880);
    }
};

void BM_HomeFirstPaintThenFigures(benchmark::State& state) {
    if (!openStore()) {
        state.SkipWithError("no large store");
        return;
    }
    // The holder keeps the first 500 products from start-up, lowest stock first.
    const QList<StoreProducts> held = ProductStore(DB::instance()).getProducts(500);
    double paintMs = 0;
    double figuresMs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        Page page(held);
        PaintWatch watch;
        page.home->installEventFilter(&watch);
        page.window.show();
        while (!watch.painted) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        const double painted = double(clock.nsecsElapsed()) / 1e6;
        page.home->trendCard()->applyRange(QStringLiteral("1_year"));
        auto figuresHere = [&] {
            return !page.statistics->isLoading() && !page.home->trendCard()->isLoading() &&
                   page.home->staffCard() && !page.home->staffCard()->isLoading();
        };
        while (!figuresHere()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        const double arrived = double(clock.nsecsElapsed()) / 1e6;
        state.SetIterationTime(arrived / 1000);
        paintMs += painted;
        figuresMs += arrived;
        page.home->removeEventFilter(&watch);
    }
    state.counters["first_paint_ms"] = paintMs / double(state.iterations());
    state.counters["figures_ms"] = figuresMs / double(state.iterations());
}
BENCHMARK(BM_HomeFirstPaintThenFigures)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// One refresh of the sales figures alone, on its worker.
void BM_StatisticsRefresh(benchmark::State& state) {
    if (!openStore()) {
        state.SkipWithError("no large store");
        return;
    }
    StatisticsProvider statistics;
    for (auto _ : state) {
        statistics.refresh();
        while (statistics.isRefreshing()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }
}
BENCHMARK(BM_StatisticsRefresh)->Unit(benchmark::kMillisecond)->Iterations(5);

double medianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0.0 : n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The home sales figures (today, yesterday, this and last Jalali month) on a store whose sales
// end on its last sale day: the program's refresh, from "refresh" until the figures are back on
// the UI thread, against raw SQLite summing the same stored per-invoice totals of the two months
// on a connection of its own, and against the former way (every invoice's lines parsed).
void BM_HomeFiguresAgainstRawSqlite(benchmark::State& state) {
    if (!openStore()) {
        state.SkipWithError("no large store");
        return;
    }
    const QDate last = StoreGenerator::lastSaleDay();
    const QDateTime now(last, QTime(20, 0));
    StatisticsProvider statistics;
    statistics.setNow([now] { return now; });
    const QCalendar jalali(QCalendar::System::Jalali);
    const QCalendar::YearMonthDay today = jalali.partsFromDate(last);
    const QDate first = today.month == 1 ? jalali.dateFromParts(today.year - 1, 12, 1)
                                         : jalali.dateFromParts(today.year, today.month - 1, 1);
    const QString from = first.toString(Qt::ISODate);
    const QString to = last.toString(Qt::ISODate);

    QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
    raw.setDatabaseName(DB::instance().filePath());
    raw.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!raw.open()) {
        state.SkipWithError("the raw connection did not open");
        return;
    }
    std::vector<double> programMs;
    std::vector<double> rawMs;
    std::vector<double> parsedMs;
    std::vector<double> workerMs;
    qint64 rawSum = 0;
    qint64 rawCount = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        statistics.refresh();
        while (statistics.isRefreshing()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        programMs.push_back(double(clock.nsecsElapsed()) / 1e6);

        clock.restart();
        QSqlQuery sum(raw);
        sum.prepare(
            QStringLiteral("SELECT day, SUM(netPrice), COUNT(*) FROM SoldInvoices "
                           "WHERE day >= ? AND day <= ? GROUP BY day"));
        sum.addBindValue(first.toJulianDay());
        sum.addBindValue(last.toJulianDay());
        sum.exec();
        rawSum = 0;
        rawCount = 0;
        while (sum.next()) {
            rawSum += sum.value(1).toLongLong();
            rawCount += sum.value(2).toLongLong();
        }
        rawMs.push_back(double(clock.nsecsElapsed()) / 1e6);

        clock.restart();
        QSqlQuery lines(raw);
        lines.setForwardOnly(true);
        lines.prepare(
            QStringLiteral("SELECT allOrders, finalPrice, off, clubOff FROM "
                           "StoreMainInvoices WHERE date >= ? AND date <= ?"));
        lines.addBindValue(from);
        lines.addBindValue(to);
        lines.exec();
        money::Total parsed;
        while (lines.next()) {
            parsed.add(salereport::invoiceFigures(lines.value(0).toString(),
                                                  jsonnum::realOr(lines.value(1)),
                                                  jsonnum::truncatedOr(lines.value(2)),
                                                  jsonnum::truncatedOr(lines.value(3)))
                           .netPrice);
        }
        benchmark::DoNotOptimize(parsed.value());
        parsedMs.push_back(double(clock.nsecsElapsed()) / 1e6);
        // The fixed part of any worker read: a connection of its own opened (its schema read)
        // and one row stepped, then closed.
        clock.restart();
        DB::withWorkerConnection(DB::instance().filePath(), [](QSqlDatabase& connection) {
            QSqlQuery one(connection);
            one.exec(QStringLiteral("SELECT invoiceId FROM SoldInvoices LIMIT 1"));
            one.next();
        });
        workerMs.push_back(double(clock.nsecsElapsed()) / 1e6);
        state.SetIterationTime(programMs.back() / 1000);
    }
    const SalesFigures& figures = statistics.figures();
    state.counters["program_ms"] = medianOf(programMs);
    state.counters["raw_sqlite_ms"] = medianOf(rawMs);
    state.counters["ratio"] = medianOf(programMs) / std::max(1e-6, medianOf(rawMs));
    state.counters["lines_parsed_ms"] = medianOf(parsedMs);
    state.counters["worker_read_floor_ms"] = medianOf(workerMs);
    state.counters["today_invoices"] = double(figures.todayInvoiceCount);
    state.counters["months_invoices"] =
        figures.currentMonthInvoiceCount + figures.previousMonthInvoiceCount;
    state.counters["months_sales_agree"] =
        figures.currentMonthSales + figures.previousMonthSales == rawSum &&
                qint64(figures.currentMonthInvoiceCount + figures.previousMonthInvoiceCount) ==
                    rawCount
            ? 1
            : 0;
}
BENCHMARK(BM_HomeFiguresAgainstRawSqlite)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(21);

// The trend's fold of the per-date sums into a year of days: the part that runs on the UI thread
// once the worker's query has returned.
void BM_TrendYearFold(benchmark::State& state) {
    if (!openStore()) {
        state.SkipWithError("no large store");
        return;
    }
    QList<DateTextSales> rows;
    DB::withWorkerConnection(DB::instance().filePath(), [&](QSqlDatabase& connection) {
        rows = readSalesByDateText(connection).value;
    });
    const QDate today = QDate::currentDate();
    for (auto _ : state) {
        benchmark::DoNotOptimize(salestrend::compute(rows, today.addDays(-365), today));
    }
    state.counters["date_texts"] = double(rows.size());
}
BENCHMARK(BM_TrendYearFold)->Unit(benchmark::kMillisecond);

// A character key reaching the page's listener (the wedge buffer), on the UI thread.
void BM_HomeKeyPress(benchmark::State& state) {
    HomeKeyActions actions;
    actions.otherInputFocused = [] { return false; };
    HomeKeyHandler keys(actions);
    const QKeyEvent press(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"));
    const QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    int n = 0;
    for (auto _ : state) {
        keys.handleKey(++n % 13 == 0 ? enter : press);
    }
}
BENCHMARK(BM_HomeKeyPress)->Unit(benchmark::kMicrosecond);

// The stock figures over every product of the large store (the holder after a re-download).
void BM_StockFiguresOfAllProducts(benchmark::State& state) {
    if (!openStore()) {
        state.SkipWithError("no large store");
        return;
    }
    const QList<StoreProducts> all = ProductStore(DB::instance()).getProducts();
    for (auto _ : state) {
        benchmark::DoNotOptimize(StockFigures::of(all));
    }
    state.counters["products"] = double(all.size());
}
BENCHMARK(BM_StockFiguresOfAllProducts)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, BenchApp::Widgets);
}
