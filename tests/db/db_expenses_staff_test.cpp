/*
 * Exercises the expense, reminder and staff stores against a database file opened in a folder of
 * its own. The singleton DB is the one piece of shared state: it is opened before a test and
 * closed after it, and the store objects are made on the spot around it. Tests write through the
 * stores, or through raw SQL where a store could not produce the wanted row, then read back
 * through the other route. That is why ids can be fixed numbers and repeat from one test to the
 * next.
 */
#include "db/db.h"
#include "db/staff_store.h"
#include "support/test_env.h"
#include "db/expense_store.h"

#include <QtTest>

// Expenses, reminders and the staff tables.
class DbExpensesStaffTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again for each data row, so the rows of
    // pagedReadFiltersByCalendarDate do not see one another's inserts. When the open fails here,
    // the test body is not run.
    void init() { QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("db-expenses")))); }
    void cleanup() { DB::instance().close(); }

    // Qt Test runs the slots in the order they are declared. None depends on an earlier one, so
    // they can be moved or run singly.
    void expenseReplaceResetsDeleting();
    void pagedReadFiltersByCalendarDate_data();
    void pagedReadFiltersByCalendarDate();
    void pagesOfFifty();
    void unpaddedDatesStoredPaddedInDateOrder();
    void nullTextsReadEmpty();
    void workerReadsMatch();
    void reminders();

    void employeesIgnoreUnknownKeys();
    void updateEmployeeKeepsUnmentionedColumns();
    void togglesReportRowsChanged();
    void attendanceAndSlipsReplaceAndOrder();
    void missingRequiredColumnFails();
};

namespace {

// The date is passed on as raw text, so a test can hand in a malformed one. Device code and
// deleting flag keep the defaults of Expense.
Expense expense(qint64 id, const QString& date, const QString& price = QStringLiteral("1000")) {
    Expense e;
    e.id = id;
    e.name = QStringLiteral("اجاره");
    e.date = date;
    e.price = price;
    return e;
}

// Keeps the order of the rows, so comparing the ids checks the sorting as well as the selection.
QList<qint64> idsOf(const QList<Expense>& expenses) {
    QList<qint64> ids;
    for (const Expense& e : expenses) {
        ids << e.id;
    }
    return ids;
}

}  // namespace

// Inserting an id that is already there replaces the row: the new price and device code arrive and
// the deleting flag is back at 0.
void DbExpensesStaffTest::expenseReplaceResetsDeleting() {
    DB& db = DB::instance();
    QVERIFY(ExpenseStore(db).insertExpense(expense(1, "2025-03-07")));
    // No WHERE is needed, as the table holds a single row at this point.
    QVERIFY(db.exec(QStringLiteral("UPDATE Expenses SET deleting = 1")));
    Expense changed = expense(1, "2025-03-08", "2500");
    changed.deviceCode = QStringLiteral("D1");
    QVERIFY(ExpenseStore(db).insertExpense(changed));
    const auto row = db.selectFirst(QStringLiteral("SELECT * FROM Expenses"));
    QCOMPARE(row->value("deleting").toInt(), 0);
    QCOMPARE(row->value("price").toString(), QStringLiteral("2500"));
    QCOMPARE(row->value("deviceCode").toString(), QStringLiteral("D1"));
    // One delete by id leaves the table empty, which also shows that the second insert did not add
    // a second row.
    QVERIFY(ExpenseStore(db).deleteExpenseById(1));
    QVERIFY(ExpenseStore(db).getAllExpenses().isEmpty());
}

void DbExpensesStaffTest::unpaddedDatesStoredPaddedInDateOrder() {
    // A broadcast may name "2025-3-7"; stored as written, "2025-3-7" would sort after
    // "2025-12-01" and the newest expense would not come first.
    DB& db = DB::instance();
    QVERIFY(ExpenseStore(db).insertExpense(expense(1, "2025-12-01")));
    QVERIFY(ExpenseStore(db).insertExpense(expense(2, "2025-3-7")));
    // Reads the column itself, so the padding is shown to happen on writing and not merely when an
    // Expense is read back.
    QCOMPARE(db.selectValue(QStringLiteral("SELECT date FROM Expenses WHERE id = 2")).toString(),
             QStringLiteral("2025-03-07"));
    // Starts as false so that the read has to report success itself; a list alone cannot tell a
    // failed read from an empty table.
    bool ok = false;
    QCOMPARE(idsOf(ExpenseStore(db).getAllExpensesPaginated(0, std::nullopt, std::nullopt, &ok)),
             (QList<qint64>{1, 2}));
    QVERIFY(ok);
}

// Qt Test pairs this with the test by the _data suffix and runs the test once for each row added
// here.
void DbExpensesStaffTest::pagedReadFiltersByCalendarDate_data() {
    // An invalid QDate() stands for a missing bound, since the column holds plain dates; the test
    // turns it into std::nullopt.
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<QList<qint64>>("expected");
    // Rows: 1 "2024-5-7", 2 "2024-05-31", 3 "2024-06-01", 4 "2024-5" (two parts),
    // 5 NULL, 6 "2024/05/10" (wrong separator), 7 "2024-13-02" (rolls into 2025-01-02).
    // The order is that of the stored texts; "2024-5-7" is stored padded, so it sorts last.
    QTest::newRow("no range skips malformed dates")
        << QDate() << QDate() << QList<qint64>{7, 3, 2, 1};
    // Row 2 lies exactly on the end day and is still expected, while row 3, one day later, is not.
    QTest::newRow("May, end day included")
        << QDate(2024, 5, 1) << QDate(2024, 5, 31) << QList<qint64>{2, 1};
    // With only a start of 1 June, rows 1 and 2 from May still come back: a single bound is
    // ignored, not read as an open-ended range.
    QTest::newRow("one bound only is no range")
        << QDate(2024, 6, 1) << QDate() << QList<qint64>{7, 3, 2, 1};
    // Month 13 of 2024 counts as January 2025, so the filter compares real dates. A comparison of
    // texts would put "2024-13-02" before "2025-01-01" and miss row 7.
    QTest::newRow("rolled-over month")
        << QDate(2025, 1, 1) << QDate(2025, 1, 31) << QList<qint64>{7};
}

void DbExpensesStaffTest::pagedReadFiltersByCalendarDate() {
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    QFETCH(QList<qint64>, expected);
    DB& db = DB::instance();
    QVERIFY(ExpenseStore(db).insertExpense(expense(1, "2024-5-7")));
    QVERIFY(ExpenseStore(db).insertExpense(expense(2, "2024-05-31")));
    QVERIFY(ExpenseStore(db).insertExpense(expense(3, "2024-06-01")));
    QVERIFY(ExpenseStore(db).insertExpense(expense(4, "2024-5")));
    // The NULL date is written with plain SQL, so that the column holds a real NULL and not a text
    // made from an Expense.
    QVERIFY(db.exec(
        QStringLiteral("INSERT INTO Expenses (id, name, date, price) VALUES (5, 'x', NULL, '1')")));
    QVERIFY(ExpenseStore(db).insertExpense(expense(6, "2024/05/10")));
    QVERIFY(ExpenseStore(db).insertExpense(expense(7, "2024-13-02")));
    const auto startDate = start.isValid() ? std::optional<QDate>(start) : std::nullopt;
    const auto endDate = end.isValid() ? std::optional<QDate>(end) : std::nullopt;
    bool ok = false;
    QCOMPARE(idsOf(ExpenseStore(db).getAllExpensesPaginated(0, startDate, endDate, &ok)), expected);
    QVERIFY(ok);
    // The full read returns every row, a NULL date as the empty text.
    const QList<Expense> all = ExpenseStore(db).getAllExpenses();
    // The three rows the paged read leaves out (4, 5 and 6) are still in the table; only that read
    // skips them.
    QCOMPARE(all.size(), 7);
    // SQLite ranks NULL below any text, so with the newest first row 5 ends up last.
    QCOMPARE(all.last().date, QString());
}

// The first argument is a row offset, not a page number. With 120 rows the offsets 0, 50, 100 and
// 150 give 50, 50, 20 and no rows.
void DbExpensesStaffTest::pagesOfFifty() {
    DB& db = DB::instance();
    // One transaction around the loop means one commit instead of 120. A failed insert returns
    // false, which undoes the batch and fails the check.
    QVERIFY(db.transaction([&] {
        for (int i = 1; i <= 120; ++i) {
            // Day i is i days after 1 January, so id 1 falls on 2 January and id 120 on 30 April
            // 2024, well inside the range asked for below.
            const QDate day = QDate(2024, 1, 1).addDays(i);
            if (!ExpenseStore(db).insertExpense(
                    expense(i, day.toString(QStringLiteral("yyyy-MM-dd"))))) {
                return false;
            }
        }
        return true;
    }));
    const QDate start(2024, 1, 1);
    const QDate end(2024, 12, 31);
    QCOMPARE(ExpenseStore(db).getAllExpensesPaginated(0, start, end).size(), 50);
    QCOMPARE(ExpenseStore(db).getAllExpensesPaginated(50, start, end).size(), 50);
    const QList<Expense> last = ExpenseStore(db).getAllExpensesPaginated(100, start, end);
    QCOMPARE(last.size(), 20);
    // A higher id has a later date here, so newest first means that id 1 closes the last page and
    // id 120 opens the first.
    QCOMPARE(last.last().id, 1);
    QVERIFY(ExpenseStore(db).getAllExpensesPaginated(150, start, end).isEmpty());
    QCOMPARE(ExpenseStore(db).getAllExpensesPaginated(0).first().id, 120);
}

// A NULL name is read as empty text, and the deleting flag left out of the insert is read as
// false. The price goes in as the number 500 and comes back as text, because the column is
// declared TEXT.
void DbExpensesStaffTest::nullTextsReadEmpty() {
    DB& db = DB::instance();
    QVERIFY(
        db.exec(QStringLiteral("INSERT INTO Expenses (id, name, date, price, deviceCode) VALUES "
                               "(1, NULL, '2025-1-1', 500, '')")));
    // value(0) yields a default Expense when the list is empty; the price check below shows that a
    // row was really read.
    const Expense e = ExpenseStore(db).getAllExpensesPaginated(0).value(0);
    QCOMPARE(e.name, QString());
    QCOMPARE(e.price, QStringLiteral("500"));
    QCOMPARE(e.deleting, false);
}

// The load calls must give the same ids in the same order as the direct reads.
void DbExpensesStaffTest::workerReadsMatch() {
    DB& db = DB::instance();
    for (int i = 1; i <= 60; ++i) {
        // Days run from 1 to 28 and then repeat, so ids 1, 29 and 57 share 2 February. Both routes
        // must therefore agree on the order of equal dates too.
        QVERIFY(ExpenseStore(db).insertExpense(
            expense(i, QStringLiteral("2025-02-%1").arg(i % 28 + 1))));
    }
    const auto all = ExpenseStore(db).loadAllExpenses().result();
    const auto page = ExpenseStore(db).loadExpensesPage(50).result();
    QVERIFY(all.ok && page.ok);
    QCOMPARE(idsOf(all.value), idsOf(ExpenseStore(db).getAllExpenses()));
    QCOMPARE(idsOf(page.value), idsOf(ExpenseStore(db).getAllExpensesPaginated(50)));
    // Of 60 rows, 10 are left after offset 50.
    QCOMPARE(page.value.size(), 10);
}

// A reminder without an id gets a new one, even when its contents match an existing row; one with
// an id overwrites that row and returns the same id.
void DbExpensesStaffTest::reminders() {
    DB& db = DB::instance();
    Reminder r{std::nullopt, QStringLiteral("چک پخش"), QString(), QStringLiteral("2025-03-10"),
               QStringLiteral("2025-03-07")};
    const qint64 first = ExpenseStore(db).addReminder(r);
    const qint64 second = ExpenseStore(db).addReminder(r);
    QVERIFY(first > 0);
    QCOMPARE(second, first + 1);
    r.id = first;
    r.title = QStringLiteral("تغییر");
    QCOMPARE(ExpenseStore(db).addReminder(r), first);
    // Still two rows after three calls, as the third one rewrote the first reminder.
    QCOMPARE(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM Reminders")).toInt(), 2);
    const auto row =
        db.selectFirst(QStringLiteral("SELECT * FROM Reminders WHERE id = ?"), {first});
    const std::optional<Reminder> read = Reminder::fromMap(*row);
    QVERIFY(read);
    QCOMPARE(read->title, QStringLiteral("تغییر"));
    QCOMPARE(read->description, QString());
    // Works on a copy of a row that was just accepted, so the NULL description is the sole reason
    // for the refusal. An empty description, as checked above, is fine.
    QVariantMap broken = *row;
    broken.insert(QStringLiteral("description"), QVariant());
    QCOMPARE(Reminder::fromMap(broken), std::nullopt);
}

// Keys that are not columns of the table are dropped, including one that carries SQL. The row is
// still written under its given id, and the table survives to be read.
void DbExpensesStaffTest::employeesIgnoreUnknownKeys() {
    DB& db = DB::instance();
    const qint64 id =
        StaffStore(db).insertEmployee({{"id", 4},
                                       {"name", "مریم"},
                                       {"baseSalary", 150000000},
                                       {"salaryText", "unknown key"},
                                       {"role); DROP TABLE StoreEmployees; --", "x"}});
    QCOMPARE(id, 4);
    const QList<QVariantMap> staff = StaffStore(db).getEmployees();
    QCOMPARE(staff.size(), 1);
    // The map does not mention isActive, so the 1 comes from the column's default.
    QCOMPARE(staff[0].value("isActive").toInt(), 1);
    QVERIFY(!staff[0].contains(QStringLiteral("salaryText")));
}

void DbExpensesStaffTest::updateEmployeeKeepsUnmentionedColumns() {
    DB& db = DB::instance();
    // The insert answers with the row's id, or -1 on failure, hence the test for zero or more.
    QVERIFY(StaffStore(db).insertEmployee({{"id", 1}, {"name", "a"}, {"hireDate", "2024-01-05"}}) >=
            0);
    // The answer is the number of rows changed. The unknown key is left out without failing the
    // update, and hireDate keeps its value, which a replacing insert would not ensure.
    QCOMPARE(StaffStore(db).updateEmployee(1, {{"name", "b"}, {"role", "صندوقدار"}, {"bogus", 1}}),
             1);
    const QVariantMap row = StaffStore(db).getEmployees().value(0);
    QCOMPARE(row.value("name").toString(), QStringLiteral("b"));
    QCOMPARE(row.value("hireDate").toString(), QStringLiteral("2024-01-05"));
}

void DbExpensesStaffTest::togglesReportRowsChanged() {
    DB& db = DB::instance();
    QVERIFY(StaffStore(db).insertEmployee({{"id", 1}, {"name", "a"}}) >= 0);
    QCOMPARE(StaffStore(db).toggleEmployeeActive(1, false), 1);
    QCOMPARE(StaffStore(db).getEmployees().value(0).value("isActive").toInt(), 0);
    // An id that does not exist changes 0 rows; it is not reported as an error.
    QCOMPARE(StaffStore(db).toggleEmployeeActive(99, true), 0);
    QVERIFY(StaffStore(db).insertSalarySlip({{"id", 8},
                                             {"employeeId", 1},
                                             {"year", 1403},
                                             {"month", 12},
                                             {"baseSalary", 10},
                                             {"netSalary", 10}}) >= 0);
    QCOMPARE(StaffStore(db).toggleSalarySlipPaid(8, true), 1);
    // The argument is the employee's id, 1, not the slip's id, 8.
    QCOMPARE(StaffStore(db).getSalarySlips(1).value(0).value("isPaid").toInt(), 1);
}

void DbExpensesStaffTest::attendanceAndSlipsReplaceAndOrder() {
    DB& db = DB::instance();
    const QVariantMap day{{"id", 1},
                          {"employeeId", 1},
                          {"date", "2025-03-07"},
                          {"checkIn", "08:10"},
                          {"delayMinutes", 10}};
    QCOMPARE(StaffStore(db).insertAttendance(day), 1);
    // The same id a second time replaces the row and returns 1 again, so employee 1 has two days
    // below and not three.
    QCOMPARE(StaffStore(db).insertAttendance(day), 1);
    QVERIFY(StaffStore(db).insertAttendance(
                {{"id", 2}, {"employeeId", 1}, {"date", "2025-03-10"}}) >= 0);
    // This day falls between the two of employee 1, so a read that forgot to filter would return
    // three rows.
    QVERIFY(StaffStore(db).insertAttendance(
                {{"id", 3}, {"employeeId", 2}, {"date", "2025-03-09"}}) >= 0);
    const QList<QVariantMap> attendance = StaffStore(db).getAttendance(1);
    QCOMPARE(attendance.size(), 2);
    QCOMPARE(attendance[0].value("date").toString(), QStringLiteral("2025-03-10"));
    QCOMPARE(StaffStore(db).getAllAttendance().size(), 3);

    // Inserted as ids 1 to 4 in mixed order. The expected order is ids 3, 2, 4, 1: year first,
    // then month, both descending, which neither the insertion order nor its reverse would give.
    const int months[][2] = {{1402, 11}, {1403, 1}, {1403, 12}, {1402, 12}};
    int id = 1;
    for (const auto& ym : months) {
        QVERIFY(StaffStore(db).insertSalarySlip({{"id", id++},
                                                 {"employeeId", 1},
                                                 {"year", ym[0]},
                                                 {"month", ym[1]},
                                                 {"baseSalary", 10},
                                                 {"netSalary", 10}}) >= 0);
    }
    QStringList order;
    for (const QVariantMap& slip : StaffStore(db).getAllSalarySlips()) {
        order << slip.value("year").toString() + "/" + slip.value("month").toString();
    }
    QCOMPARE(order, (QStringList{"1403/12", "1403/1", "1402/12", "1402/11"}));
    // A column with no default that the map leaves out stays NULL and does not turn into empty
    // text.
    QVERIFY(StaffStore(db).getAllSalarySlips().value(0).value("addedDate").isNull());

    QVERIFY(StaffStore(db).insertAdvancePayment(
                {{"id", 1}, {"employeeId", 1}, {"amount", 5}, {"requestDate", "2025-01-01"}}) >= 0);
    QVERIFY(StaffStore(db).insertAdvancePayment(
                {{"id", 2}, {"employeeId", 1}, {"amount", 6}, {"requestDate", "2025-02-01"}}) >= 0);
    // The later request, id 2, comes first.
    QCOMPARE(StaffStore(db).getAdvances(1).value(0).value("id").toInt(), 2);
    QCOMPARE(StaffStore(db).getAllAdvances().size(), 2);
}

// A row without a required column is refused with -1, and lastError() keeps SQLite's message about
// the constraint.
void DbExpensesStaffTest::missingRequiredColumnFails() {
    DB& db = DB::instance();
    QCOMPARE(StaffStore(db).insertAttendance({{"id", 1}, {"employeeId", 1}}), -1);
    QVERIFY(db.lastError().contains(QStringLiteral("NOT NULL")));
    // Month, base salary and net salary are missing here, none of which has a default to fall back
    // on.
    QCOMPARE(StaffStore(db).insertSalarySlip({{"id", 1}, {"employeeId", 1}, {"year", 1403}}), -1);
    QVERIFY(StaffStore(db).getAllAttendance().isEmpty());
}

// Creates a QCoreApplication, which Qt's SQL drivers need, without requiring a display.
QTEST_GUILESS_MAIN(DbExpensesStaffTest)
#include "db_expenses_staff_test.moc"
