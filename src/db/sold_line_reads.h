#pragma once

#include "db/product_store.h"
#include "db/read_result.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QVariantMap>

// The reads of the sold lines (SoldLines, SoldProductTotals), on any connection: the stores call
// them on the main connection and, for their Async forms, on a worker's.
namespace soldlinereads {

// Units sold per product over every stored invoice.
ReadResult<QHash<qint64, qint64>> readProductsSalesCount(QSqlDatabase connection);
// The customers who bought the product, latest buyer first, at most `limit`.
ReadResult<QList<QVariantMap>> readUsersByProductId(QSqlDatabase connection, qint64 productId,
                                                    int limit);
// Units and amount per product on invoices dated from `from` to `to`, most units first.
ReadResult<QList<ProductStore::ProductSales>> readProductSalesBetween(QSqlDatabase connection,
                                                                      const QString& from,
                                                                      const QString& to);

}  // namespace soldlinereads
