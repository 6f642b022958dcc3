/*
 * Feeds the calendar with purchase records, reminders and credit sales, each row going straight to
 * the callback. The first two readers pass no span of days, so picking the days is wholly the
 * caller's work; credit sales are narrowed by a span first.
 */
#include "db/calendar_reads.h"

#include <QSqlQuery>
#include <QStringList>

namespace calendarreads {

void eachCheque(QSqlDatabase db, const std::function<void(const QVariantMap&)>& row) {
    periodrows::forEachRow(
        db, QStringLiteral("StoreCheck"),
        QStringLiteral("date, id, storeProviderId, price, factorCode, code, description, "
                       "allLogs, addedDate, isPassed, finalPrice, checkType"),
        std::nullopt, [&](const QSqlQuery& q) {
            QVariantMap values;
            // These names repeat the column text in the same order: index 3 is price in both. A
            // column added to one must go at the same place in the other, or the later keys take
            // their neighbours' values.
            const QStringList names{"date",       "id",       "storeProviderId", "price",
                                    "factorCode", "code",     "description",     "allLogs",
                                    "addedDate",  "isPassed", "finalPrice",      "checkType"};
            for (int i = 0; i < names.size(); ++i) {
                values.insert(names.at(i), q.value(i));
            }
            row(values);
        });
}

void eachReminder(QSqlDatabase db, const std::function<void(const Reminder&)>& row) {
    periodrows::forEachRow(db, QStringLiteral("Reminders"),
                           QStringLiteral("date, id, title, description, addedDate"), std::nullopt,
                           [&](const QSqlQuery& q) {
                               row({q.value(0), q.value(1), q.value(2), q.value(3), q.value(4)});
                           });
}

void eachCreditSale(QSqlDatabase db, const periodrows::Days& days,
                    const std::function<void(const CreditSale&)>& row) {
    // The condition joins the span of days, so an invoice whose hasDebt is 0 or NULL is left out.
    periodrows::forEachRow(
        db, QStringLiteral("StoreMainInvoices"),
        QStringLiteral("date, id, phone, debt, allOrders, off, clubOff"), days,
        [&](const QSqlQuery& q) {
            row({q.value(0), q.value(1), q.value(2), q.value(3), q.value(4), q.value(5),
                 q.value(6)});
        },
        QStringLiteral("hasDebt = 1"));
}

}  // namespace calendarreads
