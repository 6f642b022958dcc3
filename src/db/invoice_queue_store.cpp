/*
 * Answers questions about the sales in StoreMainInvoices that still have isRegistered = 0, without
 * changing a row. The unsent reads share one pattern: run the query with a success flag, then wrap
 * either the value or the connection's last error in a ReadResult. invoiceCountUpTo stands apart,
 * as it counts registered sales too and returns a bare number.
 */
#include "db/invoice_queue_store.h"

#include "db/db.h"

InvoiceQueueStore::InvoiceQueueStore(DB& db) : _db(db) {}

ReadResult<bool> InvoiceQueueStore::anyUnsent() {
    bool ok = false;
    // EXISTS yields one row holding 1 or 0 and can stop at the first match, which makes this
    // cheaper than countUnsent for a yes or no.
    const QVariant any = _db.selectValue(
        QStringLiteral("SELECT EXISTS(SELECT 1 FROM StoreMainInvoices WHERE isRegistered = 0)"), {},
        &ok);
    return ok ? ReadResult<bool>::success(any.toInt() == 1)
              : ReadResult<bool>::failure(_db.lastError());
}

ReadResult<int> InvoiceQueueStore::countUnsent() {
    bool ok = false;
    const QVariant count = _db.selectValue(
        QStringLiteral("SELECT COUNT(*) FROM StoreMainInvoices WHERE isRegistered = 0"), {}, &ok);
    return ok ? ReadResult<int>::success(count.toInt()) : ReadResult<int>::failure(_db.lastError());
}

ReadResult<QList<QVariantMap>> InvoiceQueueStore::listUnsent() {
    bool ok = false;
    QList<QVariantMap> rows = _db.selectRows(
        QStringLiteral("SELECT * FROM StoreMainInvoices WHERE isRegistered = 0 ORDER BY id ASC"),
        {}, &ok);
    return ok ? ReadResult<QList<QVariantMap>>::success(std::move(rows))
              : ReadResult<QList<QVariantMap>>::failure(_db.lastError());
}

ReadResult<QStringList> InvoiceQueueStore::unsentOrderTexts() {
    bool ok = false;
    const QList<QVariantMap> rows = _db.selectRows(
        QStringLiteral("SELECT allOrders FROM StoreMainInvoices WHERE isRegistered = 0"), {}, &ok);
    if (!ok) {
        return ReadResult<QStringList>::failure(_db.lastError());
    }
    QStringList texts;
    texts.reserve(rows.size());
    for (const QVariantMap& row : rows) {
        texts.append(row.value(QStringLiteral("allOrders")).toString());
    }
    return ReadResult<QStringList>::success(std::move(texts));
}

// The pay id is compared with the whole paymentItems text, so a partial match does not count. No
// matching row is a successful false, not a failure.
ReadResult<bool> InvoiceQueueStore::unsentWithPayId(const QString& payId) {
    bool ok = false;
    const std::optional<QVariantMap> row = _db.selectFirst(
        QStringLiteral("SELECT id FROM StoreMainInvoices WHERE paymentItems = ? AND "
                       "isRegistered = 0 LIMIT 1"),
        {payId}, &ok);
    return ok ? ReadResult<bool>::success(row.has_value())
              : ReadResult<bool>::failure(_db.lastError());
}

// The LIMIT sits in the inner select, so SQLite stops reading at the cap: with 1000 invoices and a
// cap of 10 the result is 10, with 3 invoices it is 3.
int InvoiceQueueStore::invoiceCountUpTo(int cap) {
    return _db
        .selectValue(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM "
                                    "StoreMainInvoices LIMIT ?)"),
                     {cap})
        .toInt();
}
