// The sold lines: one row per line of every stored sale invoice (SoldLines) and the units sold
// per product (SoldProductTotals), derived from StoreMainInvoices.allOrders. SQLite's own triggers
// note every invoice written or removed in SoldLinesPending, in the same transaction as the
// invoice, so no write path (broadcasts, the first download, offline sales, clearing, a tool on the
// file) can leave them behind; the lines of the noted invoices are worked out later, in bulk, by a
// worker or by the next read (sold_line_fold.h). Working them out inside each sale's own write
// took most of a broadcast's time: nine scattered index pages and the lines' JSON per sale.
// Best sellers, the buyers of a product and the sales of a date range read them instead of
// parsing every invoice's lines.
#include "db/db.h"

#include "db/dashboard_book_rows.h"
#include "db/db_record_helpers.h"
#include "db/sold_line_fold.h"
#include "db/sold_line_statements.h"
#include "db/sold_line_reader.h"
#include "db/sqlite_api.h"
#include "db/worker_write_connection.h"
#include "models/record_fields.h"
#include "models/sale_report_line_sums.h"
#include "util/amount_bounds.h"
#include "util/date_text.h"
#include "util/json_number.h"
#include "util/money.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

namespace {

const char* const kSoldLineTables[] = {
    "CREATE TABLE SoldLines (invoiceId INTEGER NOT NULL, line INTEGER NOT NULL, "
    "productId INTEGER NOT NULL, quantity REAL NOT NULL, amount REAL NOT NULL, "
    "date TEXT NOT NULL, PRIMARY KEY (invoiceId, line)) WITHOUT ROWID",
    "CREATE TABLE SoldProductTotals (productId INTEGER PRIMARY KEY, units INTEGER NOT NULL, "
    "lines INTEGER NOT NULL)",
    // What the sales report reads of each invoice, in date order: the columns copied as stored
    // (untyped, so each value stays what it was) and what its lines add up to, worked out by the
    // report's own reader (`figured` 0: not worked out here, read from the lines instead).
    // `netPrice` is what the sale came to after every discount (the amount paid), a whole toman,
    // and `day` the day its date reads as (datetext::readStoredDate, as a Julian day number;
    // NULL when it reads as none), so the home figures sum a range of days along one index
    // without reading any line or date text.
    "CREATE TABLE SoldInvoices (invoiceId INTEGER NOT NULL, date TEXT NOT NULL, time, phone, "
    "deviceCode, off, clubOff, finalPrice, figured INTEGER NOT NULL, itemsTotal REAL, "
    "productionCost REAL, productDiscounts REAL, netPrice INTEGER, day INTEGER, "
    "PRIMARY KEY (date, invoiceId)) WITHOUT ROWID",
    // The invoices whose lines in SoldLines are still to be made again from the invoice table
    // (added, changed or removed since).
    "CREATE TABLE SoldLinesPending (invoiceId INTEGER PRIMARY KEY)",
};

const char* const kSoldLineIndexes[] = {
    "CREATE INDEX IF NOT EXISTS idx_records_soldLines_product ON SoldLines(productId, invoiceId)",
    "CREATE INDEX IF NOT EXISTS idx_records_soldLines_date ON SoldLines(date, productId, quantity, "
    "amount)",
    "CREATE INDEX IF NOT EXISTS idx_records_soldInvoices_invoice ON SoldInvoices(invoiceId)",
    "CREATE INDEX IF NOT EXISTS idx_records_soldInvoices_day ON SoldInvoices(day, netPrice)",
};

// The SQL functions the invoice triggers call to work out what an invoice's lines add up to:
// the sales report's own reader (salereport::readLineSums), so the stored figures are the ones
// the report would read from the lines. An invoice is read once for the three.
const char* const kItemsTotalFunction = "solvanta_items_total";
const char* const kProductionCostFunction = "solvanta_production_cost";
const char* const kProductDiscountsFunction = "solvanta_product_discounts";
// The net price from the stored sums: (itemsTotal, finalPrice, off, clubOff).
const char* const kNetPriceFunction = "solvanta_net_price";
// The day a stored date text reads as, a Julian day number: (date).
const char* const kStoredDayFunction = "solvanta_stored_day";

const salereport::LineSums& lineSumsOf(const SqliteApi& api, SqliteApi::Value* value) {
    thread_local QString lastText;
    thread_local salereport::LineSums lastSums;
    thread_local bool known = false;
    // As the Qt driver reads a text column: SQLite's own UTF-16 form of the value.
    const auto* text = static_cast<const QChar*>(api.valueText16(value));
    const QString allOrders = text ? QString(text, api.valueBytes16(value) / 2) : QString();
    if (!known || allOrders != lastText) {
        lastSums = salereport::readLineSums(allOrders);
        lastText = allOrders;
        known = true;
    }
    return lastSums;
}

void itemsTotalFunction(SqliteApi::Context* context, int, SqliteApi::Value** values) {
    const SqliteApi& api = *SqliteApi::get();
    const std::optional<double> total = lineSumsOf(api, values[0]).itemsTotal;
    if (total) {
        api.resultDouble(context, *total);
    } else {
        api.resultNull(context);
    }
}

void productionCostFunction(SqliteApi::Context* context, int, SqliteApi::Value** values) {
    const SqliteApi& api = *SqliteApi::get();
    api.resultDouble(context, lineSumsOf(api, values[0]).productionCost);
}

void productDiscountsFunction(SqliteApi::Context* context, int, SqliteApi::Value** values) {
    const SqliteApi& api = *SqliteApi::get();
    api.resultDouble(context, lineSumsOf(api, values[0]).productDiscounts);
}

// A column value as the Qt driver hands it over, so the tolerant readers read it as they read
// the invoice's own columns.
QVariant variantOf(const SqliteApi& api, SqliteApi::Value* value) {
    switch (api.valueType(value)) {
        case SqliteApi::kInteger:
            return QVariant(qlonglong(api.valueInt64(value)));
        case SqliteApi::kFloat:
            return QVariant(api.valueDouble(value));
        case SqliteApi::kNull:
            return QVariant();
        default: {
            const auto* text = static_cast<const QChar*>(api.valueText16(value));
            return QVariant(text ? QString(text, api.valueBytes16(value) / 2) : QString());
        }
    }
}

// What the invoice came to after its line, invoice and club discounts, as the sales report
// counts it (salereport::invoiceFigures), from its items total (NULL: the final price stands
// in), final price, invoice discount and club discount.
void netPriceFunction(SqliteApi::Context* context, int, SqliteApi::Value** values) {
    const SqliteApi& api = *SqliteApi::get();
    salereport::LineSums sums;
    if (api.valueType(values[0]) != SqliteApi::kNull) {
        sums.itemsTotal = api.valueDouble(values[0]);
    }
    const salereport::InvoiceFigures figures =
        salereport::invoiceFigures(sums, jsonnum::realOr(variantOf(api, values[1])),
                                   jsonnum::truncatedOr(variantOf(api, values[2])),
                                   jsonnum::truncatedOr(variantOf(api, values[3])));
    api.resultInt64(context, figures.netPrice);
}

void storedDayFunction(SqliteApi::Context* context, int, SqliteApi::Value** values) {
    const SqliteApi& api = *SqliteApi::get();
    // Rows come in date order in a build: the last text read is the next one's most of the time.
    thread_local QVariant lastText;
    thread_local std::optional<QDate> lastDay;
    const QVariant text = variantOf(api, values[0]);
    if (text != lastText || text.isNull()) {
        lastDay = text.isNull() ? std::nullopt : datetext::readStoredDate(text.toString());
        lastText = text;
    }
    const std::optional<QDate> day = lastDay;
    if (day) {
        api.resultInt64(context, day->toJulianDay());
    } else {
        api.resultNull(context);
    }
}

// Whether SQLite's functions can be reached here, so the triggers may call ours.
bool figuresBySql() {
    const SqliteApi* api = SqliteApi::get();
    return api != nullptr && api->createFunction != nullptr;
}

// What a sold line's units come to at list price, worked out by the money rules: exact to the
// millionth for a whole price and a quantity within the bounds a shop enters. Any other pair (a
// price with a fraction, figures beyond the bounds) is SQL's own product, as a file held it.
const char* const kLineGrossFunction = "solvanta_line_gross";

double sqlProduct(const SqliteApi& api, SqliteApi::Value* quantity, SqliteApi::Value* price) {
    if (api.valueType(quantity) == SqliteApi::kInteger &&
        api.valueType(price) == SqliteApi::kInteger) {
        long long product = 0;
        if (!__builtin_mul_overflow(api.valueInt64(quantity), api.valueInt64(price), &product)) {
            return double(product);
        }
    }
    return api.valueDouble(quantity) * api.valueDouble(price);
}

void lineGrossFunction(SqliteApi::Context* context, int, SqliteApi::Value** values) {
    const SqliteApi& api = *SqliteApi::get();
    if (api.valueType(values[0]) == SqliteApi::kNull ||
        api.valueType(values[1]) == SqliteApi::kNull) {
        api.resultNull(context);
        return;
    }
    const double quantity = api.valueDouble(values[0]);
    const double price = api.valueDouble(values[1]);
    const bool whole =
        api.valueType(values[1]) == SqliteApi::kInteger || price == std::trunc(price);
    if (whole && std::fabs(price) <= double(amountbounds::kMaxToman) &&
        std::fabs(quantity) <= amountbounds::kMaxQuantity) {
        api.resultDouble(context, money::exactGross(money::Toman(price), quantity));
    } else {
        api.resultDouble(context, sqlProduct(api, values[0], values[1]));
    }
}

}  // namespace

namespace soldlinesql {

// The amount of a line of `quantity` at `price` (SQL expressions), as the rows hold it.
QString lineGrossOf(const QString& quantity, const QString& price) {
    if (!figuresBySql()) {
        return QStringLiteral("%1 * %2").arg(quantity, price);
    }
    return QStringLiteral("%1(%2, %3)").arg(QLatin1String(kLineGrossFunction), quantity, price);
}

// The row of SoldInvoices of the invoice `i` (an alias for NEW or a table).
QString soldInvoiceValues(const QString& i) {
    if (!figuresBySql()) {
        return QStringLiteral(
                   "%1.id, %1.date, %1.time, %1.phone, %1.deviceCode, %1.off, "
                   "%1.clubOff, %1.finalPrice, 0, NULL, NULL, NULL, NULL, NULL")
            .arg(i);
    }
    // The items total is worked out once per row: the functions keep the last lines read.
    return QStringLiteral(
               "%1.id, %1.date, %1.time, %1.phone, %1.deviceCode, %1.off, %1.clubOff, "
               "%1.finalPrice, 1, %2(%1.allOrders), %3(%1.allOrders), %4(%1.allOrders), "
               "%5(%2(%1.allOrders), %1.finalPrice, %1.off, %1.clubOff), %6(%1.date)")
        .arg(i, QLatin1String(kItemsTotalFunction), QLatin1String(kProductionCostFunction),
             QLatin1String(kProductDiscountsFunction), QLatin1String(kNetPriceFunction),
             QLatin1String(kStoredDayFunction));
}

const QString kInsertSoldInvoice = QStringLiteral(
    "INSERT INTO SoldInvoices (invoiceId, date, time, phone, deviceCode, off, clubOff, "
    "finalPrice, figured, itemsTotal, productionCost, productDiscounts, netPrice, day) ");

// The whole units of a line as the best-seller count takes them: the quantity cut toward zero
// (1.75 gives 1), 0 for a quantity beyond 64 bits.
QString unitsOf(const QString& quantity) {
    return QStringLiteral("(CASE WHEN abs(%1) < 9.2e18 THEN CAST(%1 AS INTEGER) ELSE 0 END)")
        .arg(quantity);
}

const QString kWhitespace = QStringLiteral("char(32, 9, 10, 11, 12, 13)");

// Numbers of a line are read as the invoice readers read them: an integer or a real as itself,
// a text that spells a number once trimmed ("2", " 2.5 ", "+3", ".5", "5.", "007", "1e3") as that
// number; a text that does not, an infinite value or anything else (null, a list, an object)
// gives 0. Booleans reach SQL as 1 and 0 (json_extract), as the C++ readers take them.
// A text spells a number when, without its sign, it starts with a digit or a point and a digit,
// and "1" before it (so leading zeros and a bare fraction pass) with a point at its end or before
// the exponent completed by "0" is a JSON number.
QString realOf(const QString& x) {
    const QString t = QStringLiteral("trim(%1, %2)").arg(x, kWhitespace);
    const QString s =
        QStringLiteral("(CASE WHEN %1 GLOB '[+-]*' THEN substr(%1, 2) ELSE %1 END)").arg(t);
    const QString json =
        QStringLiteral(
            "replace(replace('1' || (CASE WHEN %1 GLOB '*.' THEN %1 || '0' ELSE %1 "
            "END), '.e', '.0e'), '.E', '.0E')")
            .arg(s);
    const QString finite = QStringLiteral("abs(%1) <= 1.7976931348623157e308");
    return QStringLiteral(
               "(CASE typeof(%1) WHEN 'integer' THEN %1 "
               "WHEN 'real' THEN (CASE WHEN %2 THEN %1 ELSE 0 END) "
               "WHEN 'text' THEN (CASE WHEN (%3 GLOB '[0-9]*' OR %3 GLOB '.[0-9]*') AND "
               "json_valid(%4) AND %5 THEN CAST(%6 AS REAL) ELSE 0 END) "
               "ELSE 0 END)")
        .arg(x, finite.arg(x), s, json, finite.arg(QStringLiteral("CAST(%1 AS REAL)").arg(t)), t);
}

// A product id: an integer, a real without fraction, or a text of digits with an optional sign
// once trimmed; anything else (also a missing id) gives NULL and the line is skipped.
QString productIdOf(const QString& x) {
    const QString t = QStringLiteral("trim(%1, %2)").arg(x, kWhitespace);
    const QString s =
        QStringLiteral("(CASE WHEN %1 GLOB '[+-]*' THEN substr(%1, 2) ELSE %1 END)").arg(t);
    return QStringLiteral(
               "(CASE typeof(%1) WHEN 'integer' THEN %1 "
               "WHEN 'real' THEN (CASE WHEN abs(%1) < 9.2e18 AND %1 = CAST(%1 AS INTEGER) "
               "THEN CAST(%1 AS INTEGER) END) "
               "WHEN 'text' THEN (CASE WHEN %2 <> '' AND %2 NOT GLOB '*[^0-9]*' "
               "AND length(%2) <= 18 THEN CAST(%3 AS INTEGER) END) END)")
        .arg(x, s, t);
}

// The sold lines of the invoices `source` gives (columns id, date, allOrders): only a JSON list
// holds lines, and only its objects are lines; a line without a readable product id is skipped.
// An invoice whose lines are not valid JSON gives no line (and never makes its write fail).
// The inner select is kept apart ("OFFSET 0"), so each value is taken out of the JSON once and
// the statement stays small: the triggers are compiled into every statement that writes invoices.
QString soldLinesSelect(const QString& source) {
    const QString values =
        QStringLiteral(
            "SELECT i.id AS invoiceId, j.key AS line, i.date AS date, "
            "json_extract(j.value, '$.productId') AS p, json_extract(j.value, '$.count') AS c, "
            "json_extract(j.value, '$.basePrice') AS b "
            "FROM %1, json_each(CASE WHEN json_valid(i.allOrders) THEN "
            "(CASE WHEN json_type(i.allOrders) = 'array' THEN i.allOrders END) END) j "
            "WHERE j.type = 'object' LIMIT -1 OFFSET 0")
            .arg(source);
    return QStringLiteral(
               "SELECT invoiceId, line, productId, quantity, %1 AS amount, date "
               "FROM (SELECT invoiceId, line, date, %2 AS productId, %3 AS quantity, "
               "%4 AS price FROM (%5)) WHERE productId IS NOT NULL")
        .arg(lineGrossOf(QStringLiteral("quantity"), QStringLiteral("price")),
             productIdOf(QStringLiteral("p")), realOf(QStringLiteral("c")),
             realOf(QStringLiteral("b")), values);
}

QString insertSoldLines(const QString& source) {
    return QStringLiteral(
               "INSERT INTO SoldLines (invoiceId, line, productId, quantity, amount, date) ") +
           soldLinesSelect(source);
}

// One statement on `connection`; on failure *error says why.
bool execOn(QSqlDatabase connection, const QString& sql, const QVariantList& values,
            QString* error) {
    QSqlQuery query(connection);
    query.setForwardOnly(true);
    bool ok = query.prepare(sql);
    for (qsizetype i = 0; ok && i < values.size(); ++i) {
        query.bindValue(int(i), values[i]);
    }
    ok = ok && query.exec();
    if (!ok) {
        *error = query.lastError().text();
    }
    return ok;
}

// The sold lines of every invoice and their totals, for a build in one go: the plain lines read
// in C++, the invoices in another form (and all of them where SQLite's functions cannot be
// reached) by the same SQL as the triggers.
bool fillSoldLines(QSqlDatabase connection, QString* error) {
    const SqliteApi* api = SqliteApi::get();
    void* handle = SqliteApi::handle(connection);
    if (api == nullptr || handle == nullptr) {
        return execOn(connection, insertSoldLines(QStringLiteral("StoreMainInvoices i")), {},
                      error) &&
               execOn(connection,
                      QStringLiteral("INSERT INTO SoldProductTotals (productId, units, lines) "
                                     "SELECT productId, SUM(%1), COUNT(*) FROM SoldLines "
                                     "GROUP BY productId")
                          .arg(unitsOf(QStringLiteral("quantity"))),
                      {}, error);
    }
    SoldTotals totals;
    QList<qint64> others;
    if (!fillPlainSoldLines(*api, handle,
                            QByteArrayLiteral("SELECT id, date, allOrders FROM StoreMainInvoices"),
                            &totals, &others, error)) {
        return false;
    }
    constexpr qsizetype kChunk = 5000;
    for (qsizetype start = 0; start < others.size(); start += kChunk) {
        QString ids = QStringLiteral("[");
        for (qsizetype k = start; k < std::min(others.size(), start + kChunk); ++k) {
            ids += (k > start ? QStringLiteral(",") : QString()) + QString::number(others[k]);
        }
        ids += QLatin1Char(']');
        if (!execOn(connection,
                    insertSoldLines(QStringLiteral(
                        "(SELECT id, date, allOrders FROM StoreMainInvoices WHERE id IN "
                        "(SELECT value FROM json_each(?))) i")),
                    {ids}, error)) {
            return false;
        }
        QSqlQuery written(connection);
        written.setForwardOnly(true);
        if (!written.prepare(QStringLiteral("SELECT productId, quantity FROM SoldLines WHERE "
                                            "invoiceId IN (SELECT value FROM json_each(?))"))) {
            *error = written.lastError().text();
            return false;
        }
        written.addBindValue(ids);
        if (!written.exec()) {
            *error = written.lastError().text();
            return false;
        }
        while (written.next()) {
            if (!totals.add(written.value(0).toLongLong(), written.value(1).toDouble())) {
                *error = QStringLiteral("integer overflow");
                return false;
            }
        }
    }
    if (!totals.write(*api, handle)) {
        *error = QString::fromUtf8(api->errorMessage(handle));
        return false;
    }
    return true;
}

QStringList soldLineTriggers() {
    // Noted once: the fold makes an invoice's lines again from whatever the table holds then.
    const auto note = [](const char* id) {
        return QStringLiteral(
                   "INSERT INTO SoldLinesPending (invoiceId) SELECT %1 WHERE NOT EXISTS "
                   "(SELECT 1 FROM SoldLinesPending WHERE invoiceId = %1); ")
            .arg(QLatin1String(id));
    };
    return {
        // INSERT OR REPLACE removes the old row without a delete trigger: the fold drops its lines.
        QStringLiteral("CREATE TRIGGER soldLines_afterInvoiceInsert AFTER INSERT ON "
                       "StoreMainInvoices BEGIN ") +
            note("NEW.id") + QStringLiteral("END"),
        QStringLiteral("CREATE TRIGGER soldLines_afterInvoiceUpdate AFTER UPDATE OF id, allOrders, "
                       "date ON StoreMainInvoices WHEN OLD.id IS NOT NEW.id OR OLD.allOrders IS "
                       "NOT NEW.allOrders OR OLD.date IS NOT NEW.date BEGIN ") +
            note("OLD.id") + note("NEW.id") + QStringLiteral("END"),
        QStringLiteral("CREATE TRIGGER soldLines_afterInvoiceDelete AFTER DELETE ON "
                       "StoreMainInvoices BEGIN ") +
            note("OLD.id") + QStringLiteral("END"),
        QStringLiteral(
            "CREATE TRIGGER soldInvoices_afterInvoiceInsert AFTER INSERT ON "
            "StoreMainInvoices BEGIN DELETE FROM SoldInvoices WHERE invoiceId = NEW.id; ") +
            kInsertSoldInvoice + QStringLiteral("VALUES (") +
            soldInvoiceValues(QStringLiteral("NEW")) + QStringLiteral("); END"),
        QStringLiteral("CREATE TRIGGER soldInvoices_afterInvoiceUpdate AFTER UPDATE OF id, date, "
                       "time, phone, deviceCode, off, clubOff, finalPrice, allOrders ON "
                       "StoreMainInvoices BEGIN "
                       "DELETE FROM SoldInvoices WHERE invoiceId = OLD.id; "
                       "DELETE FROM SoldInvoices WHERE invoiceId = NEW.id; ") +
            kInsertSoldInvoice + QStringLiteral("VALUES (") +
            soldInvoiceValues(QStringLiteral("NEW")) + QStringLiteral("); END"),
        QStringLiteral("CREATE TRIGGER soldInvoices_afterInvoiceDelete AFTER DELETE ON "
                       "StoreMainInvoices BEGIN DELETE FROM SoldInvoices WHERE invoiceId = OLD.id; "
                       "END"),
        QStringLiteral("CREATE TRIGGER soldProductTotals_afterLineInsert AFTER INSERT ON SoldLines "
                       "BEGIN INSERT INTO SoldProductTotals (productId, units, lines) VALUES "
                       "(NEW.productId, %1, 1) ON CONFLICT (productId) DO UPDATE SET "
                       "units = units + excluded.units, lines = lines + 1; END")
            .arg(unitsOf(QStringLiteral("NEW.quantity"))),
        QStringLiteral("CREATE TRIGGER soldProductTotals_afterLineDelete AFTER DELETE ON SoldLines "
                       "BEGIN UPDATE SoldProductTotals SET units = units - %1, lines = lines - 1 "
                       "WHERE productId = OLD.productId; END")
            .arg(unitsOf(QStringLiteral("OLD.quantity"))),
    };
}

QStringList soldLinesIndexes() {
    QStringList statements;
    for (const char* statement : kSoldLineIndexes) {
        if (QLatin1String(statement).contains(QLatin1String(" ON SoldLines("))) {
            statements.append(QLatin1String(statement));
        }
    }
    return statements;
}

QStringList soldLinesIndexNames() {
    QStringList names;
    for (const QString& statement : soldLinesIndexes()) {
        names.append(statement.section(QLatin1Char(' '), 5, 5));
    }
    return names;
}

// The parts of the invoice sums: SoldInvoices and the triggers that keep it.
bool isSoldInvoicesPart(const QString& name) {
    return name.startsWith(QLatin1String("SoldInvoices")) ||
           name.startsWith(QLatin1String("soldInvoices_"));
}

// `withoutSoldInvoices` leaves the invoice sums out of the comparison.
std::optional<bool> soldLinePartsCurrentOn(QSqlDatabase connection, bool withoutSoldInvoices,
                                           QString* error) {
    QHash<QString, QString> wanted;
    for (const char* table : kSoldLineTables) {
        const QString sql = QLatin1String(table);
        wanted.insert(sql.section(QLatin1Char(' '), 2, 2), sql);
    }
    for (const QString& trigger : soldLineTriggers()) {
        wanted.insert(trigger.section(QLatin1Char(' '), 2, 2), trigger);
    }
    for (auto part = wanted.begin(); withoutSoldInvoices && part != wanted.end();) {
        part = isSoldInvoicesPart(part.key()) ? wanted.erase(part) : std::next(part);
    }
    QSqlQuery present(connection);
    present.setForwardOnly(true);
    if (!present.exec(QStringLiteral(
            "SELECT name, sql FROM sqlite_master WHERE type IN ('table', 'trigger') AND "
            "(name LIKE 'Sold%' OR name LIKE 'soldLines%' OR name LIKE 'soldProductTotals%')"))) {
        *error = present.lastError().text();
        return std::nullopt;
    }
    int matching = 0;
    while (present.next()) {
        if (wanted.value(present.value(0).toString()) == present.value(1).toString()) {
            ++matching;
        }
    }
    return matching == wanted.size();
}

// Whether every part of the sold lines is as this build defines it; a part missing (a file from
// before the sold lines, or one that lost a part) or defined otherwise (another reading of the
// lines) means they must all be made again. Nothing when the schema cannot be read.
std::optional<bool> soldLinesCurrentOn(QSqlDatabase connection, QString* error) {
    return soldLinePartsCurrentOn(connection, false, error);
}

// A file whose sold lines are current but whose SoldInvoices predates its net price: the lines
// stay, and the table is made again from its own stored sums in one statement (no line is read).
bool onlyNetPricesMissingOn(QSqlDatabase connection) {
    QString ignored;
    if (soldLinePartsCurrentOn(connection, true, &ignored) != std::optional<bool>(true)) {
        return false;
    }
    QSqlQuery columns(connection);
    if (!columns.exec(
            QStringLiteral("SELECT COUNT(*), COUNT(CASE WHEN name = 'netPrice' THEN 1 END) "
                           "FROM pragma_table_info('SoldInvoices')")) ||
        !columns.next()) {
        return false;
    }
    return columns.value(0).toInt() > 0 && columns.value(1).toInt() == 0;
}

bool addNetPricesOn(QSqlDatabase connection, const QStringList& triggers, QString* error) {
    bool ok = true;
    for (const char* name : {"soldInvoices_afterInvoiceInsert", "soldInvoices_afterInvoiceUpdate",
                             "soldInvoices_afterInvoiceDelete"}) {
        ok = ok &&
             execOn(connection, QStringLiteral("DROP TRIGGER IF EXISTS ") + QLatin1String(name), {},
                    error);
    }
    // The net price and the day.
    const QString added = figuresBySql() ? QStringLiteral(
                                               "CASE WHEN figured THEN %1(itemsTotal, finalPrice, "
                                               "off, clubOff) END, %2(date)")
                                               .arg(QLatin1String(kNetPriceFunction),
                                                    QLatin1String(kStoredDayFunction))
                                         : QStringLiteral("NULL, NULL");
    ok = ok &&
         execOn(connection,
                QStringLiteral("ALTER TABLE SoldInvoices RENAME TO SoldInvoicesBeforeNetPrice"), {},
                error) &&
         execOn(connection, QLatin1String(kSoldLineTables[2]), {}, error) &&
         execOn(connection,
                kInsertSoldInvoice +
                    QStringLiteral("SELECT invoiceId, date, time, phone, deviceCode, off, "
                                   "clubOff, finalPrice, figured, itemsTotal, productionCost, "
                                   "productDiscounts, %1 FROM SoldInvoicesBeforeNetPrice "
                                   "ORDER BY date, invoiceId")
                        .arg(added),
                {}, error) &&
         execOn(connection, QStringLiteral("DROP TABLE SoldInvoicesBeforeNetPrice"), {}, error) &&
         execOn(connection, QLatin1String(kSoldLineIndexes[2]), {}, error) &&
         execOn(connection, QLatin1String(kSoldLineIndexes[3]), {}, error);
    for (const QString& trigger : triggers) {
        if (isSoldInvoicesPart(trigger.section(QLatin1Char(' '), 2, 2))) {
            ok = ok && execOn(connection, trigger, {}, error);
        }
    }
    return ok;
}

bool dropSoldLinesOn(QSqlDatabase connection, QString* error) {
    for (const char* name :
         {"soldLines_afterInvoiceInsert", "soldLines_afterInvoiceUpdate",
          "soldLines_afterInvoiceDelete", "soldInvoices_afterInvoiceInsert",
          "soldInvoices_afterInvoiceUpdate", "soldInvoices_afterInvoiceDelete"}) {
        if (!execOn(connection, QStringLiteral("DROP TRIGGER IF EXISTS ") + QLatin1String(name), {},
                    error)) {
            return false;
        }
    }
    // The dashboards' book goes with them: it is made again from the invoices that stay.
    for (const QString& statement : dashboardbook::dropStatements()) {
        if (!execOn(connection, statement, {}, error)) {
            return false;
        }
    }
    // Dropping the tables drops their own triggers.
    return execOn(connection, QStringLiteral("DROP TABLE IF EXISTS SoldLines"), {}, error) &&
           execOn(connection, QStringLiteral("DROP TABLE IF EXISTS SoldProductTotals"), {},
                  error) &&
           execOn(connection, QStringLiteral("DROP TABLE IF EXISTS SoldInvoices"), {}, error) &&
           execOn(connection, QStringLiteral("DROP TABLE IF EXISTS SoldLinesPending"), {}, error);
}

// Makes the sold lines whole in one transaction (a savepoint, so it nests in a caller's): the
// lines and their totals first, then the indexes in bulk, then the triggers that keep them from
// now on. A file that lacks only the invoices' net prices has them added from its stored sums
// instead. On any failure nothing of the attempt remains.
bool buildSoldLinesOn(QSqlDatabase connection, QString* error) {
    const QString savepoint = QStringLiteral("solvanta_sold_lines");
    if (!execOn(connection, QStringLiteral("SAVEPOINT ") + savepoint, {}, error)) {
        return false;
    }
    bool ok = true;
    if (onlyNetPricesMissingOn(connection)) {
        ok = addNetPricesOn(connection, soldLineTriggers(), error);
    } else {
        ok = dropSoldLinesOn(connection, error);
        for (const char* statement : kSoldLineTables) {
            ok = ok && execOn(connection, QLatin1String(statement), {}, error);
        }
        ok = ok && fillSoldLines(connection, error);
        ok = ok && execOn(connection,
                          kInsertSoldInvoice + QStringLiteral("SELECT ") +
                              soldInvoiceValues(QStringLiteral("i")) +
                              QStringLiteral(" FROM StoreMainInvoices i"),
                          {}, error);
        for (const char* statement : kSoldLineIndexes) {
            ok = ok && execOn(connection, QLatin1String(statement), {}, error);
        }
        for (const QString& trigger : soldLineTriggers()) {
            ok = ok && execOn(connection, trigger, {}, error);
        }
    }
    for (const QString& statement : dashboardbook::createStatements()) {
        ok = ok && execOn(connection, statement, {}, error);
    }
    if (ok) {
        return execOn(connection, QStringLiteral("RELEASE ") + savepoint, {}, error);
    }
    QString ignored;
    if (!execOn(connection, QStringLiteral("ROLLBACK TO ") + savepoint, {}, &ignored) ||
        !execOn(connection, QStringLiteral("RELEASE ") + savepoint, {}, &ignored)) {
        qWarning("DB: ending the sold lines' savepoint failed: %s", qPrintable(ignored));
    }
    return false;
}

}  // namespace soldlinesql

bool dbrecords::registerSoldLineFunctions(QSqlDatabase connection) {
    const SqliteApi* api = SqliteApi::get();
    void* handle = SqliteApi::handle(connection);
    if (!figuresBySql() || handle == nullptr) {
        return false;
    }
    const int flags = SqliteApi::kUtf8 | SqliteApi::kDeterministic | SqliteApi::kInnocuous;
    bool ok = true;
    for (const auto& [name, function] :
         {std::pair{kItemsTotalFunction, &itemsTotalFunction},
          std::pair{kProductionCostFunction, &productionCostFunction},
          std::pair{kProductDiscountsFunction, &productDiscountsFunction}}) {
        ok = api->createFunction(handle, name, 1, flags, nullptr, function, nullptr, nullptr,
                                 nullptr) == SqliteApi::kOk &&
             ok;
    }
    ok = api->createFunction(handle, kLineGrossFunction, 2, flags, nullptr, &lineGrossFunction,
                             nullptr, nullptr, nullptr) == SqliteApi::kOk &&
         ok;
    ok = api->createFunction(handle, kNetPriceFunction, 4, flags, nullptr, &netPriceFunction,
                             nullptr, nullptr, nullptr) == SqliteApi::kOk &&
         ok;
    ok = api->createFunction(handle, kStoredDayFunction, 1, flags, nullptr, &storedDayFunction,
                             nullptr, nullptr, nullptr) == SqliteApi::kOk &&
         ok;
    if (!ok) {
        qWarning("DB: the sold lines' functions could not be registered: %s",
                 api->errorMessage(handle));
    }
    return ok;
}

bool DB::createSoldLines() {
    QString error;
    const std::optional<bool> current = soldlinesql::soldLinesCurrentOn(database(), &error);
    if (!current) {
        _lastError = error;
        return false;
    }
    if (*current) {
        bool ok = true;
        for (const char* statement : kSoldLineIndexes) {
            ok = exec(QLatin1String(statement)) && ok;
        }
        for (const QString& statement : dashboardbook::createStatements()) {
            ok = exec(statement) && ok;
        }
        return ok;
    }
    const bool built = soldlinesql::buildSoldLinesOn(database(), &error);
    forgetColumns();
    if (!built) {
        _lastError = error;
        qWarning("DB: the sold lines could not be built: %s", qPrintable(_lastError));
    }
    return built;
}

bool DB::soldLinesCurrent() {
    QString error;
    const std::optional<bool> current = soldlinesql::soldLinesCurrentOn(database(), &error);
    if (!current) {
        _lastError = error;
    }
    return current.value_or(false);
}

QFuture<bool> DB::buildSoldLinesAsync() {
    const QString path = _filePath;
    return QtConcurrent::run([path] {
        return workerwrite::run(
            path, "the sold lines", [](QSqlDatabase& connection, QString* error) {
                dbrecords::registerSoldLineFunctions(connection);
                // As the main connection writes: the sort of the index build kept in memory.
                QString ignored;
                soldlinesql::execOn(connection, QStringLiteral("PRAGMA synchronous = NORMAL"), {},
                                    &ignored);
                soldlinesql::execOn(connection, QStringLiteral("PRAGMA temp_store = MEMORY"), {},
                                    &ignored);
                if (!soldlinesql::buildSoldLinesOn(connection, error)) {
                    return false;
                }
                // On a large store the build leaves hundreds of megabytes of log, a file SQLite
                // reuses but never shrinks while a connection is open. Nothing else writes until
                // the build is done: its pages are copied back and the file cut here, once.
                soldlinesql::execOn(connection, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"),
                                    {}, &ignored);
                return true;
            });
    });
}

void DB::soldLinesBuiltElsewhere() {
    forgetColumns();
}

bool DB::dropSoldLines() {
    QString error;
    const bool dropped = soldlinesql::dropSoldLinesOn(database(), &error);
    forgetColumns();
    if (!dropped) {
        _lastError = error;
        qWarning("DB: dropping the sold lines failed: %s", qPrintable(error));
    }
    return dropped;
}
