#pragma once

#include <QSqlDatabase>
#include <QVariant>
#include <QVariantMap>

#include <functional>

#include "db/period_rows.h"

// The rows the calendar page places on its days, read on a worker's connection and handed over
// one at a time; the caller picks the days. Each throws std::runtime_error when a read fails.
namespace calendarreads {

struct Reminder {
    QVariant date;
    QVariant id;
    QVariant title;
    QVariant description;
    QVariant addedDate;
};

struct CreditSale {
    QVariant date;
    QVariant id;
    QVariant phone;
    QVariant debt;  // the part paid
    QVariant allOrders;
    QVariant off;
    QVariant clubOff;
};

// Every purchase record, as a row by column name.
void eachCheque(QSqlDatabase db, const std::function<void(const QVariantMap&)>& row);
void eachReminder(QSqlDatabase db, const std::function<void(const Reminder&)>& row);
// The invoices sold on credit that can fall within the days.
void eachCreditSale(QSqlDatabase db, const periodrows::Days& days,
                    const std::function<void(const CreditSale&)>& row);

}  // namespace calendarreads
