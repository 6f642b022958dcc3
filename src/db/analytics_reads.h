#pragma once

#include <QSqlDatabase>
#include <QVariant>

#include <functional>
#include <optional>

#include "db/period_rows.h"

// The rows the store's analytics add up, read on a worker's connection and handed over one at a
// time (a whole year of invoices is too many to gather first). Invoices come from the span of
// days when one is given, every invoice otherwise; the caller still picks the rows by their
// stored date. Each throws std::runtime_error when a read fails.
namespace analyticsreads {

struct InvoiceFigures {
    QVariant date;
    QVariant time;
    QVariant finalPrice;
    QVariant off;
    QVariant clubOff;
    QVariant allOrders;
};

struct ProductAlert {
    QVariant id;
    QVariant name;
    QVariant count;
    QVariant unit;
    QVariant category;
    QVariant price;
    QVariant expired;
};

struct ProductStock {
    QVariant count;
    QVariant price;
    QVariant productionPrice;
    QVariant expired;
};

void eachInvoiceFigures(QSqlDatabase db, const std::optional<periodrows::Days>& days,
                        const std::function<void(const InvoiceFigures&)>& row);
// Every invoice, in the order of its stored date text: a day's invoices written the usual way
// come together.
void eachInvoiceFiguresByDate(QSqlDatabase db,
                              const std::function<void(const InvoiceFigures&)>& row);
// Every product.
void eachProductAlert(QSqlDatabase db, const std::function<void(const ProductAlert&)>& row);
void eachProductStock(QSqlDatabase db, const std::function<void(const ProductStock&)>& row);
// Every product filed under a category (its id and category).
void eachProductCategory(
    QSqlDatabase db, const std::function<void(const QVariant& id, const QVariant& category)>& row);

}  // namespace analyticsreads
