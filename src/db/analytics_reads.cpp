#include "db/analytics_reads.h"

#include <QSqlQuery>

namespace analyticsreads {

void eachInvoiceFigures(QSqlDatabase db, const std::optional<periodrows::Days>& days,
                        const std::function<void(const InvoiceFigures&)>& row) {
    periodrows::forEachRow(db, QStringLiteral("StoreMainInvoices"),
                           QStringLiteral("date, finalPrice, off, clubOff, allOrders"), days,
                           [&](const QSqlQuery& q) {
                               row({q.value(0), q.value(1), q.value(2), q.value(3), q.value(4)});
                           });
}

void eachInvoiceLines(QSqlDatabase db, const std::optional<periodrows::Days>& days,
                      const std::function<void(const InvoiceLines&)>& row) {
    periodrows::forEachRow(db, QStringLiteral("StoreMainInvoices"),
                           QStringLiteral("date, allOrders"), days, [&](const QSqlQuery& q) {
                               row({q.value(0), q.value(1)});
                           });
}

void eachInvoiceHour(QSqlDatabase db, const std::optional<periodrows::Days>& days,
                     const std::function<void(const InvoiceHour&)>& row) {
    periodrows::forEachRow(db, QStringLiteral("StoreMainInvoices"),
                           QStringLiteral("date, time, finalPrice, allOrders"), days,
                           [&](const QSqlQuery& q) {
                               row({q.value(0), q.value(1), q.value(2), q.value(3)});
                           });
}

void eachProductAlert(QSqlDatabase db, const std::function<void(const ProductAlert&)>& row) {
    periodrows::forEachRow(
        db, QStringLiteral("StoreProducts"),
        QStringLiteral("id, name, count, unit, category, price, expired"), std::nullopt,
        [&](const QSqlQuery& q) {
            row({q.value(0), q.value(1), q.value(2), q.value(3), q.value(4), q.value(5),
                 q.value(6)});
        },
        QString());
}

void eachProductStock(QSqlDatabase db, const std::function<void(const ProductStock&)>& row) {
    periodrows::forEachRow(db, QStringLiteral("StoreProducts"),
                           QStringLiteral("count, price, productionPrice, expired"), std::nullopt,
                           [&](const QSqlQuery& q) {
                               row({q.value(0), q.value(1), q.value(2), q.value(3)});
                           });
}

}  // namespace analyticsreads
