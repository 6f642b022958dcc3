#include "db/table_order_store.h"

#include "db/db.h"

// Open table orders.

TableOrderStore::TableOrderStore(DB& db) : _db(db) {}

QList<WaitingInvoice> TableOrderStore::getInvoices() {
    QList<WaitingInvoice> orders;
    for (const QVariantMap& row :
         _db.selectRows(QStringLiteral("SELECT * FROM WaitingInvoices LIMIT 500"))) {
        orders.append(WaitingInvoice::fromJson(row));
    }
    return orders;
}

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

bool TableOrderStore::insertInvoice(const WaitingInvoice& order) {
    QVariantMap row = order.toJson();
    row.insert(QStringLiteral("approved"), order.approved ? 1 : 0);
    return _db.insertMap(QStringLiteral("WaitingInvoices"), row, DB::Conflict::Replace).ok;
}

bool TableOrderStore::updateInvoiceAllOrders(qint64 id, const QString& allOrders) {
    return _db.exec(QStringLiteral("UPDATE WaitingInvoices SET allOrders = ? WHERE id = ?"),
                    {allOrders, id});
}

bool TableOrderStore::updateInvoiceApproved(qint64 id) {
    return _db.exec(QStringLiteral("UPDATE WaitingInvoices SET approved = ? WHERE id = ?"),
                    {1, id});
}

bool TableOrderStore::deleteInvoice(qint64 id) {
    return _db.exec(QStringLiteral("DELETE FROM WaitingInvoices WHERE id=?"), {id});
}
