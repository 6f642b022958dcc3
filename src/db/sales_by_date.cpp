#include "db/sales_by_date.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlError>
#include <QSqlQuery>

#include <optional>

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

// Whether a stored date text reads as a day from `first` to `last`.
bool readsWithin(const QString& text, const QDate& first, const QDate& last,
                 QHash<QString, QDate>* cache) {
    const std::optional<QDate> date = datetext::readStoredDate(text, cache);
    return date && *date >= first && *date <= last;
}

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
        if (readsWithin(text, first, last, &cache)) {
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
            if (readsWithin(group.date, first, last, &cache)) {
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

namespace {

// The net sums from the invoices' own lines, parsed one by one: only for a file whose stored
// net prices cannot be read (SQLite's functions out of reach when the invoice was written, a
// file not yet upgraded) or whose sums come near 64 bits.
ReadResult<QList<DateTextSales>> netSalesFromLines(QSqlDatabase& connection,
                                                   const ChosenTexts& chosen, const QDate& first,
                                                   const QDate& last) {
    QSqlQuery query(connection);
    query.setForwardOnly(true);
    const QString columns =
        QStringLiteral("SELECT date, allOrders, finalPrice, off, clubOff FROM StoreMainInvoices ");
    const bool prepared =
        chosen.tooMany
            ? query.prepare(columns + QStringLiteral("WHERE date IS NOT NULL"))
            : query.prepare(columns +
                            QStringLiteral("WHERE date IN (SELECT value FROM json_each(?))"));
    if (!prepared) {
        return ReadResult<QList<DateTextSales>>::failure(query.lastError().text());
    }
    if (!chosen.tooMany) {
        query.addBindValue(jsonList(chosen.texts));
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
        if (chosen.tooMany && !readsWithin(text, first, last, &cache)) {
            continue;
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

// Beyond this a running sum of a group's amounts might leave 64 bits somewhere on the way,
// where money::Total stops: such a range is summed from the lines, row by row, instead.
constexpr double kSafeGroupMagnitude = 9.0e18;

// The net sums from SoldInvoices.netPrice of the days from `first` to `last`, summed per day by
// SQL along the day index (each group's date is the day written "yyyy-MM-dd"). Nothing when an
// invoice was stored without its figures (SQLite's functions out of reach), when a day's sum
// would need money::Total's stop, or when the read fails (a file not yet upgraded, an
// overflow): the caller reads the lines then.
std::optional<QList<DateTextSales>> storedNetSales(QSqlDatabase& connection, const QDate& first,
                                                   const QDate& last) {
    QSqlQuery unfigured(connection);
    unfigured.setForwardOnly(true);
    if (!unfigured.exec(QStringLiteral("SELECT EXISTS (SELECT 1 FROM SoldInvoices WHERE day IS "
                                       "NULL AND figured = 0)")) ||
        !unfigured.next() || unfigured.value(0).toBool()) {
        return std::nullopt;
    }
    QSqlQuery query(connection);
    query.setForwardOnly(true);
    if (!query.prepare(
            QStringLiteral("SELECT day, SUM(netPrice), COUNT(*), COUNT(netPrice), "
                           "TOTAL(CASE WHEN netPrice > 0 THEN netPrice END), "
                           "TOTAL(CASE WHEN netPrice < 0 THEN netPrice END) FROM SoldInvoices "
                           "WHERE day >= ? AND day <= ? GROUP BY day"))) {
        return std::nullopt;
    }
    query.addBindValue(first.toJulianDay());
    query.addBindValue(last.toJulianDay());
    if (!query.exec()) {
        return std::nullopt;
    }
    QList<DateTextSales> rows;
    while (query.next()) {
        const qint64 count = query.value(2).toLongLong();
        if (query.value(3).toLongLong() != count ||
            query.value(4).toDouble() >= kSafeGroupMagnitude ||
            query.value(5).toDouble() <= -kSafeGroupMagnitude) {
            return std::nullopt;
        }
        const qint64 sum = query.value(1).toLongLong();
        // The home figures read the whole sum; the real one is given as its equal.
        rows.append({QDate::fromJulianDay(query.value(0).toLongLong()).toString(Qt::ISODate), sum,
                     double(sum), count});
    }
    return rows;
}

}  // namespace

ReadResult<QList<DateTextSales>> readNetSalesByDateTextWithin(QSqlDatabase& connection,
                                                              const QDate& first,
                                                              const QDate& last) {
    if (std::optional<QList<DateTextSales>> stored = storedNetSales(connection, first, last)) {
        return ReadResult<QList<DateTextSales>>::success(std::move(*stored));
    }
    const ReadResult<ChosenTexts> chosen = chosenDateTexts(connection, first, last);
    if (!chosen.ok) {
        return ReadResult<QList<DateTextSales>>::failure(chosen.error);
    }
    if (!chosen.value.tooMany && chosen.value.texts.isEmpty()) {
        return ReadResult<QList<DateTextSales>>::success({});
    }
    return netSalesFromLines(connection, chosen.value, first, last);
}
