#include "db/sales_by_date.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlError>
#include <QSqlQuery>

#include "util/date_text.h"

namespace {

// The amount of one invoice as a real: a text counts only when it is a number from end to end
// (SQLite's own cast would read "12abc" as 12).
const char* const kRealAmount =
    "(CASE typeof(finalPrice) WHEN 'integer' THEN finalPrice WHEN 'real' THEN finalPrice "
    "WHEN 'text' THEN (CASE WHEN trim(finalPrice) <> '' AND "
    "trim(finalPrice) NOT GLOB '*[^0-9.eE+-]*' AND json_valid(trim(finalPrice)) "
    "THEN CAST(trim(finalPrice) AS REAL) ELSE 0 END) ELSE 0 END)";

// More distinct date texts than this (times written into the date, say) make the walk slower
// than one pass over every invoice.
constexpr int kMaxWalkedDateTexts = 50000;

// The sums per date text of the invoices that `where` keeps (bound to `values`).
ReadResult<QList<DateTextSales>> sumByDateText(QSqlDatabase& connection, const QString& where,
                                               const QVariantList& values) {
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
                            "WHERE %3 GROUP BY date")
                            .arg(whole, real, where);
    if (!query.prepare(sql)) {
        return ReadResult<QList<DateTextSales>>::failure(query.lastError().text());
    }
    for (const QVariant& value : values) {
        query.addBindValue(value);
    }
    if (!query.exec()) {
        return ReadResult<QList<DateTextSales>>::failure(query.lastError().text());
    }
    QList<DateTextSales> rows;
    while (query.next()) {
        rows.append({query.value(0).toString(), query.value(1).toLongLong(),
                     query.value(2).toDouble(), query.value(3).toLongLong()});
    }
    return ReadResult<QList<DateTextSales>>::success(std::move(rows));
}

}  // namespace

ReadResult<QList<DateTextSales>> readSalesByDateText(QSqlDatabase& connection) {
    return sumByDateText(connection, QStringLiteral("date IS NOT NULL"), {});
}

ReadResult<QList<DateTextSales>> readSalesByDateTextWithin(QSqlDatabase& connection,
                                                           const QDate& first, const QDate& last) {
    // Each step seeks the next larger text in the date index.
    QSqlQuery walk(connection);
    walk.setForwardOnly(true);
    if (!walk.prepare(QStringLiteral(
            "WITH RECURSIVE texts(value) AS ("
            "SELECT MIN(date) FROM StoreMainInvoices "
            "UNION ALL SELECT (SELECT MIN(date) FROM StoreMainInvoices WHERE date > texts.value) "
            "FROM texts WHERE texts.value IS NOT NULL) "
            "SELECT value FROM texts WHERE value IS NOT NULL LIMIT ?"))) {
        return ReadResult<QList<DateTextSales>>::failure(walk.lastError().text());
    }
    walk.addBindValue(kMaxWalkedDateTexts + 1);
    if (!walk.exec()) {
        return ReadResult<QList<DateTextSales>>::failure(walk.lastError().text());
    }
    QJsonArray chosen;
    int walked = 0;
    QHash<QString, QDate> cache;
    while (walk.next()) {
        if (++walked > kMaxWalkedDateTexts) {
            break;
        }
        const QString text = walk.value(0).toString();
        const std::optional<QDate> date = datetext::readStoredDate(text, &cache);
        if (date && *date >= first && *date <= last) {
            chosen.append(text);
        }
    }
    walk.finish();
    if (walked > kMaxWalkedDateTexts) {
        const ReadResult<QList<DateTextSales>> all = readSalesByDateText(connection);
        if (!all.ok) {
            return all;
        }
        QList<DateTextSales> kept;
        for (const DateTextSales& group : all.value) {
            const std::optional<QDate> date = datetext::readStoredDate(group.date, &cache);
            if (date && *date >= first && *date <= last) {
                kept.append(group);
            }
        }
        return ReadResult<QList<DateTextSales>>::success(std::move(kept));
    }
    if (chosen.isEmpty()) {
        return ReadResult<QList<DateTextSales>>::success({});
    }
    return sumByDateText(connection, QStringLiteral("date IN (SELECT value FROM json_each(?))"),
                         {QString::fromUtf8(QJsonDocument(chosen).toJson(QJsonDocument::Compact))});
}
