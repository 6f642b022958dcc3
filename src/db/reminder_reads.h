#pragma once

#include <QSqlDatabase>
#include <QVariant>

#include <functional>

// The rows the reminders page looks through (cheques and what customers owe), read on a worker's
// connection and handed over one at a time. Each throws std::runtime_error when a read fails.
namespace reminderreads {

struct Provider {
    QVariant id;
    QVariant name;
};

struct Cheque {
    QVariant id;
    QVariant storeProviderId;
    QVariant price;
    QVariant code;
    QVariant description;
    QVariant date;
    QVariant isPassed;
    QVariant checkType;
};

struct Customer {
    QVariant name;
    QVariant phone;
    QVariant address;
};

struct InvoiceDebt {
    QVariant phone;
    QVariant debt;  // the part paid
    QVariant date;
    QVariant allOrders;
    QVariant off;
    QVariant clubOff;
};

void eachProvider(QSqlDatabase db, const std::function<void(const Provider&)>& row);
void eachCheque(QSqlDatabase db, const std::function<void(const Cheque&)>& row);
void eachCustomer(QSqlDatabase db, const std::function<void(const Customer&)>& row);
// Every open credit sale (what it still owes is worked out by the caller).
void eachInvoiceDebt(QSqlDatabase db, const std::function<void(const InvoiceDebt&)>& row);

}  // namespace reminderreads
