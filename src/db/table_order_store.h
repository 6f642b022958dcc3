#pragma once

#include "models/waiting_invoice.h"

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
    // Writes the order (replacing one with the same id); true only once it is written.
    [[nodiscard]] bool insertInvoice(const WaitingInvoice& order);
    [[nodiscard]] bool updateInvoiceAllOrders(qint64 id, const QString& allOrders);
    [[nodiscard]] bool updateInvoiceApproved(qint64 id);
    [[nodiscard]] bool deleteInvoice(qint64 id);

private:
    DB& _db;
};
