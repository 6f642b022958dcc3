// The management side on the large store (100k products, 1M invoices, 50k expenses): each
// figure computed on its worker for the last 30 days, the current month and all time, each
// dashboard's opening (its loading view) and the time until its figures are shown, the expense
// book's first page and a calendar month. Kept in a private copy of the store (the open makes
// the date index these reads use).
#include "support/bench_main.h"
#include "db/db.h"
#include "platform/clock.h"
#include "screens/analytics/analytics_dashboard_screen.h"
#include "screens/analytics/profit_loss_dashboard_screen.h"
#include "screens/calendar/full_calendar_page.h"
#include "screens/expenses/expenses.h"
#include "screens/reminders/reminders_dashboard_screen.h"
#include "services/analytics_service.h"
#include "services/calendar_events.h"
#include "services/profit_loss_service.h"
#include "services/reminders_service.h"
#include "support/last_sale_evening.h"
#include "support/store_generator.h"

#include <benchmark/benchmark.h>

#include <QCalendar>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace {

// Each benchmark calls this itself, so any one of them can be run alone through a filter.
bool openStore() {
    return LastSaleEvening::openStore(QStringLiteral("management"));
}

// The order is tied to the names in label(): argument 0, 1 or 2 picks the entry at the same
// position in both arrays. A period added here needs its name there and a wider DenseRange in the
// registrations.
const AnalyticsPeriod kPeriods[] = {AnalyticsPeriod::last30Days, AnalyticsPeriod::currentMonth,
                                    AnalyticsPeriod::allTime};

// The index is not checked, so this may be used only by benchmarks registered with DenseRange(0,
// 2).
AnalyticsPeriod periodOf(const benchmark::State& state) {
    return kPeriods[state.range(0)];
}

void label(benchmark::State& state) {
    static const char* const names[] = {"last30Days", "currentMonth", "allTime"};
    state.SetLabel(names[state.range(0)]);
}

// A read that failed would time as a fast one: the run is marked failed instead.
template <typename T>
void keepRead(benchmark::State& state, const ReadResult<T>& answer) {
    // SkipWithError marks the run but does not leave this function, so the line below still runs
    // for a failed answer.
    if (!answer.ok) {
        state.SkipWithError(qPrintable(answer.error));
    }
    benchmark::DoNotOptimize(answer);
}

void BM_AnalyticsSummary(benchmark::State& state) {
    if (!openStore()) {
        return state.SkipWithError("store");
    }
    label(state);
    for (auto _ : state) {
        // The service hands the work to its worker, and result() blocks until the answer is there,
        // so the time covers the whole round trip.
        keepRead(state, AnalyticsService::instance().getSummary(periodOf(state)).result());
    }
}
// DenseRange produces one run per period, and Iterations(2) fixes the loop count instead of
// letting the library repeat a long read until its timing settles.
BENCHMARK(BM_AnalyticsSummary)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_AnalyticsTopSellers(benchmark::State& state) {
    if (!openStore()) {
        return state.SkipWithError("store");
    }
    label(state);
    for (auto _ : state) {
        keepRead(state,
                 AnalyticsService::instance().getTopSellingProducts(periodOf(state), 0).result());
    }
}
BENCHMARK(BM_AnalyticsTopSellers)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_AnalyticsHourly(benchmark::State& state) {
    if (!openStore()) {
        return state.SkipWithError("store");
    }
    label(state);
    for (auto _ : state) {
        keepRead(state,
                 AnalyticsService::instance().getHourlySalesInsights(periodOf(state)).result());
    }
}
BENCHMARK(BM_AnalyticsHourly)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_StockAlerts(benchmark::State& state) {
    if (!openStore()) {
        return state.SkipWithError("store");
    }
    for (auto _ : state) {
        // The first answer is awaited before the second read starts, so the time is the sum of
        // both.
        keepRead(state, AnalyticsService::instance().getInventoryAlertsSummary().result());
        keepRead(state, AnalyticsService::instance().getInventoryAlertItems(0).result());
    }
}
BENCHMARK(BM_StockAlerts)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ProfitLossStatement(benchmark::State& state) {
    if (!openStore()) {
        return state.SkipWithError("store");
    }
    label(state);
    for (auto _ : state) {
        keepRead(state,
                 ProfitLossService::instance().getProfitLossStatement(periodOf(state)).result());
    }
}
BENCHMARK(BM_ProfitLossStatement)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_RemindersFirstLoad(benchmark::State& state) {
    if (!openStore()) {
        return state.SkipWithError("store");
    }
    for (auto _ : state) {
        RemindersService& s = RemindersService::instance();
        // All three reads are started before any is awaited, so they may overlap. Calling result()
        // directly on each would force them to run one after another and measure something else.
        auto summary = s.getOverviewSummary();
        auto cheques = s.getChequeReminders(QStringLiteral("all"), 20, 0);
        auto debtors = s.getCustomerDebtReminders(QStringLiteral("all"), 20, 0);
        keepRead(state, summary.result());
        keepRead(state, cheques.result());
        keepRead(state, debtors.result());
    }
}
BENCHMARK(BM_RemindersFirstLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CalendarMonth(benchmark::State& state) {
    if (!openStore()) {
        return state.SkipWithError("store");
    }
    // The month shown follows the store's own evening clock instead of today's date, which keeps
    // the measured month tied to the data.
    const QDateTime now = LastSaleEvening::clock().now();
    // The page is addressed by Jalali year and month: a clock standing at 1 June 2025 gives year
    // 1404, month 3.
    const auto j = QCalendar(QCalendar::System::Jalali).partsFromDate(now.date());
    const auto days = calendarevents::pageDays(j.year, j.month);
    for (auto _ : state) {
        keepRead(state, calendarevents::load(DB::instance(), days, now).result());
    }
}
BENCHMARK(BM_CalendarMonth)->Unit(benchmark::kMillisecond)->Iterations(3);

// Opening a page on the UI thread (it shows its loading view and starts its reads), then the
// time until its figures are in, reported as "ready_ms".
template <typename Page, typename Ready>
void openAndWait(benchmark::State& state, Ready ready) {
    if (!openStore()) {
        return state.SkipWithError("store");
    }
    double readyMs = 0;
    for (auto _ : state) {
        // This stopwatch is separate from the benchmark's timer and keeps running through
        // PauseTiming, so it measures construction and waiting together. If construction took 4 ms
        // and the figures came 250 ms later, the benchmark would report about 4 ms and "ready_ms"
        // about 254.
        QElapsedTimer clock;
        clock.start();
        auto* page = new Page(DB::instance());
        // From here on only the stopwatch counts; the reported benchmark time is the constructor
        // alone, which is how long the UI thread is held.
        state.PauseTiming();
        while (!ready(*page)) {
            // Finished reads reach the page through this thread's event loop, so it has to keep
            // turning. The short sleep avoids a busy spin that would compete with the workers, at
            // the price of roughly a millisecond of precision.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
        }
        // The value is replaced on each pass, so the counter shows the last opening, not an
        // average.
        readyMs = double(clock.nsecsElapsed()) / 1e6;
        // The page has no parent and must be deleted by hand. Doing it while the timer is paused
        // keeps the teardown out of the figures.
        delete page;
        state.ResumeTiming();
    }
    state.counters["ready_ms"] = readyMs;
}

void BM_OpenAnalyticsDashboard(benchmark::State& state) {
    // The page type is named explicitly while the type of the readiness test is deduced from the
    // lambda. Any page that takes a DB and has a const isLoading() can be measured the same way.
    openAndWait<AnalyticsDashboardScreen>(state,
                                          [](const auto& page) { return !page.isLoading(); });
}
BENCHMARK(BM_OpenAnalyticsDashboard)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_OpenProfitLossDashboard(benchmark::State& state) {
    openAndWait<ProfitLossDashboardScreen>(state,
                                           [](const auto& page) { return !page.isLoading(); });
}
BENCHMARK(BM_OpenProfitLossDashboard)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_OpenRemindersDashboard(benchmark::State& state) {
    openAndWait<RemindersDashboardScreen>(state,
                                          [](const auto& page) { return !page.isLoading(); });
}
BENCHMARK(BM_OpenRemindersDashboard)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_OpenExpenseBookFirstPage(benchmark::State& state) {
    openAndWait<Expenses>(state, [](const auto& page) { return !page.isLoading(); });
}
BENCHMARK(BM_OpenExpenseBookFirstPage)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenCalendar(benchmark::State& state) {
    openAndWait<FullCalendarPage>(state, [](const auto& page) { return !page.isLoading(); });
}
BENCHMARK(BM_OpenCalendar)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    // The pages are widgets, and Qt requires a QApplication before the first QWidget is built.
    return runBenchmarks(argc, argv, BenchApp::Widgets);
}
