// The staff page on a large store: the generator's store plus 50 employees, five years of daily
// attendance (about 90,000 rows), their monthly slips and some advances. Kept in its own copy of
// the store (SOLVANTA_BENCH_DIR, default /tmp/solvanta-bench-staff) so the shared store stays as
// the other benchmarks expect it.
#include "support/bench_main.h"
#include "db/db.h"
#include "db/staff_store.h"
#include "screens/employees/staff_records.h"
#include "screens/employees/store_employees_screen.h"
#include "support/store_generator.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace {

constexpr int kEmployees = 50;
constexpr int kDays = 5 * 365;

bool fillStaff(DB& db) {
    QSqlDatabase connection = db.database();
    QSqlQuery count(connection);
    if (count.exec(QStringLiteral("SELECT COUNT(*) FROM EmployeeAttendance")) && count.next() &&
        count.value(0).toInt() > 0) {
        return true;
    }
    connection.transaction();
    QSqlQuery q(connection);
    q.prepare(QStringLiteral(
        "INSERT INTO StoreEmployees (id, name, phone, role, baseSalary, hireDate, isActive) VALUES (?, ?, '0912', 'فروشنده', ?, '1400-01-01', ?)"));
    for (int e = 1; e <= kEmployees; ++e) {
        q.addBindValue(e);
        q.addBindValue(QStringLiteral("کارمند %1").arg(e));
        q.addBindValue(10000000 + e * 100000);
        q.addBindValue(e % 10 == 0 ? 0 : 1);
        if (!q.exec()) {
            return false;
        }
    }
    QSqlQuery a(connection);
    a.prepare(
        QStringLiteral("INSERT INTO EmployeeAttendance (id, employeeId, date, checkIn, "
                       "checkOut, overtimeHours, delayMinutes, absence, description) "
                       "VALUES (?, ?, ?, '08:30', '17:30', 0.5, 0, ?, '')"));
    // Every employee every day for five years: 91,250 rows, one in 97 an absence.
    const QDate first = QDate::currentDate().addDays(-kDays);
    qint64 id = 1;
    for (int d = 0; d < kDays; ++d) {
        const QString day = first.addDays(d).toString(QStringLiteral("yyyy-MM-dd"));
        for (int e = 1; e <= kEmployees; ++e) {
            a.addBindValue(id++);
            a.addBindValue(e);
            a.addBindValue(day);
            a.addBindValue((d + e) % 97 == 0 ? 1 : 0);
            if (!a.exec()) {
                return false;
            }
        }
    }
    QSqlQuery s(connection);
    s.prepare(
        QStringLiteral("INSERT INTO EmployeeSalarySlips (id, employeeId, year, month, "
                       "baseSalary, netSalary, isPaid) VALUES (?, ?, ?, ?, ?, ?, ?)"));
    qint64 slip = 1;
    for (int year = 1399; year <= 1403; ++year) {
        for (int month = 1; month <= 12; ++month) {
            for (int e = 1; e <= kEmployees; ++e) {
                s.addBindValue(slip++);
                s.addBindValue(e);
                s.addBindValue(year);
                s.addBindValue(month);
                s.addBindValue(12000000);
                s.addBindValue(11000000);
                s.addBindValue(month % 3 ? 1 : 0);
                if (!s.exec()) {
                    return false;
                }
            }
        }
    }
    QSqlQuery v(connection);
    v.prepare(
        QStringLiteral("INSERT INTO EmployeeAdvancePayments (id, employeeId, amount, "
                       "requestDate, isDeducted) VALUES (?, ?, 500000, ?, ?)"));
    for (int i = 1; i <= 2000; ++i) {
        v.addBindValue(i);
        v.addBindValue(1 + i % kEmployees);
        v.addBindValue(
            QStringLiteral("140%1-%2-10").arg(i % 4).arg(1 + i % 12, 2, 10, QLatin1Char('0')));
        v.addBindValue(i % 2);
        if (!v.exec()) {
            return false;
        }
    }
    return connection.commit();
}

bool openStaffStore() {
    static bool ready = false;
    if (ready) {
        return true;
    }
    const QString folder =
        qEnvironmentVariable("SOLVANTA_BENCH_DIR", QStringLiteral("/tmp/solvanta-bench-staff"));
    QDir().mkpath(folder);
    const QString file = folder + QStringLiteral("/solvanta.db");
    if (!QFile::exists(file)) {
        const QString source = StoreGenerator::largeStoreFolder() + QStringLiteral("/solvanta.db");
        DB::instance().close();
        if (!QFile::copy(source, file)) {
            return false;
        }
    }
    ready = DB::instance().open(folder) && fillStaff(DB::instance());
    return ready;
}

// Constructing the page on the UI thread: it shows its frame and starts the read on a worker.
void BM_StaffPageOpens(benchmark::State& state) {
    if (!openStaffStore()) {
        state.SkipWithError("store");
        return;
    }
    for (auto _ : state) {
        auto* page = new StoreEmployeesScreen(DB::instance());
        state.PauseTiming();
        QEventLoop loop;
        QObject::connect(page, &StoreEmployeesScreen::loaded, &loop, &QEventLoop::quit);
        if (page->isLoading()) {
            loop.exec();
        }
        delete page;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StaffPageOpens)->Unit(benchmark::kMillisecond);

// A reload after a broadcast, end to end: the four tables read on the worker, then the summary
// and the visible cards on the UI thread.
void BM_StaffReloadEndToEnd(benchmark::State& state) {
    if (!openStaffStore()) {
        state.SkipWithError("store");
        return;
    }
    StoreEmployeesScreen page(DB::instance());
    {
        QEventLoop loop;
        QObject::connect(&page, &StoreEmployeesScreen::loaded, &loop, &QEventLoop::quit);
        loop.exec();
    }
    for (auto _ : state) {
        QEventLoop loop;
        QObject::connect(&page, &StoreEmployeesScreen::loaded, &loop, &QEventLoop::quit);
        page.loadDashboardData();
        loop.exec();
    }
    state.counters["attendance"] = double(page.tables().attendance.size());
}
BENCHMARK(BM_StaffReloadEndToEnd)->Unit(benchmark::kMillisecond);

// The UI thread's share of a reload: the summary over the rows read.
void BM_StaffSummaryOnUiThread(benchmark::State& state) {
    if (!openStaffStore()) {
        state.SkipWithError("store");
        return;
    }
    const ReadResult<StaffTables> read = StaffStore(DB::instance()).readStaffTablesAsync().result();
    for (auto _ : state) {
        benchmark::DoNotOptimize(staff::summarize(read.value, QDate::currentDate()));
    }
}
BENCHMARK(BM_StaffSummaryOnUiThread)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, BenchApp::Widgets);
}
