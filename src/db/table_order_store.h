#pragma once

#include "db/product_store.h"
#include "models/waiting_invoice.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

class DB;

// The open table orders.
// Made where needed over the one connection: TableOrderStore(DB::instance()).<read or write>.
class TableOrderStore {
public:
    explicit TableOrderStore(DB& db);

    QList<WaitingInvoice> getInvoices();  // At most 500 open orders.
    // Nothing when no such order, and nothing with *ok false when the read failed.
    std::optional<WaitingInvoice> getInvoiceById(qint64 id, bool* ok = nullptr);
    std::optional<QVariantMap> getWaitingInvoiceById(qint64 id, bool* ok = nullptr);

    // The one bound on a table order's lines, read when the person acts (a new order, the
    // checkout's sale and its edit alike): each product may take the stock stored now plus
    // what the stored order `orderId` reserves of it (nothing for a new order, 0, or a product
    // the order does not hold); the counts of one product on several lines add up. Each
    // product's stock is checked through ProductStore::checkStockTake. A product gone from the
    // store takes no stock and is not counted above it.
    struct LineAsked {
        qint64 productId = 0;
        double count = 0.0;
    };
    struct LinesTake {
        bool read = false;  // false: the order or a stock could not be read; nothing may go
        QHash<qint64, ProductStore::StockTake> stock;  // by product, as stored now
        QHash<qint64, double> reserved;                // what the stored order holds, by product
        QList<qint64> above;                           // products asked for beyond their bound
        bool fits() const { return read && above.isEmpty(); }
    };
    LinesTake checkLinesTake(qint64 orderId, const QList<LineAsked>& lines);

    // Writes the order (replacing one with the same id); true only once it is written.
    [[nodiscard]] bool insertInvoice(const WaitingInvoice& order);
    [[nodiscard]] bool updateInvoiceAllOrders(qint64 id, const QString& allOrders);
    [[nodiscard]] bool updateInvoiceApproved(qint64 id);
    [[nodiscard]] bool deleteInvoice(qint64 id);

private:
    DB& _db;
};
