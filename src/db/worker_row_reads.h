#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <functional>

// Whole-store reads that run on a worker's own connection and hand each row to the caller as
// it is read (the store's every invoice is too many to gather first). Each returns the error
// text, empty when every row was read.
namespace workerrows {

// Every invoice with a customer's phone: phone, date, finalPrice.
QString eachInvoiceWithPhone(QSqlDatabase connection,
                             const std::function<void(const QVariant& phone, const QVariant& date,
                                                      const QVariant& finalPrice)>& row);

// At most 50 products with 5 or fewer in stock: id, name, count.
QString eachLowStockProduct(QSqlDatabase connection,
                            const std::function<void(const QVariant& id, const QVariant& name,
                                                     const QVariant& count)>& row);

}  // namespace workerrows
