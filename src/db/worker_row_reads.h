#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <functional>

// Whole-store reads that run on a worker's own connection and hand each row to the caller as
// it is read (the store's every invoice is too many to gather first). Each returns the error
// text, empty when every row was read.
namespace workerrows {

// Every invoice with a customer's phone: phone, date, and what was paid (the lines after their
// discounts, less the invoice and club discounts, as the sales report counts it).
QString eachInvoiceWithPhone(
    QSqlDatabase connection,
    const std::function<void(const QVariant& phone, const QVariant& date, qint64 paid)>& row);

// At most 50 products with 5 or fewer in stock: id, name, count.
QString eachLowStockProduct(QSqlDatabase connection,
                            const std::function<void(const QVariant& id, const QVariant& name,
                                                     const QVariant& count)>& row);

}  // namespace workerrows
