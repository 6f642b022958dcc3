#include "db/sales_by_date.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlError>
#include <QSqlQuery>

#include "models/sale_report_figures.h"
#include "util/date_text.h"
#include "util/json_number.h"
#include "util/money.h"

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

// The distinct date texts that read as a day from `first` to `last`, walked along the date index;
// `tooMany` when there are more than the walk is worth (then every invoice is read instead).
struct ChosenTexts {
    QStringList texts;
    bool tooMany = false;
};

ReadResult<ChosenTexts> chosenDateTexts(QSqlDatabase& connection, const QDate& first,
                                        const QDate& last) {
    // Each step seeks the next larger text in the date index.
    QSqlQuery walk(connection);
    walk.setForwardOnly(true);
    if (!walk.prepare(QStringLiteral(
            "WITH RECURSIVE texts(value) AS ("
            "SELECT MIN(date) FROM StoreMainInvoices "
            "UNION ALL SELECT (SELECT MIN(date) FROM StoreMainInvoices WHERE date > texts.value) "
            "FROM texts WHERE texts.value IS NOT NULL) "
            "SELECT value FROM texts WHERE value IS NOT NULL LIMIT ?"))) {
        return ReadResult<ChosenTexts>::failure(walk.lastError().text());
    }
    walk.addBindValue(kMaxWalkedDateTexts + 1);
    if (!walk.exec()) {
        return ReadResult<ChosenTexts>::failure(walk.lastError().text());
    }
    ChosenTexts chosen;
    int walked = 0;
    QHash<QString, QDate> cache;
    while (walk.next()) {
        if (++walked > kMaxWalkedDateTexts) {
            chosen.tooMany = true;
            chosen.texts.clear();
            break;
        }
        const QString text = walk.value(0).toString();
        const std::optional<QDate> date = datetext::readStoredDate(text, &cache);
        if (date && *date >= first && *date <= last) {
            chosen.texts.append(text);
        }
    }
    return ReadResult<ChosenTexts>::success(std::move(chosen));
}

QString jsonList(const QStringList& texts) {
    return QString::fromUtf8(
        QJsonDocument(QJsonArray::fromStringList(texts)).toJson(QJsonDocument::Compact));
}

}  // namespace

ReadResult<QList<DateTextSales>> readSalesByDateText(QSqlDatabase& connection) {
    return sumByDateText(connection, QStringLiteral("date IS NOT NULL"), {});
}

ReadResult<QList<DateTextSales>> readSalesByDateTextWithin(QSqlDatabase& connection,
                                                           const QDate& first, const QDate& last) {
    const ReadResult<ChosenTexts> chosen = chosenDateTexts(connection, first, last);
    if (!chosen.ok) {
        return ReadResult<QList<DateTextSales>>::failure(chosen.error);
    }
    if (chosen.value.tooMany) {
        const ReadResult<QList<DateTextSales>> all = readSalesByDateText(connection);
        if (!all.ok) {
            return all;
        }
        QHash<QString, QDate> cache;
        QList<DateTextSales> kept;
        for (const DateTextSales& group : all.value) {
            const std::optional<QDate> date = datetext::readStoredDate(group.date, &cache);
            if (date && *date >= first && *date <= last) {
                kept.append(group);
            }
        }
        return ReadResult<QList<DateTextSales>>::success(std::move(kept));
    }
    if (chosen.value.texts.isEmpty()) {
        return ReadResult<QList<DateTextSales>>::success({});
    }
    return sumByDateText(connection, QStringLiteral("date IN (SELECT value FROM json_each(?))"),
                         {jsonList(chosen.value.texts)});
}

ReadResult<QList<DateTextSales>> readNetSalesByDateTextWithin(QSqlDatabase& connection,
                                                              const QDate& first,
                                                              const QDate& last) {
    const ReadResult<ChosenTexts> chosen = chosenDateTexts(connection, first, last);
    if (!chosen.ok) {
        return ReadResult<QList<DateTextSales>>::failure(chosen.error);
    }
    if (!chosen.value.tooMany && chosen.value.texts.isEmpty()) {
        return ReadResult<QList<DateTextSales>>::success({});
    }
    QSqlQuery query(connection);
    query.setForwardOnly(true);
    const QString columns =
        QStringLiteral("SELECT date, allOrders, finalPrice, off, clubOff FROM StoreMainInvoices ");
    const bool prepared =
        chosen.value.tooMany
            ? query.prepare(columns + QStringLiteral("WHERE date IS NOT NULL"))
            : query.prepare(columns +
                            QStringLiteral("WHERE date IN (SELECT value FROM json_each(?))"));
    if (!prepared) {
        return ReadResult<QList<DateTextSales>>::failure(query.lastError().text());
    }
    if (!chosen.value.tooMany) {
        query.addBindValue(jsonList(chosen.value.texts));
    }
    if (!query.exec()) {
        return ReadResult<QList<DateTextSales>>::failure(query.lastError().text());
    }
    struct Sums {
        money::Total whole;
        double real = 0;
        qint64 count = 0;
    };
    QHash<QString, Sums> byText;
    QStringList order;
    QHash<QString, QDate> cache;
    while (query.next()) {
        const QString text = query.value(0).toString();
        if (chosen.value.tooMany) {
            const std::optional<QDate> date = datetext::readStoredDate(text, &cache);
            if (!date || *date < first || *date > last) {
                continue;
            }
        }
        const QVariant lines = query.value(1);
        const money::Toman net =
            salereport::invoiceFigures(
                lines.isNull() ? QString() : lines.toString(), jsonnum::realOr(query.value(2)),
                jsonnum::truncatedOr(query.value(3)), jsonnum::truncatedOr(query.value(4)))
                .netPrice;
        auto found = byText.find(text);
        if (found == byText.end()) {
            found = byText.insert(text, Sums{});
            order.append(text);
        }
        found->whole.add(net);
        found->real += double(net);
        ++found->count;
    }
    QList<DateTextSales> rows;
    rows.reserve(order.size());
    for (const QString& text : std::as_const(order)) {
        const Sums& sums = byText.value(text);
        rows.append({text, sums.whole.value(), sums.real, sums.count});
    }
    return ReadResult<QList<DateTextSales>>::success(std::move(rows));
}
