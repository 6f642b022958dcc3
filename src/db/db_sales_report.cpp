// The sales report's reads: one pass over the invoices and expenses of the chosen filters on a
// worker connection (rows kept as keys, totals, recent window, chart), and the page of records
// the screen shows, read by id.
#include "db/db.h"

#include "db/db_record_helpers.h"
#include "util/date_text.h"
#include "util/json_number.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtConcurrent/QtConcurrentMap>

#include <vector>

namespace {

using salereport::InvoiceFigures;
using salereport::Pass;
using salereport::PassBuilder;
using salereport::Query;

QString textOf(const QVariant& value) {
    return value.isNull() ? QString() : value.toString();
}

// The numbers are column positions in the caller's select, so they must follow its column order.
InvoiceFigures figuresOf(const QSqlQuery& q, int allOrders, int finalPrice, int off, int clubOff) {
    return salereport::invoiceFigures(
        textOf(q.value(allOrders)), jsonnum::realOr(q.value(finalPrice)),
        jsonnum::truncatedOr(q.value(off)), jsonnum::truncatedOr(q.value(clubOff)));
}

// Unlike dbrecords::selectOn(), this leaves the rows in the open query, so the caller can walk
// them without a map for each. `error` must not be null, as a failure writes to it unchecked.
bool run(QSqlQuery& query, const QString& sql, const QVariantList& values, QString* error) {
    query.setForwardOnly(true);
    query.prepare(sql);
    for (const QVariant& value : values) {
        query.addBindValue(value);
    }
    if (!query.exec()) {
        *error = query.lastError().text();
        qWarning("DB: sales report read failed: %s", qPrintable(*error));
        return false;
    }
    return true;
}

// Feeds one builder from several reads on the same connection: filtered invoices, recent invoices,
// devices if wanted, then expenses. Any failed statement gives up the whole pass, so a report is
// never built from part of its reads. `now` comes from the caller, so the range, the recent window
// and the builder all work from the same moment.
ReadResult<Pass> readPass(QSqlDatabase connection, const Query& query, const QDateTime& now) {
    PassBuilder builder(query, now);
    const QDate today = now.date();
    QString error;

    // The filtered invoices: the range and the device through the date and device indexes, the
    // customer through bound LIKE patterns over the customers' names and phones.
    QString sql = QStringLiteral(
        "SELECT id, date, time, allOrders, finalPrice, off, clubOff, phone FROM StoreMainInvoices "
        "WHERE 1");
    // Values are added in step with the "?" marks, so each condition below must append its text
    // and its values together. "WHERE 1" lets every condition start with AND.
    QVariantList values;
    if (query.hasRange()) {
        sql += QStringLiteral(" AND date >= ? AND date <= ?");
        values << datetext::writeDate(salereport::parseCustomDate(query.startDate, today))
               << datetext::writeDate(salereport::parseCustomDate(query.endDate, today));
    }
    // "all" stands for no device filter; the expenses further down test for the same word.
    if (query.device != QLatin1String("all")) {
        sql += QStringLiteral(" AND deviceCode = ?");
        values << query.device;
    }
    if (!query.customerQuery.isEmpty()) {
        // The invoice's own phone is searched as well, so a sale whose phone has no StoreUsers row
        // is still found. instr takes the text as it is, while the two LIKE tests need the escaped
        // pattern; hence three values, the raw text first.
        sql += QStringLiteral(
            " AND (instr(phone, ?) > 0 OR phone IN (SELECT phone FROM StoreUsers "
            "WHERE name LIKE ? ESCAPE '\\' OR phone LIKE ? ESCAPE '\\'))");
        const QString pattern = dbrecords::containsPattern(query.customerQuery);
        values << query.customerQuery << pattern << pattern;
    }
    {
        QSqlQuery q(connection);
        if (!run(q, sql, values, &error)) {
            return ReadResult<Pass>::failure(error);
        }
        // The lines of every invoice are read in parallel; the rows are then added in order.
        struct Read {
            qint64 id;
            QString date, time, phone, allOrders;
            double finalPrice;
            qint64 off, clubOff;
            // Left empty while reading; flush() fills it in place.
            InvoiceFigures figures;
        };
        // In chunks, so a whole store's lines are never held at once.
        constexpr size_t kChunk = 20000;
        std::vector<Read> rows;
        rows.reserve(kChunk);
        // Each parallel call writes only to its own row, and blockingMap returns when all are
        // done. The builder is touched only in the plain loop after it, so it needs no lock and
        // gets the invoices in the order the query gave them. Adding to the builder inside the map
        // would break both.
        const auto flush = [&builder, &rows] {
            QtConcurrent::blockingMap(rows, [](Read& row) {
                row.figures =
                    salereport::invoiceFigures(row.allOrders, row.finalPrice, row.off, row.clubOff);
            });
            for (const Read& row : rows) {
                builder.addFilteredInvoice(row.id, row.date, row.time, row.phone, row.off,
                                           row.clubOff, row.figures);
            }
            rows.clear();
        };
        while (q.next()) {
            const QString date = textOf(q.value(1));
            // The SQL bounds compare dates as text, so the builder has the last word on each one.
            // Testing here, before the order lines are copied, keeps dropped rows cheap.
            if (!builder.inRange(date)) {
                continue;
            }
            // The values follow the order of Read's fields, not of the select: phone is column 7
            // but comes fourth, ahead of allOrders in column 3. The last {} is the figures.
            rows.push_back({q.value(0).toLongLong(),
                            date,
                            textOf(q.value(2)),
                            textOf(q.value(7)),
                            textOf(q.value(3)),
                            jsonnum::realOr(q.value(4)),
                            jsonnum::truncatedOr(q.value(5)),
                            jsonnum::truncatedOr(q.value(6)),
                            {}});
            // With 45,000 matching invoices this flushes at 20,000 and 40,000, and the call after
            // the loop takes the remaining 5,000. Without that last call the tail would be missing
            // from the report.
            if (rows.size() == kChunk) {
                flush();
            }
        }
        flush();
    }

    // The recent window ignores the filters.
    {
        const auto [start, end] = salereport::recentWindow(now);
        QSqlQuery q(connection);
        if (!run(q,
                 QStringLiteral("SELECT date, allOrders, finalPrice, off, clubOff FROM "
                                "StoreMainInvoices WHERE date >= ? AND date <= ?"),
                 {datetext::writeDate(start), datetext::writeDate(end)}, &error)) {
            return ReadResult<Pass>::failure(error);
        }
        while (q.next()) {
            if (builder.inRecentWindow(textOf(q.value(0)))) {
                // Worked out row by row on this thread, as only the figures are needed and no row
                // is kept.
                builder.addRecentInvoice(figuresOf(q, 1, 2, 3, 4));
            }
        }
    }

    // Devices come with the latest sale first: if A's highest invoice id is 5 and B's is 9, B is
    // added before A. The test <> '' also drops NULL codes. Devices known from expenses follow in
    // the next read.
    if (query.withDeviceOptions) {
        QSqlQuery q(connection);
        if (!run(q,
                 QStringLiteral("SELECT deviceCode FROM StoreMainInvoices WHERE deviceCode <> '' "
                                "GROUP BY deviceCode ORDER BY MAX(id) DESC"),
                 {}, &error)) {
            return ReadResult<Pass>::failure(error);
        }
        while (q.next()) {
            builder.addDevice(textOf(q.value(0)));
        }
    }

    // Expenses are few: every one is read and filtered here.
    {
        QSqlQuery q(connection);
        if (!run(q,
                 QStringLiteral(
                     "SELECT id, date, price, deviceCode FROM Expenses ORDER BY date DESC"),
                 {}, &error)) {
            return ReadResult<Pass>::failure(error);
        }
        while (q.next()) {
            const QString date = textOf(q.value(1));
            const double price = salereport::expensePrice(textOf(q.value(2)));
            const QString device = textOf(q.value(3));
            // Done before the filters, so a device is still added when the report is limited to
            // another one or to other days.
            if (query.withDeviceOptions) {
                builder.addDevice(device);
            }
            if (builder.inRecentWindow(date)) {
                builder.addRecentExpense(price);
            }
            // The expenses read here carry no customer, so any customer search leaves all of them
            // out of the filtered part; the recent window above has already counted them.
            const bool passes = builder.inRange(date) &&
                                (query.device == QLatin1String("all") || device == query.device) &&
                                query.customerQuery.isEmpty();
            if (passes) {
                builder.addFilteredExpense(q.value(0).toLongLong(), date, price);
            }
        }
    }
    return ReadResult<Pass>::success(builder.finish());
}

// 3 gives "?,?,?" and 0 gives an empty text; both callers return early on an empty id list.
QString placeholders(qsizetype count) {
    QStringList marks;
    marks.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        marks << QStringLiteral("?");
    }
    return marks.join(QLatin1Char(','));
}

QVariantList idValues(const QList<qint64>& ids) {
    QVariantList values;
    values.reserve(ids.size());
    for (qint64 id : ids) {
        values << id;
    }
    return values;
}

}  // namespace

// Runs the whole pass on the calling thread, over the main connection.
ReadResult<salereport::Pass> DB::readSaleReport(const salereport::Query& query,
                                                const QDateTime& now) {
    return readPass(database(), query, now);
}

QFuture<ReadResult<salereport::Pass>> DB::readSaleReportAsync(const salereport::Query& query,
                                                              const QDateTime& now) {
    // The query and the time are captured by copy, because the worker may still need them after
    // this call has returned.
    return dbrecords::readOnWorker(
        *this, [query, now](QSqlDatabase connection) { return readPass(connection, query, now); });
}

// SQL promises no order for IN, so the rows go through a hash and are put back in the order of
// `ids`. An id without a row is skipped and a repeated one is repeated: {7, 3, 7} with no row 3
// gives invoice 7 twice. Each id takes one bound value, and SQLite limits how many a statement may
// have, so pass a page of ids rather than a whole report's.
QList<StoreMainInvoice> DB::getStoreMainInvoicesByIds(const QList<qint64>& ids) {
    if (ids.isEmpty()) {
        return {};
    }
    const QList<QVariantMap> rows =
        selectRows(QStringLiteral("SELECT * FROM StoreMainInvoices WHERE id IN (%1)")
                       .arg(placeholders(ids.size())),
                   idValues(ids));
    QHash<qint64, StoreMainInvoice> byId;
    for (const QVariantMap& row : rows) {
        StoreMainInvoice invoice = StoreMainInvoice::fromMap(row);
        byId.insert(invoice.id, invoice);
    }
    QList<StoreMainInvoice> ordered;
    for (qint64 id : ids) {
        if (byId.contains(id)) {
            ordered.append(byId.value(id));
        }
    }
    return ordered;
}

// Keeps the order of `ids` in the same way as getStoreMainInvoicesByIds(). The record is filled by
// hand from the selected columns, so a new field has to be added both to the select and to the
// loop. The price stays the stored text; only the report pass turns it into a number.
QList<Expense> DB::getExpensesByIds(const QList<qint64>& ids) {
    if (ids.isEmpty()) {
        return {};
    }
    const QList<QVariantMap> rows =
        selectRows(QStringLiteral("SELECT id, name, date, price, deviceCode FROM Expenses WHERE id "
                                  "IN (%1)")
                       .arg(placeholders(ids.size())),
                   idValues(ids));
    QHash<qint64, Expense> byId;
    for (const QVariantMap& row : rows) {
        Expense expense;
        expense.id = row.value(QStringLiteral("id")).toLongLong();
        expense.name = textOf(row.value(QStringLiteral("name")));
        expense.date = textOf(row.value(QStringLiteral("date")));
        expense.price = textOf(row.value(QStringLiteral("price")));
        expense.deviceCode = textOf(row.value(QStringLiteral("deviceCode")));
        byId.insert(expense.id, expense);
    }
    QList<Expense> ordered;
    for (qint64 id : ids) {
        if (byId.contains(id)) {
            ordered.append(byId.value(id));
        }
    }
    return ordered;
}
