/*
 * Stores, reads and changes the rows of WaitingInvoices, with the order id as the key. Reads turn
 * each row into a WaitingInvoice through fromJson, except getWaitingInvoiceById, which hands out
 * the raw row and serves getInvoiceById as its source. The two updates touch one column each and
 * leave the rest of the order as stored.
 */
#include "db/db.h"

// Open table orders.

QList<WaitingInvoice> DB::getInvoices() {
    QList<WaitingInvoice> orders;
    for (const QVariantMap& row :
         selectRows(QStringLiteral("SELECT * FROM WaitingInvoices LIMIT 500"))) {
        orders.append(WaitingInvoice::fromJson(row));
    }
    return orders;
}

std::optional<WaitingInvoice> DB::getInvoiceById(qint64 id) {
    const std::optional<QVariantMap> row = getWaitingInvoiceById(id);
    if (!row) {
        return std::nullopt;
    }
    return WaitingInvoice::fromJson(*row);
}

std::optional<QVariantMap> DB::getWaitingInvoiceById(qint64 id) {
    return selectFirst(QStringLiteral("SELECT * FROM WaitingInvoices WHERE id = ? LIMIT 1"), {id});
}

bool DB::insertInvoice(const WaitingInvoice& order) {
    QVariantMap row = order.toJson();
    // Replaces whatever toJson put under this key, so the column holds 1 or 0, the same 1 that
    // updateInvoiceApproved writes.
    row.insert(QStringLiteral("approved"), order.approved ? 1 : 0);
    return insertMap(QStringLiteral("WaitingInvoices"), row, Conflict::Replace).ok;
}

bool DB::updateInvoiceAllOrders(qint64 id, const QString& allOrders) {
    return exec(QStringLiteral("UPDATE WaitingInvoices SET allOrders = ? WHERE id = ?"),
                {allOrders, id});
}

bool DB::updateInvoiceApproved(qint64 id) {
    return exec(QStringLiteral("UPDATE WaitingInvoices SET approved = ? WHERE id = ?"), {1, id});
}

bool DB::deleteInvoice(qint64 id) {
    return exec(QStringLiteral("DELETE FROM WaitingInvoices WHERE id=?"), {id});
}
