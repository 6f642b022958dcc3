// The credit-sales screen on a large store: the generator's store plus one customer with 5,000
// ledger rows and 2,000 open credit sales. Kept in a private copy of the store, so the shared one
// stays as the other benchmarks expect it.
#include "support/bench_main.h"
#include "db/db.h"
#include "models/debt_rules.h"
#include "screens/dept/customer_ledger.h"
#include "screens/dept/debt_invoice.h"
#include "support/store_generator.h"
#include "db/customer_store.h"

#include <benchmark/benchmark.h>

#include <QSqlDatabase>
#include <QSqlQuery>

namespace {

const QString kDebtor = QStringLiteral("09190000001");
constexpr int kTransactions = 5000;
constexpr int kOpenSales = 2000;

bool fillDebtor(DB& db) {
    QSqlDatabase connection = db.database();
    QSqlQuery count(connection);
    count.prepare(QStringLiteral("SELECT COUNT(*) FROM StoreUserTransactions WHERE phone = ?"));
    count.addBindValue(kDebtor);
    if (count.exec() && count.next() && count.value(0).toInt() >= kTransactions) {
        return true;
    }
    connection.transaction();
    QSqlQuery user(connection);
    user.prepare(QStringLiteral(
        "INSERT OR REPLACE INTO StoreUsers (id, seqId, name, phone) VALUES (9000001, 9000001, 'بدهکار بزرگ', ?)"));
    user.addBindValue(kDebtor);
    if (!user.exec()) {
        return false;
    }
    QSqlQuery sale(connection);
    sale.prepare(QStringLiteral(
        "INSERT OR REPLACE INTO StoreMainInvoices (id, seqId, turn, off, clubOff, phone, "
        "paymentItems, date, time, allOrders, debt, hasDebt, finalPrice, remindPrice, "
        "isRegistered, deviceCode) VALUES (?, ?, 0, 0, 0, ?, '[]', ?, '10:00', ?, ?, 1, ?, 0, 1, "
        "'DV1')"));
    const QDate first(2020, 1, 1);
    for (int i = 0; i < kOpenSales; ++i) {
        const qint64 id = 50'000'000 + i;
        sale.addBindValue(id);
        sale.addBindValue(QString::number(i));
        sale.addBindValue(kDebtor);
        sale.addBindValue(first.addDays(i).toString(QStringLiteral("yyyy-MM-dd")));
        sale.addBindValue(
            QStringLiteral(R"([{"productId":1,"basePrice":120000,"count":2,"off":5},)"
                           R"({"productId":2,"basePrice":45000,"count":1,"off":0}])"));
        sale.addBindValue(i % 3 == 0 ? 50000 : 0);
        sale.addBindValue(285000);
        if (!sale.exec()) {
            return false;
        }
    }
    QSqlQuery tx(connection);
    tx.prepare(
        QStringLiteral("INSERT OR REPLACE INTO StoreUserTransactions (id, phone, date, "
                       "amount, transactionType, invoiceId, description) "
                       "VALUES (?, ?, ?, ?, ?, ?, '')"));
    for (int i = 0; i < kTransactions; ++i) {
        tx.addBindValue(60'000'000 + i);
        tx.addBindValue(kDebtor);
        // Unpadded months and days on purpose: the ledger orders them as dates.
        const QDate day = first.addDays(i / 2);
        tx.addBindValue(QStringLiteral("%1-%2-%3 1%4:00:00")
                            .arg(day.year())
                            .arg(day.month())
                            .arg(day.day())
                            .arg(i % 2));
        tx.addBindValue(i % 2 ? 100000 : 285000);
        tx.addBindValue(i % 2 ? QStringLiteral("payment") : QStringLiteral("debt"));
        tx.addBindValue(i % 2 ? 0 : 50'000'000 + i / 2);
        if (!tx.exec()) {
            return false;
        }
    }
    return connection.commit();
}

bool openDebtStore() {
    static bool ready = false;
    if (!ready) {
        ready = StoreGenerator::openPrivateCopy(QStringLiteral("solvanta-bench-debts")) &&
                fillDebtor(DB::instance());
    }
    return ready;
}

// The 5k-row ledger from the table to the list: read, ordered, balanced and handed to the model.
void BM_LedgerOpens(benchmark::State& state) {
    if (!openDebtStore()) {
        state.SkipWithError("store");
        return;
    }
    CustomerLedger view;
    view.resize(900, 700);
    for (auto _ : state) {
        view.ledger()->setRows(
            debtrules::buildLedger(CustomerStore(DB::instance()).getTransactionsByPhone(kDebtor)));
        benchmark::DoNotOptimize(view.ledger()->rowCount());
    }
    state.counters["rows"] = double(view.ledger()->rowCount());
}
BENCHMARK(BM_LedgerOpens)->Unit(benchmark::kMillisecond);

// The two halves of the above: the read, and the order and balance.
void BM_LedgerRead(benchmark::State& state) {
    if (!openDebtStore()) {
        state.SkipWithError("store");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            CustomerStore(DB::instance()).getTransactionsByPhone(kDebtor).size());
    }
}
BENCHMARK(BM_LedgerRead)->Unit(benchmark::kMillisecond);

void BM_LedgerOrderAndBalance(benchmark::State& state) {
    if (!openDebtStore()) {
        state.SkipWithError("store");
        return;
    }
    const QList<QVariantMap> rows = CustomerStore(DB::instance()).getTransactionsByPhone(kDebtor);
    for (auto _ : state) {
        benchmark::DoNotOptimize(debtrules::buildLedger(rows).size());
    }
}
BENCHMARK(BM_LedgerOrderAndBalance)->Unit(benchmark::kMillisecond);

// One page of 10 open sales with their owed amounts (the UI thread's read).
void BM_OpenSalesPage(benchmark::State& state) {
    if (!openDebtStore()) {
        state.SkipWithError("store");
        return;
    }
    int offset = 0;
    for (auto _ : state) {
        qint64 owed = 0;
        for (const QVariantMap& row :
             CustomerStore(DB::instance())
                 .getInvoicesWithDebtByPhone(kDebtor, offset % kOpenSales)) {
            owed += debtrules::owedOfRow(row).value_or(0);
        }
        benchmark::DoNotOptimize(owed);
        offset += 10;
    }
}
BENCHMARK(BM_OpenSalesPage)->Unit(benchmark::kMicrosecond);

// The debtor list and the payment read (every open sale of the debtor, then the spreading), each
// on a worker connection; the time is the whole round trip.
void BM_DebtorListOnWorker(benchmark::State& state) {
    if (!openDebtStore()) {
        state.SkipWithError("store");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            CustomerStore(DB::instance()).getUsersWithDebtAsync().result().value.size());
    }
}
BENCHMARK(BM_DebtorListOnWorker)->Unit(benchmark::kMillisecond);

void BM_PaymentSpreadOnWorker(benchmark::State& state) {
    if (!openDebtStore()) {
        state.SkipWithError("store");
        return;
    }
    for (auto _ : state) {
        const auto read = CustomerStore(DB::instance()).getUserDebtInvoicesAsync(kDebtor).result();
        benchmark::DoNotOptimize(debtrules::spreadPayment(read.value, 100'000'000).size());
    }
}
BENCHMARK(BM_PaymentSpreadOnWorker)->Unit(benchmark::kMillisecond);

// The group SMS panel's audiences on the same store: the two heaviest presets on a worker
// connection (the round trip), and a page of 30 customers on the UI thread.
void BM_SmsNewestThousandOnWorker(benchmark::State& state) {
    if (!openDebtStore()) {
        state.SkipWithError("store");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            CustomerStore(DB::instance()).getNewestBuyersAsync(1000).result().value.size());
    }
}
BENCHMARK(BM_SmsNewestThousandOnWorker)->Unit(benchmark::kMillisecond);

void BM_SmsLastSixMonthsOnWorker(benchmark::State& state) {
    if (!openDebtStore()) {
        state.SkipWithError("store");
        return;
    }
    const QDate today = QDate::currentDate();
    const QString from = today.addDays(-180).toString(QStringLiteral("yyyy-MM-dd"));
    const QString to = today.toString(QStringLiteral("yyyy-MM-dd"));
    qsizetype found = 0;
    for (auto _ : state) {
        found =
            CustomerStore(DB::instance()).getUsersByDateRangeAsync(from, to).result().value.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["customers"] = double(found);
}
BENCHMARK(BM_SmsLastSixMonthsOnWorker)->Unit(benchmark::kMillisecond);

void BM_SmsCustomerPage(benchmark::State& state) {
    if (!openDebtStore()) {
        state.SkipWithError("store");
        return;
    }
    int page = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CustomerStore(DB::instance()).getPagedUsers(page++ % 600).size());
    }
}
BENCHMARK(BM_SmsCustomerPage)->Unit(benchmark::kMicrosecond);

// A whole reload of the screen for the debtor on the UI thread: count, first page, ledger.
void BM_ScreenReload(benchmark::State& state) {
    if (!openDebtStore()) {
        state.SkipWithError("store");
        return;
    }
    DebtInvoice screen(DB::instance());
    screen.resize(1100, 900);
    for (auto _ : state) {
        screen.chooseCustomer(kDebtor);
    }
    state.counters["ledger"] = double(screen.ledgerRows().size());
}
BENCHMARK(BM_ScreenReload)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, BenchApp::Widgets);
}
