/*
 * Checks that the analytics, profit and loss, reminder and calendar reads report a failure when
 * their data is gone. One list of reads feeds two data-driven tests: each entry pairs a
 * computation on the open connection with the service call that does the same read and answers
 * through a future. The first test renames the entry's table away and expects the computation to
 * throw and the service call to hand back an error naming that table. The second deletes the
 * database file and asks through the futures alone, with the calendar month as an extra row. Both
 * work on the shared DB singleton, so it must be open before a row runs.
 */
#include "db/db.h"
#include "services/analytics_service.h"
#include "services/calendar_events.h"
#include "services/profit_loss_service.h"
#include "services/reminders_service.h"
#include "support/test_env.h"

#include <QFile>
#include <QtTest>

#include <functional>

// A figure whose table cannot be read must reach the page as "could not be read", never as zero
// revenue, zero debt or a profit without its salaries.
class FailedFiguresTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs init and cleanup around each data row, not once per function. The rows need
    // that: one leaves a table renamed, another leaves the store without its file.
    void init() {
        QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("failed-figures"))));
    }
    void cleanup() { DB::instance().close(); }

    void aMissingTableFailsTheRead_data();
    void aMissingTableFailsTheRead();
    void aVanishedFileFailsEveryRead_data();
    void aVanishedFileFailsEveryRead();
};

namespace {

// A fixed moment, so the computations that take it do not depend on the day the test runs.
const QDateTime kNoon(QDate(2025, 3, 21), QTime(12, 0));

// The two fields of a ReadResult that do not depend on its type, so reads with different results
// fit one function signature.
struct Answer {
    bool ok = false;
    QString error;
};

template <typename T>
Answer answerOf(QFuture<ReadResult<T>> future) {
    // result() blocks until the read has finished, so the tests need no event loop or signal to
    // wait on.
    const ReadResult<T> result = future.result();
    return {result.ok, result.error};
}

// The table name is pasted into an ALTER TABLE statement and then searched for in the error text,
// so it must be spelled exactly as in the schema.
struct Read {
    const char* name;
    const char* table;                          // the table the read cannot do without
    std::function<void(QSqlDatabase)> compute;  // the computation on the UI's connection
    std::function<Answer()> onWorker;           // the same read as the page asks for it
};

// Built on the first call and kept for the whole run, so references into it stay valid. The tests
// address entries by position.
const QList<Read>& reads() {
    static const QList<Read> all = {
        {"summary", "StoreMainInvoices",
         [](QSqlDatabase db) { AnalyticsService::summaryOn(db, AnalyticsPeriod::allTime, kNoon); },
         [] {
             // The service is a local, but answerOf waits for the future inside the return
             // statement, so the service outlives the read it started.
             AnalyticsService service(DB::instance());
             return answerOf(service.getSummary(AnalyticsPeriod::allTime));
         }},
        {"best sellers", "StoreMainInvoices",
         [](QSqlDatabase db) {
             AnalyticsService::topSellingOn(db, AnalyticsPeriod::allTime, 0, kNoon);
         },
         [] {
             AnalyticsService service(DB::instance());
             return answerOf(service.getTopSellingProducts(AnalyticsPeriod::allTime, 0));
         }},
        {"hours", "StoreMainInvoices",
         [](QSqlDatabase db) { AnalyticsService::hourlyOn(db, AnalyticsPeriod::allTime, kNoon); },
         [] {
             AnalyticsService service(DB::instance());
             return answerOf(service.getHourlySalesInsights(AnalyticsPeriod::allTime));
         }},
        {"stock alert items", "StoreProducts",
         [](QSqlDatabase db) { AnalyticsService::alertItemsOn(db, 0, kNoon); },
         [] {
             AnalyticsService service(DB::instance());
             return answerOf(service.getInventoryAlertItems(0));
         }},
        {"stock alerts summary", "StoreProducts",
         [](QSqlDatabase db) { AnalyticsService::alertsSummaryOn(db, kNoon); },
         [] {
             AnalyticsService service(DB::instance());
             return answerOf(service.getInventoryAlertsSummary());
         }},
        {"profit and loss: sales", "StoreMainInvoices",
         [](QSqlDatabase db) {
             // This entry and the next two make the same calls and differ only in the table taken
             // away. With Expenses gone, for instance, sales and salaries can still be read, and
             // the statement must fail all the same.
             ProfitLossService::statementOn(db, AnalyticsPeriod::allTime, {}, {}, kNoon);
         },
         [] {
             ProfitLossService service(DB::instance());
             return answerOf(service.getProfitLossStatement(AnalyticsPeriod::allTime));
         }},
        {"profit and loss: expenses", "Expenses",
         [](QSqlDatabase db) {
             ProfitLossService::statementOn(db, AnalyticsPeriod::allTime, {}, {}, kNoon);
         },
         [] {
             ProfitLossService service(DB::instance());
             return answerOf(service.getProfitLossStatement(AnalyticsPeriod::allTime));
         }},
        {"profit and loss: salaries", "EmployeeSalarySlips",
         [](QSqlDatabase db) {
             ProfitLossService::statementOn(db, AnalyticsPeriod::allTime, {}, {}, kNoon);
         },
         [] {
             ProfitLossService service(DB::instance());
             return answerOf(service.getProfitLossStatement(AnalyticsPeriod::allTime));
         }},
        {"cheque reminders", "StoreCheck",
         [](QSqlDatabase db) { RemindersService::chequesOn(db, "all", 0, 0, kNoon.date()); },
         [] {
             RemindersService service(DB::instance());
             return answerOf(service.getChequeReminders(QStringLiteral("all")));
         }},
        {"customer debts", "StoreMainInvoices",
         [](QSqlDatabase db) { RemindersService::debtorsOn(db, "all", 0, 0, kNoon.date()); },
         [] {
             RemindersService service(DB::instance());
             return answerOf(service.getCustomerDebtReminders(QStringLiteral("all")));
         }},
        {"reminders overview", "StoreMainInvoices",
         [](QSqlDatabase db) { RemindersService::summaryOn(db, kNoon.date()); },
         [] {
             RemindersService service(DB::instance());
             return answerOf(service.getOverviewSummary());
         }},
    };
    return all;
}

// Rows carry an index and not the Read itself, since an int is already a type QtTest can store in
// a column.
void addRows() {
    QTest::addColumn<int>("read");
    for (int i = 0; i < reads().size(); ++i) {
        QTest::newRow(reads().at(i).name) << i;
    }
}

}  // namespace

void FailedFiguresTest::aMissingTableFailsTheRead_data() {
    addRows();
}

void FailedFiguresTest::aMissingTableFailsTheRead() {
    QFETCH(int, read);
    const Read& r = reads().at(read);
    // A sale, an expense and a paid salary, so a read that went on without its table would still
    // have figures to show.
    QVERIFY(DB::instance().exec(QStringLiteral(
        "INSERT INTO StoreMainInvoices (id, off, phone, paymentItems, date, time, allOrders, debt, "
        "hasDebt, finalPrice, remindPrice) VALUES "
        "(1, 0, '09121111111', '{}', '2025-03-21', '10:00', '[]', 500, 1, 1000, 0)")));
    // The name is joined into the text because SQL cannot bind a table name as a parameter. A
    // rename leaves the rest of the schema in place, so only statements that use this table break.
    QVERIFY(DB::instance().exec(QStringLiteral("ALTER TABLE ") + QString::fromLatin1(r.table) +
                                QStringLiteral(" RENAME TO Unreadable")));

    // Any exception derived from std::exception will do here; a computation that returns normally
    // fails the row.
    QVERIFY_THROWS_EXCEPTION(std::exception, r.compute(DB::instance().database()));
    const Answer answer = r.onWorker();
    QVERIFY(!answer.ok);
    // Finding the table's name in the error shows that the read failed for the missing table and
    // not for another cause, such as a store that did not open.
    QVERIFY(answer.error.contains(QString::fromLatin1(r.table)));
}

void FailedFiguresTest::aVanishedFileFailsEveryRead_data() {
    addRows();
    // The calendar has no entry in reads(), so its row gets the first index past the end: with 11
    // entries at 0 to 10 it is row 11, which takes the else branch below.
    QTest::newRow("calendar month") << int(reads().size());
}

void FailedFiguresTest::aVanishedFileFailsEveryRead() {
    QFETCH(int, read);
    // The worker opens the file afresh, read-only: a file removed under the open store cannot be.
    QVERIFY(QFile::remove(DB::instance().filePath()));
    Answer answer;
    if (read < reads().size()) {
        // Only the worker's read is asked. The computation uses the connection already open, and
        // on Unix a removed file stays readable through a handle opened before.
        answer = reads().at(read).onWorker();
    } else {
        const calendarevents::Days days = calendarevents::pageDays(1404, 1);
        const ReadResult<CalendarEvents> month =
            calendarevents::load(DB::instance(), days, kNoon).result();
        answer = {month.ok, month.error};
    }
    QVERIFY(!answer.ok);
    // No single table is at fault here, so the test asks only that there is some error text.
    QVERIFY(!answer.error.isEmpty());
}

QTEST_GUILESS_MAIN(FailedFiguresTest)
#include "failed_figures_test.moc"
