/*
 * Fetches a list of invoices in one query over a narrow set of columns and hands them back in the
 * order asked for. Each id is bound to its own placeholder, and since IN promises no order,
 * rowsInIdOrder arranges the rows before StoreMainInvoice::fromMap converts them.
 */
#include "db/db_record_helpers.h"
#include "db/id_lists.h"
#include "db/sale_report_reads.h"

namespace salereportreads {

QList<StoreMainInvoice> invoiceRowsByIds(QSqlDatabase connection, const QList<qint64>& ids,
                                         bool* ok) {
    // An empty list is a success, so the flag is set before the early return.
    if (ok != nullptr) {
        *ok = true;
    }
    if (ids.isEmpty()) {
        return {};
    }
    QStringList marks(ids.size(), QStringLiteral("?"));
    QVariantList values;
    values.reserve(ids.size());
    for (const qint64 id : ids) {
        values << id;
    }
    // Read through the record's own conversion, so each field is what the whole record gives.
    const QList<QVariantMap> rows = dbrecords::selectOn(
        connection,
        QStringLiteral("SELECT id, phone, date, hasDebt, allOrders, finalPrice, off, clubOff "
                       "FROM StoreMainInvoices WHERE id IN (%1)")
            .arg(marks.join(QLatin1Char(','))),
        values, ok, nullptr);
    QList<StoreMainInvoice> ordered;
    ordered.reserve(ids.size());
    for (const QVariantMap& row : dbrecords::rowsInIdOrder(rows, ids)) {
        ordered.append(StoreMainInvoice::fromMap(row));
    }
    return ordered;
}

}  // namespace salereportreads
