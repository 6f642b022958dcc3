/*
 * Reads invoice and product rows for the analytics and passes them to a callback as they come,
 * gathering nothing here. Each reader gives periodrows its table and columns, or a whole
 * statement, and takes the values by position. They stay QVariant, so conversion and NULL are left
 * to the callback.
 */
#include "db/analytics_reads.h"

#include <QSqlQuery>

namespace analyticsreads {

void eachInvoiceFigures(QSqlDatabase db, const std::optional<periodrows::Days>& days,
                        const std::function<void(const InvoiceFigures&)>& row) {
    periodrows::forEachRow(
        db, QStringLiteral("StoreMainInvoices"),
        QStringLiteral("date, time, finalPrice, off, clubOff, allOrders"), days,
        [&](const QSqlQuery& q) {
            // The values fill InvoiceFigures by position: value(2) is finalPrice because it stands
            // third in both the column text and the struct. Changing one order alone puts wrong
            // figures in fields without any error.
            row({q.value(0), q.value(1), q.value(2), q.value(3), q.value(4), q.value(5)});
        });
}

void eachInvoiceFiguresByDate(QSqlDatabase db,
                              const std::function<void(const InvoiceFigures&)>& row) {
    periodrows::runEach(
        db,
        QStringLiteral("SELECT date, time, finalPrice, off, clubOff, allOrders FROM "
                       "StoreMainInvoices ORDER BY date"),
        {}, [&](const QSqlQuery& q) {
            row({q.value(0), q.value(1), q.value(2), q.value(3), q.value(4), q.value(5)});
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

void eachProductCategory(
    QSqlDatabase db, const std::function<void(const QVariant& id, const QVariant& category)>& row) {
    // TRIM strips spaces, so a category of two spaces is left out like an empty one.
    periodrows::forEachRow(
        db, QStringLiteral("StoreProducts"), QStringLiteral("id, category"), std::nullopt,
        [&](const QSqlQuery& q) { row(q.value(0), q.value(1)); },
        QStringLiteral("category IS NOT NULL AND TRIM(category) <> ''"));
}

}  // namespace analyticsreads
