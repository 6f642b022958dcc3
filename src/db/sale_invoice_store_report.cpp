// The sales report's reads: one pass over the invoices and expenses of the chosen filters on a
// worker connection (rows kept as keys, totals, recent window, chart), and the page of records
// the screen shows, read by id.
#include "db/sale_invoice_store.h"

#include "db/db.h"

#include "db/db_record_helpers.h"
#include "db/id_lists.h"
#include "db/sale_report_reads.h"
#include "db/sqlite_row_reader.h"
#include "models/sale_report_line_sums.h"
#include "util/date_text.h"
#include "util/json_number.h"

namespace {

using salereport::InvoiceFigures;
using salereport::Pass;
using salereport::PassBuilder;
using salereport::Query;

// A NULL column becomes a null QString; the by-id reads below fill expense fields and customer
// names through it.
QString textOf(const QVariant& value) {
    return value.isNull() ? QString() : value.toString();
}

// What an invoice's lines add up to, as its sold-invoice row keeps it (columns `figured`,
// `itemsTotal`, `productionCost`, `productDiscounts`, `allOrders` from `first` on); where the
// triggers could not work it out, read from the lines themselves.
salereport::LineSums lineSumsOf(const SqliteRowReader& row, int first) {
    // A NULL `figured` reads as false here and takes the ELSE branch in kFigureColumns too, so the
    // lines' text at first + 4 is selected exactly when this branch needs it. Figured rows carry
    // NULL there and skip the parsing.
    if (!row.value(first).toBool()) {
        return salereport::readLineSums(row.text(first + 4));
    }
    salereport::LineSums sums;
    const QVariant itemsTotal = row.value(first + 1);
    if (!itemsTotal.isNull()) {
        sums.itemsTotal = itemsTotal.toDouble();
    }
    sums.productionCost = row.value(first + 2).toDouble();
    sums.productDiscounts = row.value(first + 3).toDouble();
    return sums;
}

// The figure columns of a sold-invoice row `s`, read by lineSumsOf.
const QString kFigureColumns = QStringLiteral(
    "s.figured, s.itemsTotal, s.productionCost, s.productDiscounts, CASE WHEN s.figured THEN NULL "
    "ELSE (SELECT allOrders FROM StoreMainInvoices WHERE id = s.invoiceId) END");

// A read that could not be made: logged, and its error kept for the caller.
bool failed(const SqliteRowReader& rows, QString* error) {
    *error = rows.error();
    qWarning("DB: sales report read failed: %s", qPrintable(*error));
    // The constant false lets addInvoiceDevices log, keep the error and leave in one statement.
    // readPass ignores it and builds its failure from the text.
    return false;
}

// The device codes of the invoices, the one with the newest invoice first. The codes are few:
// they are found along the device index, one seek each, then met among the newest invoices;
// only when one of them is not among those are all the invoices grouped.
bool addInvoiceDevices(QSqlDatabase connection, PassBuilder* builder, QString* error) {
    // Bounds the walk over the newest invoices, so a device that stopped selling long ago cannot
    // drag it through the whole table.
    constexpr int kNewestWalked = 5000;
    QStringList codes;
    {
        // Each step asks for the smallest code above the previous one. With codes A, A, B, C it
        // yields A, B, C and then NULL; the NULL stops the recursion and the outer WHERE drops it.
        // A table without device codes starts at NULL and gives an empty list.
        SqliteRowReader q(
            connection,
            QStringLiteral(
                "WITH RECURSIVE codes(code) AS (SELECT MIN(deviceCode) FROM StoreMainInvoices "
                "WHERE deviceCode <> '' UNION ALL SELECT (SELECT MIN(deviceCode) FROM "
                "StoreMainInvoices WHERE deviceCode > codes.code) FROM codes WHERE codes.code IS "
                "NOT NULL) SELECT code FROM codes WHERE code IS NOT NULL"),
            {});
        while (q.next()) {
            codes.append(q.text(0));
        }
        if (!q.error().isEmpty()) {
            return failed(q, error);
        }
    }
    QStringList met;
    {
        SqliteRowReader q(connection,
                          QStringLiteral("SELECT deviceCode FROM StoreMainInvoices WHERE "
                                         "deviceCode <> '' ORDER BY id DESC LIMIT ?"),
                          {kNewestWalked});
        // The size test comes first, so no further row is fetched once every code has been met.
        // With three codes and newest rows B, B, A, C, the walk ends after four rows with the
        // order B, A, C.
        while (met.size() < codes.size() && q.next()) {
            const QString code = q.text(0);
            if (!met.contains(code)) {
                met.append(code);
            }
        }
        if (!q.error().isEmpty()) {
            return failed(q, error);
        }
    }
    // Some device has no invoice among the rows walked. The partial list is dropped because the
    // grouped query returns every code again, in the same order of newest invoice id; keeping it
    // would list codes twice.
    if (met.size() < codes.size()) {
        met.clear();
        SqliteRowReader q(connection,
                          QStringLiteral("SELECT deviceCode FROM StoreMainInvoices WHERE "
                                         "deviceCode <> '' GROUP BY deviceCode ORDER BY MAX(id) "
                                         "DESC"),
                          {});
        while (q.next()) {
            met.append(q.text(0));
        }
        if (!q.error().isEmpty()) {
            return failed(q, error);
        }
    }
    // The builder gets the codes only after the reads have succeeded, in the order just worked
    // out.
    for (const QString& code : std::as_const(met)) {
        builder->addDevice(code);
    }
    return true;
}

// Runs the reads one after another into a single PassBuilder: filtered invoices, the recent
// window, device options, then expenses. Invoice devices are therefore added before expense
// devices. Any failed read returns a failure and discards what the builder has gathered, so a
// caller never gets partial totals.
ReadResult<Pass> readPass(QSqlDatabase connection, const Query& query, const QDateTime& now) {
    PassBuilder builder(query, now);
    const QDate today = now.date();
    QString error;

    // The filtered invoices: the range and the device through the sold invoices' date order,
    // the customer through bound LIKE patterns over the customers' names and phones.
    QString sql = QStringLiteral(
                      "SELECT s.invoiceId, s.date, s.time, s.phone, s.off, s.clubOff, "
                      "s.finalPrice, %1 FROM SoldInvoices s WHERE 1")
                      .arg(kFigureColumns);
    // The placeholders are positional: each filter must append its values in the same order as its
    // clause is added to the SQL. The WHERE 1 above lets every clause start with AND.
    QVariantList values;
    // Both bounds are parsed against the same `today` and written back by writeDate, so the stored
    // texts are compared with one form of date. Each row is still checked by builder.inRange
    // below.
    if (query.hasRange()) {
        sql += QStringLiteral(" AND s.date >= ? AND s.date <= ?");
        values << datetext::writeDate(salereport::parseCustomDate(query.startDate, today))
               << datetext::writeDate(salereport::parseCustomDate(query.endDate, today));
    }
    if (query.device != QLatin1String("all")) {
        sql += QStringLiteral(" AND s.deviceCode = ?");
        values << query.device;
    }
    // Takes three values: the raw text for instr, then the pattern twice, for name and phone. The
    // instr part also finds invoices whose phone belongs to no row of StoreUsers. The backslash is
    // doubled for C++ only; SQLite sees a single one as the escape character.
    if (!query.customerQuery.isEmpty()) {
        sql += QStringLiteral(
            " AND (instr(s.phone, ?) > 0 OR s.phone IN (SELECT phone FROM StoreUsers "
            "WHERE name LIKE ? ESCAPE '\\' OR phone LIKE ? ESCAPE '\\'))");
        const QString pattern = dbrecords::containsPattern(query.customerQuery);
        values << query.customerQuery << pattern << pattern;
    }
    // The recent window ignores the filters; when the range is that window and nothing else
    // filters (the page's opening), its rows are the same ones and are read once.
    const auto [recentStart, recentEnd] = salereport::recentWindow(now);
    // All four conditions are needed. With a device or customer filter, or a different range, the
    // first query would leave out rows of the recent window, and the second query below has to
    // fetch them.
    const bool rangeIsWindow = query.hasRange() && query.device == QLatin1String("all") &&
                               query.customerQuery.isEmpty() &&
                               salereport::parseCustomDate(query.startDate, today) == recentStart &&
                               salereport::parseCustomDate(query.endDate, today) == recentEnd;
    {
        SqliteRowReader q(connection, sql, values);
        while (q.next()) {
            const QString date = q.text(1);
            const bool inRange = builder.inRange(date);
            const bool recent = rangeIsWindow && builder.inRecentWindow(date);
            // Skipping here comes before lineSumsOf, so a row that counts nowhere never has its
            // lines parsed.
            if (!inRange && !recent) {
                continue;
            }
            const qint64 off = jsonnum::truncatedOr(q.value(4));
            const qint64 clubOff = jsonnum::truncatedOr(q.value(5));
            // The 7 is the position of the first figure column, after the seven fixed ones (0 to
            // 6). The figures are worked out once and serve both the filtered and the recent
            // totals when a row belongs to both.
            const InvoiceFigures figures = salereport::invoiceFigures(
                lineSumsOf(q, 7), jsonnum::realOr(q.value(6)), off, clubOff);
            if (inRange) {
                builder.addFilteredInvoice(q.value(0).toLongLong(), date, q.text(2), q.text(3), off,
                                           clubOff, figures);
            }
            if (recent) {
                builder.addRecentInvoice(figures);
            }
        }
        // next() returning false can mean the end of the rows or an error, so the error is looked
        // at after the loop; without this a broken read would pass for a short result.
        if (!q.error().isEmpty()) {
            failed(q, &error);
            return ReadResult<Pass>::failure(error);
        }
    }

    // Reads the window without device or customer filter. Only sums are wanted, so no id is
    // selected and the figure columns start at 4.
    if (!rangeIsWindow) {
        SqliteRowReader q(connection,
                          QStringLiteral("SELECT s.date, s.finalPrice, s.off, s.clubOff, %1 FROM "
                                         "SoldInvoices s WHERE s.date >= ? AND s.date <= ?")
                              .arg(kFigureColumns),
                          {datetext::writeDate(recentStart), datetext::writeDate(recentEnd)});
        while (q.next()) {
            if (builder.inRecentWindow(q.text(0))) {
                builder.addRecentInvoice(salereport::invoiceFigures(
                    lineSumsOf(q, 4), jsonnum::realOr(q.value(1)), jsonnum::truncatedOr(q.value(2)),
                    jsonnum::truncatedOr(q.value(3))));
            }
        }
        if (!q.error().isEmpty()) {
            failed(q, &error);
            return ReadResult<Pass>::failure(error);
        }
    }

    // The device lookup runs only when the query asks for the options; its error has already been
    // logged and stored in `error`.
    if (query.withDeviceOptions && !addInvoiceDevices(connection, &builder, &error)) {
        return ReadResult<Pass>::failure(error);
    }

    // Expenses: with a range, only the days of the range and of the recent window (the plain
    // dates through their index, the odd ones all), their devices listed apart; without one
    // every expense is read.
    if (query.hasRange() && query.withDeviceOptions) {
        SqliteRowReader q(connection,
                          QStringLiteral("SELECT deviceCode FROM Expenses GROUP BY deviceCode "
                                         "ORDER BY MAX(date) DESC"),
                          {});
        while (q.next()) {
            builder.addDevice(q.text(0));
        }
        if (!q.error().isEmpty()) {
            failed(q, &error);
            return ReadResult<Pass>::failure(error);
        }
    }
    {
        // Without a range the loop below passes over every expense, newest date text first, so the
        // devices can be picked up there without another query.
        const bool devicesFromRows = query.withDeviceOptions && !query.hasRange();
        QString sql = QStringLiteral("SELECT id, date, price, deviceCode FROM Expenses");
        QVariantList values;
        if (query.hasRange()) {
            // A plain date text of up to three days before a day may read as that day.
            const auto span = [](const QDate& first, const QDate& last) {
                // For a range of 10 to 12 May the texts from 7 to 12 May are read. The extra days
                // cost little, as inRange and inRecentWindow decide on each row afterwards.
                return QVariantList{datetext::writeDate(first.addDays(-3)),
                                    datetext::writeDate(last)};
            };
            // Both %1 marks are replaced by the same condition, once plain and once negated, so
            // UNION ALL cannot return a row twice. The two spans are joined by OR in one SELECT
            // for the same reason: an expense in both the range and the window comes back once.
            sql = QStringLiteral(
                      "SELECT id, date, price, deviceCode FROM Expenses WHERE %1 AND (date "
                      "BETWEEN ? AND ? OR date BETWEEN ? AND ?) UNION ALL "
                      "SELECT id, date, price, deviceCode FROM Expenses WHERE NOT %1")
                      .arg(dbrecords::plainExpenseDate());
            // Four values, in the order of the two BETWEENs: the chosen range, then the recent
            // window.
            values << span(salereport::parseCustomDate(query.startDate, today),
                           salereport::parseCustomDate(query.endDate, today))
                   << span(recentStart, recentEnd);
        }
        // Added after the branch, so it sorts the whole union as well as the plain SELECT.
        sql += QStringLiteral(" ORDER BY date DESC");
        SqliteRowReader q(connection, sql, values);
        while (q.next()) {
            const QString date = q.text(1);
            const double price = salereport::expensePrice(q.text(2));
            const QString device = q.text(3);
            // Has to come before the filters, so that the options also list devices the current
            // filter hides.
            if (devicesFromRows) {
                builder.addDevice(device);
            }
            if (builder.inRecentWindow(date)) {
                builder.addRecentExpense(price);
            }
            // A customer filter leaves out every expense, since the expense rows read here carry
            // no customer to match. The recent window above takes the expense regardless of these
            // filters.
            const bool passes = builder.inRange(date) &&
                                (query.device == QLatin1String("all") || device == query.device) &&
                                query.customerQuery.isEmpty();
            if (passes) {
                builder.addFilteredExpense(q.value(0).toLongLong(), date, price);
            }
        }
        if (!q.error().isEmpty()) {
            failed(q, &error);
            return ReadResult<Pass>::failure(error);
        }
    }
    return ReadResult<Pass>::success(builder.finish());
}

// One mark per value for an IN list: 3 gives "?,?,?". Zero gives an empty text, and the callers
// return before that.
QString placeholders(qsizetype count) {
    QStringList marks;
    marks.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        marks << QStringLiteral("?");
    }
    return marks.join(QLatin1Char(','));
}

// Keeps the order and any duplicates of `ids`, so the number of values matches
// placeholders(ids.size()).
QVariantList idValues(const QList<qint64>& ids) {
    QVariantList values;
    values.reserve(ids.size());
    for (qint64 id : ids) {
        values << id;
    }
    return values;
}

}  // namespace

// Reads on the store's own connection and blocks the calling thread until the pass is complete.
ReadResult<salereport::Pass> SaleInvoiceStore::readSaleReport(const salereport::Query& query,
                                                              const QDateTime& now) {
    return readPass(_db.database(), query, now);
}

QFuture<ReadResult<salereport::Pass>> SaleInvoiceStore::readSaleReportAsync(
    const salereport::Query& query, const QDateTime& now) {
    // The query and the time are captured by copy, because the caller's references may be gone
    // when the worker runs. The worker uses the connection handed to it, as a QSqlDatabase may
    // only be used in the thread that created it.
    return dbrecords::readOnWorker(
        _db, [query, now](QSqlDatabase connection) { return readPass(connection, query, now); });
}

QList<StoreMainInvoice> SaleInvoiceStore::getStoreMainInvoicesByIds(const QList<qint64>& ids) {
    return salereportreads::invoicesByIds(_db.database(), ids);
}

QList<Expense> SaleInvoiceStore::getExpensesByIds(const QList<qint64>& ids) {
    return salereportreads::expensesByIds(_db.database(), ids);
}

namespace salereportreads {

QList<StoreMainInvoice> invoicesByIds(QSqlDatabase connection, const QList<qint64>& ids, bool* ok) {
    // Set before the early return, so an empty list counts as a successful read although no query
    // is made.
    if (ok != nullptr) {
        *ok = true;
    }
    if (ids.isEmpty()) {
        return {};
    }
    const QList<QVariantMap> rows =
        dbrecords::selectOn(connection,
                            QStringLiteral("SELECT * FROM StoreMainInvoices WHERE id IN (%1)")
                                .arg(placeholders(ids.size())),
                            idValues(ids), ok, nullptr);
    QList<StoreMainInvoice> ordered;
    // IN gives no order of its own, so the rows are lined up with `ids` here. For ids 7, 3, 9 with
    // no invoice 3, the result is 7, 9.
    for (const QVariantMap& row : dbrecords::rowsInIdOrder(rows, ids)) {
        ordered.append(StoreMainInvoice::fromMap(row));
    }
    return ordered;
}

QList<Expense> expensesByIds(QSqlDatabase connection, const QList<qint64>& ids, bool* ok) {
    if (ok != nullptr) {
        *ok = true;
    }
    if (ids.isEmpty()) {
        return {};
    }
    const QList<QVariantMap> rows = dbrecords::selectOn(
        connection,
        QStringLiteral("SELECT id, name, date, price, deviceCode FROM Expenses WHERE id IN (%1)")
            .arg(placeholders(ids.size())),
        idValues(ids), ok, nullptr);
    QList<Expense> ordered;
    for (const QVariantMap& row : dbrecords::rowsInIdOrder(rows, ids)) {
        // Filled field by field from the five columns selected; a new Expense field needs adding
        // both here and in the SELECT. The price stays text, as stored.
        Expense expense;
        expense.id = row.value(QStringLiteral("id")).toLongLong();
        expense.name = textOf(row.value(QStringLiteral("name")));
        expense.date = textOf(row.value(QStringLiteral("date")));
        expense.price = textOf(row.value(QStringLiteral("price")));
        expense.deviceCode = textOf(row.value(QStringLiteral("deviceCode")));
        ordered.append(expense);
    }
    return ordered;
}

QHash<QString, QString> customerNames(QSqlDatabase connection, const QStringList& phones,
                                      bool* ok) {
    if (ok != nullptr) {
        *ok = true;
    }
    QHash<QString, QString> names;
    // No phones means no query; the caller gets an empty hash with *ok true.
    if (phones.isEmpty()) {
        return names;
    }
    QVariantList values;
    values.reserve(phones.size());
    for (const QString& phone : phones) {
        values << phone;
    }
    // The first customer of a phone, as the one-phone look-up gives it.
    const QList<QVariantMap> rows = dbrecords::selectOn(
        connection,
        QStringLiteral("SELECT phone, name FROM StoreUsers WHERE rowid IN (SELECT MIN(rowid) FROM "
                       "StoreUsers WHERE phone IN (%1) GROUP BY phone)")
            .arg(placeholders(phones.size())),
        values, ok, nullptr);
    for (const QVariantMap& row : rows) {
        names.insert(textOf(row.value(QStringLiteral("phone"))),
                     textOf(row.value(QStringLiteral("name"))));
    }
    return names;
}

}  // namespace salereportreads
