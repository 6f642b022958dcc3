// The customer screens on the large store (20k customers, 1M invoices): the list's pages in
// the three orders and its search, opening the list, a profile's invoice pages and figures,
// and the club lottery's invoice read and draw.
//
// Runs on a private copy of the large store: opening it adds the customer indexes.
#include "support/bench_main.h"
#include "db/db.h"
#include "db/db_record_helpers.h"
#include "platform/random_source.h"
#include "screens/store_users/edite_store_user.h"
#include "screens/store_users/store_users_list.h"
#include "services/customer_lottery.h"
#include "support/store_generator.h"
#include "db/customer_store.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

void openStore() {
    if (!StoreGenerator::openPrivateCopy(QStringLiteral("solvanta-customers-bench"))) {
        qFatal("could not open the benchmark store");
    }
}

// The customer phone with the most invoices (the profile's worst case).
QString busiestPhone() {
    static const QString phone =
        DB::instance()
            .selectValue(QStringLiteral("SELECT phone FROM StoreMainInvoices WHERE phone != '' "
                                        "GROUP BY phone ORDER BY COUNT(*) DESC LIMIT 1"))
            .toString();
    return phone;
}

void BM_CustomerPageByName(benchmark::State& state) {
    openStore();
    for (auto _ : state) {
        const auto page =
            CustomerStore(DB::instance())
                .readStoreUsersPage(CustomerStore::CustomerOrder::Alphabet, int(state.range(0)));
        if (!page.ok || page.value.size() != 50) {
            state.SkipWithError("page not read");
        }
        benchmark::DoNotOptimize(page);
    }
}
BENCHMARK(BM_CustomerPageByName)->Arg(0)->Arg(10000)->Arg(19950)->Unit(benchmark::kMillisecond);

// The purchase orders rank every total; they read on a worker connection.
void BM_CustomerPageByPurchase(benchmark::State& state) {
    openStore();
    const auto order = state.range(0) == 0 ? CustomerStore::CustomerOrder::MostPurchase
                                           : CustomerStore::CustomerOrder::LeastPurchase;
    for (auto _ : state) {
        auto future = CustomerStore(DB::instance()).readStoreUsersPageAsync(order, 0);
        future.waitForFinished();
        if (!future.result().ok || future.result().value.size() != 50) {
            state.SkipWithError("page not read");
        }
    }
}
BENCHMARK(BM_CustomerPageByPurchase)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A search on the worker: a common name part, a phone fragment, and a text nobody matches.
void BM_CustomerSearch(benchmark::State& state) {
    openStore();
    const QStringList texts = {QStringLiteral("%a%"), QStringLiteral("%0001234%"),
                               QStringLiteral("%هیچ‌کس%")};
    const QString pattern = texts.at(int(state.range(0)));
    for (auto _ : state) {
        auto future = CustomerStore(DB::instance())
                          .searchStoreUsersAsync(pattern, CustomerStore::CustomerOrder::Alphabet);
        future.waitForFinished();
        if (!future.result().ok) {
            state.SkipWithError("search failed");
        }
    }
}
BENCHMARK(BM_CustomerSearch)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// Opening the list until its first page is drawn.
void BM_OpenCustomerList(benchmark::State& state) {
    openStore();
    for (auto _ : state) {
        auto* list = new StoreUsersList(DB::instance());
        list->resize(1100, 800);
        list->show();
        QApplication::processEvents();
        if (list->loadedUsers().size() != 50) {
            state.SkipWithError("first page not shown");
        }
        state.PauseTiming();
        delete list;
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenCustomerList)->Unit(benchmark::kMillisecond);

// One profile page of the busiest customer, at the start and deep in their invoices, and the
// figures over all of them.
void BM_ProfileInvoicePage(benchmark::State& state) {
    openStore();
    const QString phone = busiestPhone();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            CustomerStore(DB::instance()).getInvoicesByPhoneWithPaging(phone, int(state.range(0))));
    }
}
BENCHMARK(BM_ProfileInvoicePage)->Arg(0)->Arg(50)->Unit(benchmark::kMillisecond);

void BM_ProfileTotals(benchmark::State& state) {
    openStore();
    const QString phone = busiestPhone();
    for (auto _ : state) {
        benchmark::DoNotOptimize(CustomerStore(DB::instance()).getPhoneInvoiceTotals(phone));
    }
}
BENCHMARK(BM_ProfileTotals)->Unit(benchmark::kMillisecond);

void BM_OpenProfile(benchmark::State& state) {
    openStore();
    const QString phone = busiestPhone();
    for (auto _ : state) {
        auto* sheet =
            new EditeStoreUser(DB::instance(), QStringLiteral("مشتری"), phone, QString(), 1);
        sheet->resize(1100, 800);
        sheet->show();
        QApplication::processEvents();
        state.PauseTiming();
        delete sheet;
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenProfile)->Unit(benchmark::kMillisecond);

// The lottery's read of every invoice with a phone and the filter, on a worker connection.
void BM_LotteryReadAndDraw(benchmark::State& state) {
    openStore();
    customerclub::LotteryInput input;
    input.minAmount = 100000;
    input.winnerCount = 3;
    for (auto _ : state) {
        auto future = dbrecords::readOnWorker(DB::instance(), [input](QSqlDatabase connection) {
            SeededRandomSource random(1);
            return customerclub::readAndDraw(connection, input, random);
        });
        future.waitForFinished();
        if (!future.result().ok || future.result().value.isEmpty()) {
            state.SkipWithError("no draw");
        }
    }
}
BENCHMARK(BM_LotteryReadAndDraw)->Unit(benchmark::kMillisecond);

// The draw alone over 20k candidates of 1 to 50 chances: 3 winners, and every candidate drawn.
void BM_LotteryDraw20k(benchmark::State& state) {
    QList<customerclub::LotteryWinner> candidates;
    QRandomGenerator generator(9);
    for (int c = 0; c < 20000; ++c) {
        const qint64 points = 1 + qint64(generator.bounded(50));
        candidates.append(
            {QStringLiteral("0912%1").arg(c, 7, 10, QLatin1Char('0')), 200000 * points, points});
    }
    SeededRandomSource random(4);
    for (auto _ : state) {
        benchmark::DoNotOptimize(customerclub::drawWinners(candidates, state.range(0), random));
    }
}
BENCHMARK(BM_LotteryDraw20k)->Arg(3)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, BenchApp::Widgets);
}
