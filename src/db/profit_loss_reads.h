#pragma once

#include <QSqlDatabase>
#include <QVariant>

#include <functional>

// The costs the profit-and-loss statement adds up beside the sales (read through
// analyticsreads::eachInvoiceFigures), read on a worker's connection and handed over one row at
// a time. Each throws std::runtime_error when a read fails.
namespace profitlossreads {

struct Expense {
    QVariant date;
    QVariant name;
    QVariant price;
};

struct PaidSalary {
    QVariant paymentDate;
    QVariant addedDate;
    QVariant netSalary;  // in rial
};

// Every expense not being deleted.
void eachExpense(QSqlDatabase db, const std::function<void(const Expense&)>& row);
// Every salary slip marked paid.
void eachPaidSalary(QSqlDatabase db, const std::function<void(const PaidSalary&)>& row);

}  // namespace profitlossreads
