/*
 * Runs two fixed queries through one shared loop that calls back for each row while the statement
 * is still open. A failure midway does not take back rows already handed over, so a caller's
 * totals may be partial when the returned text is not empty.
 */
#include "db/worker_row_reads.h"

#include <QSqlError>
#include <QSqlQuery>

#include "models/sale_report_figures.h"
#include "util/json_number.h"

namespace workerrows {

namespace {

// The error's text, never empty: an empty answer means every row was read.
QString errorOf(const QSqlQuery& query) {
    const QString text = query.lastError().text();
    return text.isEmpty() ? QStringLiteral("the statement failed") : text;
}

QString eachRow(QSqlDatabase connection, const QString& sql,
                const std::function<void(const QSqlQuery&)>& row) {
    QSqlQuery query(connection);
    // Lets Qt drop the rows already passed, so memory need not grow with the table.
    query.setForwardOnly(true);
    if (!query.exec(sql)) {
        return errorOf(query);
    }
    while (query.next()) {
        row(query);
    }
    // next() returns false both after the last row and on an error, so only lastError tells a full
    // read from a cut one.
    return query.lastError().isValid() ? errorOf(query) : QString();
}

}  // namespace

QString eachInvoiceWithPhone(
    QSqlDatabase connection,
    const std::function<void(const QVariant& phone, const QVariant& date, qint64 paid)>& row) {
    return eachRow(connection,
                   QStringLiteral("SELECT phone, date, allOrders, finalPrice, off, clubOff FROM "
                                  "StoreMainInvoices WHERE phone IS NOT NULL AND phone != ''"),
                   [&](const QSqlQuery& q) {
                       const QVariant lines = q.value(2);
                       // The value indexes follow the SELECT's column order, so change both
                       // together.
                       row(q.value(0), q.value(1),
                           salereport::invoiceFigures(lines.isNull() ? QString() : lines.toString(),
                                                      jsonnum::realOr(q.value(3)),
                                                      jsonnum::truncatedOr(q.value(4)),
                                                      jsonnum::truncatedOr(q.value(5)))
                               .netPrice);
                   });
}

QString eachLowStockProduct(QSqlDatabase connection,
                            const std::function<void(const QVariant& id, const QVariant& name,
                                                     const QVariant& count)>& row) {
    // With no ORDER BY, which 50 come back is not fixed when more match; a NULL count never
    // matches.
    return eachRow(
        connection,
        QStringLiteral("SELECT id, name, count FROM StoreProducts WHERE count <= 5 LIMIT 50"),
        [&](const QSqlQuery& q) { row(q.value(0), q.value(1), q.value(2)); });
}

}  // namespace workerrows
