/*
 * Keeps open orders in the WaitingInvoices table and checks whether the stock covers the lines
 * asked for. Reads turn rows into WaitingInvoice objects, and writes go out as maps or
 * single-column updates. checkLinesTake() joins the two sides: it takes what the saved order
 * already holds, sums what is asked by product and puts both to ProductStore.
 */
#include "db/table_order_store.h"

#include "db/db.h"
#include "models/order_lines.h"

// Open table orders.

TableOrderStore::TableOrderStore(DB& db) : _db(db) {}

// Gives at most 500 orders, and without an ORDER BY their sequence is not fixed.
QList<WaitingInvoice> TableOrderStore::getInvoices() {
    QList<WaitingInvoice> orders;
    for (const QVariantMap& row :
         _db.selectRows(QStringLiteral("SELECT * FROM WaitingInvoices LIMIT 500"))) {
        orders.append(WaitingInvoice::fromJson(row));
    }
    return orders;
}

// An empty result means either no such order or a failed read; `ok` tells which, and
// checkLinesTake() relies on that difference.
std::optional<WaitingInvoice> TableOrderStore::getInvoiceById(qint64 id, bool* ok) {
    const std::optional<QVariantMap> row = getWaitingInvoiceById(id, ok);
    if (!row) {
        return std::nullopt;
    }
    return WaitingInvoice::fromJson(*row);
}

std::optional<QVariantMap> TableOrderStore::getWaitingInvoiceById(qint64 id, bool* ok) {
    return _db.selectFirst(QStringLiteral("SELECT * FROM WaitingInvoices WHERE id = ? LIMIT 1"),
                           {id}, ok);
}

// An orderId of 0 or less stands for an order not saved yet, so nothing is reserved. An id without
// a row is treated the same way, but a failed read returns early with `read` not set.
TableOrderStore::LinesTake TableOrderStore::checkLinesTake(qint64 orderId,
                                                           const QList<LineAsked>& lines) {
    LinesTake take;
    if (orderId > 0) {
        bool read = false;
        const std::optional<WaitingInvoice> order = getInvoiceById(orderId, &read);
        if (!read) {
            return take;
        }
        if (order) {
            for (const QVariantMap& line :
                 orderlines::orderedLines(orderlines::parseAllOrders(order->allOrders))) {
                const std::optional<qint64> productId = orderlines::productIdOf(line);
                const std::optional<double> count = orderlines::countOf(line);
                // Lines without a product id or with a count of zero or less hold no stock, so
                // they are passed over.
                if (productId && count && *count > 0) {
                    take.reserved[*productId] += *count;
                }
            }
        }
    }
    // Lines of one product are summed before the check, since each might fit alone but not
    // together: lines of 2 and 3 are checked once as 5. `order` keeps the products in the sequence
    // first asked, which a QHash would lose.
    QHash<qint64, double> asked;
    QList<qint64> order;
    for (const LineAsked& line : lines) {
        if (!asked.contains(line.productId)) {
            order.append(line.productId);
        }
        asked[line.productId] += line.count;
    }
    ProductStore products(_db);
    for (const qint64 productId : std::as_const(order)) {
        const ProductStore::StockTake stock = products.checkStockTake(
            productId, asked.value(productId), take.reserved.value(productId));
        if (!stock.read) {
            // A list cut short could pass for the full one, so it is emptied and `read` stays
            // unset.
            take.above.clear();
            return take;
        }
        take.stock.insert(productId, stock);
        // A product that was not found is not listed as above its stock; the caller sees it
        // through `stock`.
        if (stock.found && !stock.fits) {
            take.above.append(productId);
        }
    }
    take.read = true;
    return take;
}

bool TableOrderStore::insertInvoice(const WaitingInvoice& order) {
    QVariantMap row = order.toJson();
    // Replaces whatever toJson() put under this key, so the column holds 1 or 0.
    row.insert(QStringLiteral("approved"), order.approved ? 1 : 0);
    return _db.insertMap(QStringLiteral("WaitingInvoices"), row, DB::Conflict::Replace).ok;
}

bool TableOrderStore::updateInvoiceAllOrders(qint64 id, const QString& allOrders) {
    return _db.exec(QStringLiteral("UPDATE WaitingInvoices SET allOrders = ? WHERE id = ?"),
                    {allOrders, id});
}

// Approval goes one way here: the method only ever writes 1.
bool TableOrderStore::updateInvoiceApproved(qint64 id) {
    return _db.exec(QStringLiteral("UPDATE WaitingInvoices SET approved = ? WHERE id = ?"),
                    {1, id});
}

bool TableOrderStore::deleteInvoice(qint64 id) {
    return _db.exec(QStringLiteral("DELETE FROM WaitingInvoices WHERE id=?"), {id});
}
