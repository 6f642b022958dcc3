/*
 * Feeds expenses and paid salary slips to a callback one row at a time, leaving each column a raw
 * QVariant for the receiver to convert.
 */
#include "db/profit_loss_reads.h"

#include <QSqlQuery>

#include "db/period_rows.h"

namespace profitlossreads {

void eachExpense(QSqlDatabase db, const std::function<void(const Expense&)>& row) {
    periodrows::forEachRow(
        db, QStringLiteral("Expenses"), QStringLiteral("date, name, price"), std::nullopt,
        [&](const QSqlQuery& q) {
            // Values are taken by position, so this order must match the column list above.
            row({q.value(0), q.value(1), q.value(2)});
        },
        QStringLiteral("deleting = 0"));
}

void eachPaidSalary(QSqlDatabase db, const std::function<void(const PaidSalary&)>& row) {
    periodrows::forEachRow(
        db, QStringLiteral("EmployeeSalarySlips"),
        QStringLiteral("paymentDate, addedDate, netSalary"), std::nullopt,
        [&](const QSqlQuery& q) {
            row({q.value(0), q.value(1), q.value(2)});
        },
        QStringLiteral("isPaid = 1"));
}

}  // namespace profitlossreads
