/*
 * Streams four tables row by row to a callback, each through periodrows::forEachRow with its own
 * column list. Nothing is collected here, so the caller decides what to keep. The fields stay raw
 * QVariants, which leaves conversion and the handling of NULL to the caller.
 */
#include "db/reminder_reads.h"

#include <QSqlQuery>

#include "db/period_rows.h"

namespace reminderreads {

void eachProvider(QSqlDatabase db, const std::function<void(const Provider&)>& row) {
    periodrows::forEachRow(db, QStringLiteral("StoreProviders"), QStringLiteral("id, name"),
                           std::nullopt, [&](const QSqlQuery& q) {
                               row({q.value(0), q.value(1)});
                           });
}

void eachCheque(QSqlDatabase db, const std::function<void(const Cheque&)>& row) {
    periodrows::forEachRow(
        db, QStringLiteral("StoreCheck"),
        QStringLiteral("id, storeProviderId, price, code, description, date, isPassed, checkType"),
        std::nullopt, [&](const QSqlQuery& q) {
            // Values are matched to the struct's members by position only. The column list above
            // and the member order of Cheque must change together, or a value lands in the wrong
            // field without a compile error.
            row({q.value(0), q.value(1), q.value(2), q.value(3), q.value(4), q.value(5), q.value(6),
                 q.value(7)});
        });
}

void eachCustomer(QSqlDatabase db, const std::function<void(const Customer&)>& row) {
    periodrows::forEachRow(db, QStringLiteral("StoreUsers"), QStringLiteral("name, phone, address"),
                           std::nullopt, [&](const QSqlQuery& q) {
                               row({q.value(0), q.value(1), q.value(2)});
                           });
}

// The hasDebt = 1 condition leaves settled invoices out in SQL, so they never reach the callback.
void eachInvoiceDebt(QSqlDatabase db, const std::function<void(const InvoiceDebt&)>& row) {
    periodrows::forEachRow(
        db, QStringLiteral("StoreMainInvoices"),
        QStringLiteral("phone, debt, date, allOrders, off, clubOff"), std::nullopt,
        [&](const QSqlQuery& q) {
            row({q.value(0), q.value(1), q.value(2), q.value(3), q.value(4), q.value(5)});
        },
        QStringLiteral("hasDebt = 1"));
}

}  // namespace reminderreads
