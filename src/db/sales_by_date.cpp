#include "db/sales_by_date.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// The amount of one invoice as a real: a text counts only when it is a number from end to end
// (SQLite's own cast would read "12abc" as 12).
const char* const kRealAmount =
    "(CASE typeof(finalPrice) WHEN 'integer' THEN finalPrice WHEN 'real' THEN finalPrice "
    "WHEN 'text' THEN (CASE WHEN trim(finalPrice) <> '' AND "
    "trim(finalPrice) NOT GLOB '*[^0-9.eE+-]*' AND json_valid(trim(finalPrice)) "
    "THEN CAST(trim(finalPrice) AS REAL) ELSE 0 END) ELSE 0 END)";

}  // namespace

ReadResult<QList<DateTextSales>> readSalesByDateText(QSqlDatabase& connection) {
    QSqlQuery query(connection);
    query.setForwardOnly(true);
    const QString real = QString::fromLatin1(kRealAmount);
    // An integer stays exact; a real (or a numeric text) is cut toward zero before summing.
    const QString whole =
        QStringLiteral(
            "(CASE typeof(finalPrice) WHEN 'integer' THEN finalPrice "
            "ELSE (CASE WHEN abs(%1) < 9.0e18 THEN CAST(%1 AS INTEGER) ELSE 0 END) END)")
            .arg(real);
    const QString sql = QStringLiteral(
                            "SELECT date, SUM(%1), TOTAL(%2), COUNT(*) FROM StoreMainInvoices "
                            "WHERE date IS NOT NULL GROUP BY date")
                            .arg(whole, real);
    if (!query.exec(sql)) {
        return ReadResult<QList<DateTextSales>>::failure(query.lastError().text());
    }
    QList<DateTextSales> rows;
    while (query.next()) {
        rows.append({query.value(0).toString(), query.value(1).toLongLong(),
                     query.value(2).toDouble(), query.value(3).toLongLong()});
    }
    return ReadResult<QList<DateTextSales>>::success(std::move(rows));
}
