// Reads of the sold lines, run on the main connection by the stores' plain methods and on a worker
// by their Async forms.
#include "db/sold_line_reads.h"

#include "db/db_record_helpers.h"
#include "db/sold_line_fold.h"
#include "models/record_fields.h"
#include "util/amount_bounds.h"
#include "util/money.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>

namespace soldlinereads {

// The two whole-table reads step through their rows directly: a map per row would cost more
// than the read itself on 100k products.
ReadResult<QHash<qint64, qint64>> readProductsSalesCount(QSqlDatabase connection) {
    const SoldLinesCaughtUp caughtUp(connection);
    if (!caughtUp.ok()) {
        return ReadResult<QHash<qint64, qint64>>::failure(caughtUp.error());
    }
    QSqlQuery query(connection);
    query.setForwardOnly(true);
    if (!query.exec(
            QStringLiteral("SELECT productId, units FROM SoldProductTotals WHERE lines > 0"))) {
        const QString error = query.lastError().text();
        qWarning().noquote() << "⚠️ خطا در پردازش allOrders: " + error;
        return ReadResult<QHash<qint64, qint64>>::failure(error);
    }
    QHash<qint64, qint64> counts;
    while (query.next()) {
        counts.insert(query.value(0).toLongLong(), query.value(1).toLongLong());
    }
    return ReadResult<QHash<qint64, qint64>>::success(std::move(counts));
}

ReadResult<QList<QVariantMap>> readUsersByProductId(QSqlDatabase connection, qint64 productId,
                                                    int limit) {
    const SoldLinesCaughtUp caughtUp(connection);
    if (!caughtUp.ok()) {
        return ReadResult<QList<QVariantMap>>::failure(caughtUp.error());
    }
    auto rows = dbrecords::selectResult(
        connection,
        QStringLiteral("SELECT u.id, u.name, u.phone, u.address, MAX(i.id) AS lastInvoice "
                       "FROM SoldLines s JOIN StoreMainInvoices i ON i.id = s.invoiceId "
                       "JOIN StoreUsers u ON u.phone = i.phone WHERE s.productId = ? "
                       "GROUP BY u.id ORDER BY lastInvoice DESC, u.id DESC LIMIT ?"),
        {productId, dbrecords::pageSize(limit)});
    if (!rows.ok) {
        qWarning().noquote() << "Error fetching users by product id: " + rows.error;
        return rows;
    }
    for (QVariantMap& row : rows.value) {
        row.remove(QStringLiteral("lastInvoice"));
    }
    return rows;
}

// Summed here rather than by SQL's GROUP BY, whose sorting costs several times the reading of
// the date range's lines from their covering index.
ReadResult<QList<ProductStore::ProductSales>> readProductSalesBetween(QSqlDatabase connection,
                                                                      const QString& from,
                                                                      const QString& to) {
    const SoldLinesCaughtUp caughtUp(connection);
    if (!caughtUp.ok()) {
        return ReadResult<QList<ProductStore::ProductSales>>::failure(caughtUp.error());
    }
    QSqlQuery query(connection);
    query.setForwardOnly(true);
    bool done = query.prepare(QStringLiteral(
        "SELECT productId, quantity, amount FROM SoldLines WHERE date BETWEEN ? AND ?"));
    if (done) {
        query.addBindValue(recordfields::padDate(from));
        query.addBindValue(recordfields::padDate(to));
        done = query.exec();
    }
    if (!done) {
        const QString error = query.lastError().text();
        qWarning().noquote() << "Error reading product sales by date: " + error;
        return ReadResult<QList<ProductStore::ProductSales>>::failure(error);
    }
    // Units and amounts are exact decimals: summed to the millionth, so 0.1 and 0.2 make 0.3 (the
    // units as a gross at 1 toman). A sum holding a figure beyond the bounds (a file's absurd
    // figure) stays the plain real sum.
    struct ExactSums {
        money::ExactGrossTotal quantity;
        money::ExactGrossTotal amount;
        bool plainQuantity = false;
        bool plainAmount = false;
    };
    QHash<qint64, qsizetype> slotOf;
    QList<ProductStore::ProductSales> sales;
    QList<ExactSums> exactSums;
    while (query.next()) {
        const qint64 productId = query.value(0).toLongLong();
        auto slot = slotOf.constFind(productId);
        if (slot == slotOf.constEnd()) {
            slot = slotOf.insert(productId, sales.size());
            sales.append({productId, 0.0, 0.0});
            exactSums.append(ExactSums{});
        }
        ProductStore::ProductSales& entry = sales[*slot];
        ExactSums& exact = exactSums[*slot];
        const double quantity = query.value(1).toDouble();
        const double amount = query.value(2).toDouble();
        entry.quantity += quantity;
        entry.amount += amount;
        if (std::fabs(quantity) <= amountbounds::kMaxQuantity) {
            exact.quantity.add(1, quantity);
        } else {
            exact.plainQuantity = true;
        }
        exact.plainAmount = !exact.amount.addGross(amount) || exact.plainAmount;
    }
    for (qsizetype k = 0; k < sales.size(); ++k) {
        const ExactSums& exact = exactSums[k];
        if (!exact.plainQuantity && !exact.quantity.overflowed()) {
            sales[k].quantity = exact.quantity.value();
        }
        if (!exact.plainAmount && !exact.amount.overflowed()) {
            sales[k].amount = exact.amount.value();
        }
    }
    std::sort(sales.begin(), sales.end(),
              [](const ProductStore::ProductSales& a, const ProductStore::ProductSales& b) {
                  return a.quantity != b.quantity ? a.quantity > b.quantity
                                                  : a.productId < b.productId;
              });
    return ReadResult<QList<ProductStore::ProductSales>>::success(std::move(sales));
}

}  // namespace soldlinereads
