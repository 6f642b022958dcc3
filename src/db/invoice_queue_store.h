#pragma once

#include "db/read_result.h"

#include <QList>
#include <QStringList>
#include <QVariantMap>

class DB;

// The sales the server has not registered yet (isRegistered = 0), as the uploader, the entry
// point's warning and the stock check read them, each read with its success flag: a failed
// read must never look like "nothing left to send".
class InvoiceQueueStore {
public:
    explicit InvoiceQueueStore(DB& db);

    ReadResult<bool> anyUnsent();
    ReadResult<int> countUnsent();
    // Whole rows, oldest first.
    ReadResult<QList<QVariantMap>> listUnsent();
    // The "allOrders" text of every unsent sale.
    ReadResult<QStringList> unsentOrderTexts();
    // Whether an unsent sale still carries the pay id.
    ReadResult<bool> unsentWithPayId(const QString& payId);

    // How many invoices the file holds, counted no further than `cap`.
    int invoiceCountUpTo(int cap);

private:
    DB& _db;
};
