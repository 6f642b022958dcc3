#include "db/expense_store.h"

#include "db/db.h"

#include "db/db_record_helpers.h"
#include "models/record_fields.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

// Expenses and calendar reminders. The expense reads go through the whole table, so the
// screens call them on a worker thread with its own read connection.

namespace {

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
    if (!firstOfYear.isValid()) {
        return std::nullopt;
    }
    return firstOfYear.addMonths(month - 1).addDays(day - 1);
}

// Runs the expense select; on failure the result holds the error and nothing is read.
ReadResult<QList<Expense>> runQuery(QSqlQuery& query) {
    query.setForwardOnly(true);
    if (!query.exec(kExpenseSelect)) {
        const QString error = query.lastError().text();
        qWarning("DB: reading expenses failed: %s", qPrintable(error));
        return ReadResult<QList<Expense>>::failure(error);
    }
    return ReadResult<QList<Expense>>::success({});
}

// The two expense reads over a connection: the main one for the plain methods, a worker's for
// the load methods.
ReadResult<QList<Expense>> readAllExpenses(QSqlDatabase connection) {
    QSqlQuery query(connection);
    ReadResult<QList<Expense>> result = runQuery(query);
    while (result.ok && query.next()) {
        result.value.append(expenseOf(query));
    }
    return result;
}

ReadResult<QList<Expense>> readExpensesPage(QSqlDatabase connection, int offset,
                                            std::optional<QDate> startDate,
                                            std::optional<QDate> endDate) {
    QSqlQuery query(connection);
    ReadResult<QList<Expense>> result = runQuery(query);
    if (!result.ok) {
        return result;
    }
    const bool ranged = startDate && endDate;
    int skipped = 0;
    while (query.next() && result.value.size() < ExpenseStore::kExpensePageSize) {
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
        result.value.append(expenseOf(query));
    }
    return result;
}

// The plain forms hand out the value and report failure through *ok.
QList<Expense> valueOf(ReadResult<QList<Expense>> result, bool* ok) {
    if (ok != nullptr) {
        *ok = result.ok;
    }
    return std::move(result.value);
}

}  // namespace

ExpenseStore::ExpenseStore(DB& db) : _db(db) {}

bool ExpenseStore::insertExpense(const Expense& expense) {
    return _db.exec(
        QStringLiteral("INSERT OR REPLACE INTO Expenses (id, name, date, price, deviceCode) "
                       "VALUES (?, ?, ?, ?, ?)"),
        // Padded ("2025-3-7" as "2025-03-07"): the reads order by the date text.
        {expense.id, expense.name, recordfields::padDate(expense.date), expense.price,
         expense.deviceCode});
}

bool ExpenseStore::deleteExpenseById(qint64 id) {
    return _db.exec(QStringLiteral("DELETE FROM Expenses WHERE id = ?"), {id});
}

QList<Expense> ExpenseStore::getAllExpenses(bool* ok) {
    return valueOf(readAllExpenses(_db.database()), ok);
}

QList<Expense> ExpenseStore::getAllExpensesPaginated(int offset, std::optional<QDate> startDate,
                                                     std::optional<QDate> endDate, bool* ok) {
    return valueOf(readExpensesPage(_db.database(), offset, startDate, endDate), ok);
}

QFuture<ReadResult<QList<Expense>>> ExpenseStore::loadAllExpenses() {
    return dbrecords::readOnWorker(_db, &readAllExpenses);
}

QFuture<ReadResult<QList<Expense>>> ExpenseStore::loadExpensesPage(int offset,
                                                                   std::optional<QDate> startDate,
                                                                   std::optional<QDate> endDate) {
    return dbrecords::readOnWorker(_db, [offset, startDate, endDate](QSqlDatabase connection) {
        return readExpensesPage(connection, offset, startDate, endDate);
    });
}

qint64 ExpenseStore::addReminder(const Reminder& reminder) {
    const SqlResult result =
        _db.insertMap(QStringLiteral("Reminders"), reminder.toMap(), DB::Conflict::Replace);
    return result.ok ? result.lastInsertId.toLongLong() : -1;
}

bool ExpenseStore::updateReminderRow(qint64 id, const QString& title, const QString& description,
                                     const QString& date, const QString& addedDate) {
    return _db.exec(QStringLiteral("UPDATE Reminders SET title = ?, description = ?, date = ?, "
                                   "addedDate = ? WHERE id = ?"),
                    {title, description, date, addedDate, id});
}

bool ExpenseStore::deleteReminderRow(qint64 id) {
    return _db.exec(QStringLiteral("DELETE FROM Reminders WHERE id = ?"), {id});
}
