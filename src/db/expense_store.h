#pragma once

#include "db/read_result.h"
#include "models/expense.h"
#include "models/reminder.h"

#include <QDate>
#include <QFuture>
#include <QList>

#include <optional>

class DB;

// The expenses, and new reminders.
// Made where needed over the one connection: ExpenseStore(DB::instance()).<read or write>.
class ExpenseStore {
public:
    explicit ExpenseStore(DB& db);

    static constexpr int kExpensePageSize = 50;
    [[nodiscard]] bool insertExpense(const Expense& expense);
    [[nodiscard]] bool deleteExpenseById(qint64 id);
    // Every expense, "date DESC". Reads the whole table: call it off the UI thread through
    // loadAllExpenses() unless the table is known to be small.
    QList<Expense> getAllExpenses(bool* ok = nullptr);
    // One page of 50 expenses, "date DESC", skipping rows whose date is not three numbers
    // joined by "-"; with both bounds, only dates within them (both included).
    QList<Expense> getAllExpensesPaginated(int offset, std::optional<QDate> startDate = {},
                                           std::optional<QDate> endDate = {}, bool* ok = nullptr);
    // The two reads above on a worker thread with its own read connection.
    QFuture<ReadResult<QList<Expense>>> loadAllExpenses();
    QFuture<ReadResult<QList<Expense>>> loadExpensesPage(int offset,
                                                         std::optional<QDate> startDate = {},
                                                         std::optional<QDate> endDate = {});

    // Stores the reminder (replacing one with the same id); one without id gets the next id,
    // which is returned. -1 when the write failed.
    [[nodiscard]] qint64 addReminder(const Reminder& reminder);
    // Rewrite or remove a stored reminder; false only when the statement failed (a reminder
    // not stored here changes nothing).
    [[nodiscard]] bool updateReminderRow(qint64 id, const QString& title,
                                         const QString& description, const QString& date,
                                         const QString& addedDate);
    [[nodiscard]] bool deleteReminderRow(qint64 id);

private:
    DB& _db;
};
