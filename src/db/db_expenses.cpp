/*
 * Stores expenses and calendar reminders, and reads expenses back newest first. The expense reads
 * share one SELECT: readAllExpenses converts each row as it comes, while readExpensesPage filters
 * and skips rows in C++. Both take the connection as a parameter, so the get methods can pass
 * database() and the load methods a worker's own connection. The order follows the stored date
 * text but the range filter uses parsed dates, which is why dates are padded when written.
 */
#include "db/db.h"

#include "models/record_fields.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtConcurrent/QtConcurrentRun>

// Expenses and calendar reminders. The expense reads go through the whole table, so the
// screens call them on a worker thread with its own read connection.

namespace {

// expenseOf reads these columns by position and readExpensesPage takes the date from position 2,
// so a change to the column list must be matched in both.
const QString kExpenseSelect =
    QStringLiteral("SELECT id, name, date, price, deviceCode FROM Expenses ORDER BY date DESC");

QString textOrEmpty(const QVariant& value) {
    return value.isNull() ? QString() : value.toString();
}

Expense expenseOf(const QSqlQuery& query) {
    Expense expense;
    expense.id = query.value(0).toLongLong();
    expense.name = textOrEmpty(query.value(1));
    expense.date = textOrEmpty(query.value(2));
    expense.price = textOrEmpty(query.value(3));
    expense.deviceCode = textOrEmpty(query.value(4));
    return expense;
}

// The calendar date of a stored expense date, read as three numbers joined by "-"; a part that
// is not a number counts 0 and out-of-range months and days roll over as the calendar does.
std::optional<QDate> expenseDay(const QVariant& stored) {
    if (stored.isNull()) {
        return std::nullopt;
    }
    const QStringList parts = stored.toString().split(QLatin1Char('-'));
    if (parts.size() != 3) {
        return std::nullopt;
    }
    const int year = parts[0].trimmed().toInt();
    const int month = parts[1].trimmed().toInt();
    const int day = parts[2].trimmed().toInt();
    const QDate firstOfYear(year, 1, 1);
    // QDate has no year 0, so a date whose year is not a number ends here instead of rolling over.
    if (!firstOfYear.isValid()) {
        return std::nullopt;
    }
    // Counted from 1 January: "2025-3-7" is 2 months and 6 days on, 7 March, and "2025-02-30"
    // rolls over to 2 March.
    return firstOfYear.addMonths(month - 1).addDays(day - 1);
}

bool runQuery(QSqlQuery& query, bool* ok) {
    // Must be set before exec. The readers only step with next(), so Qt need not keep the rows
    // already passed.
    query.setForwardOnly(true);
    const bool done = query.exec(kExpenseSelect);
    if (!done) {
        qWarning("DB: reading expenses failed: %s", qPrintable(query.lastError().text()));
    }
    if (ok != nullptr) {
        *ok = done;
    }
    return done;
}

template <typename Read>
QFuture<QList<Expense>> onWorker(const QString& filePath, Read read) {
    // The path and the reader are captured by value because the task may outlive the caller's
    // arguments. The result starts empty and is filled inside the callback.
    return QtConcurrent::run([filePath, read]() {
        QList<Expense> result;
        DB::withWorkerConnection(filePath,
                                 [&](QSqlDatabase& connection) { result = read(connection); });
        return result;
    });
}

}  // namespace

// A row that already has this id is replaced, so the same call adds an expense and edits one.
bool DB::insertExpense(const Expense& expense) {
    return exec(
        QStringLiteral("INSERT OR REPLACE INTO Expenses (id, name, date, price, deviceCode) "
                       "VALUES (?, ?, ?, ?, ?)"),
        // Padded ("2025-3-7" as "2025-03-07"): the reads order by the date text.
        {expense.id, expense.name, recordfields::padDate(expense.date), expense.price,
         expense.deviceCode});
}

bool DB::deleteExpenseById(qint64 id) {
    return exec(QStringLiteral("DELETE FROM Expenses WHERE id = ?"), {id});
}

QList<Expense> DB::readAllExpenses(QSqlDatabase connection, bool* ok) {
    QList<Expense> expenses;
    QSqlQuery query(connection);
    if (!runQuery(query, ok)) {
        return expenses;
    }
    while (query.next()) {
        expenses.append(expenseOf(query));
    }
    return expenses;
}

// The offset counts rows that pass the filter, not table rows: with offset 2 and matches A, B, C,
// D the page starts at C. Rows without a usable date take no place in any page, even when no range
// is given.
QList<Expense> DB::readExpensesPage(QSqlDatabase connection, int offset,
                                    std::optional<QDate> startDate, std::optional<QDate> endDate,
                                    bool* ok) {
    QList<Expense> page;
    QSqlQuery query(connection);
    if (!runQuery(query, ok)) {
        return page;
    }
    // Both ends are needed for a filter; one date alone is ignored. The range includes its first
    // and last day.
    const bool ranged = startDate && endDate;
    int skipped = 0;
    while (query.next() && page.size() < kExpensePageSize) {
        const std::optional<QDate> day = expenseDay(query.value(2));
        if (!day) {
            continue;
        }
        if (ranged && (*day < *startDate || *day > *endDate)) {
            continue;
        }
        if (skipped < offset) {
            ++skipped;
            continue;
        }
        page.append(expenseOf(query));
    }
    return page;
}

QList<Expense> DB::getAllExpenses(bool* ok) {
    return readAllExpenses(database(), ok);
}

QList<Expense> DB::getAllExpensesPaginated(int offset, std::optional<QDate> startDate,
                                           std::optional<QDate> endDate, bool* ok) {
    return readExpensesPage(database(), offset, startDate, endDate, ok);
}

QFuture<QList<Expense>> DB::loadAllExpenses() {
    // Called on the caller's thread before _filePath is handed to the worker; the returned
    // connection is not used, since the worker reads through its own.
    database();
    return onWorker(_filePath, [](QSqlDatabase connection) { return readAllExpenses(connection); });
}

QFuture<QList<Expense>> DB::loadExpensesPage(int offset, std::optional<QDate> startDate,
                                             std::optional<QDate> endDate) {
    database();
    return onWorker(_filePath, [offset, startDate, endDate](QSqlDatabase connection) {
        return readExpensesPage(connection, offset, startDate, endDate);
    });
}

// Returns the id of the inserted row, or -1 when the write failed.
qint64 DB::addReminder(const Reminder& reminder) {
    const SqlResult result =
        insertMap(QStringLiteral("Reminders"), reminder.toMap(), Conflict::Replace);
    return result.ok ? result.lastInsertId.toLongLong() : -1;
}
