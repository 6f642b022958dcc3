/*
 * Stores and reads purchases (StoreCheck), their suppliers (StoreProviders) and supplier orders
 * (InvoiceModels) in the database. Writes are single statements that report whether they worked.
 * Reads turn rows into records, either through maps and each type's fromMap or, for the order
 * lists, by column position. Where a list has both a plain and a worker form, the read is a
 * function of a connection: the plain method runs it on database(), the Async one on the worker's
 * own connection. ReadResult keeps the error of a failed statement, while the methods returning a
 * bare list give only the records.
 */
#include "db/db.h"

#include "db/db_record_helpers.h"
#include "models/record_fields.h"
#include "util/json_number.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// The totals are cleared after readRows has dropped the unreadable rows, so a list carries none
// whatever fromMap put there. `what` only names the read in the log.
QList<StoreCheck> readChecks(const QList<QVariantMap>& rows, const char* what) {
    // The lists leave the total absent: addStoreCheck never stores it.
    QList<StoreCheck> checks = dbrecords::readRows<StoreCheck>(
        rows,
        [](const QVariantMap& row, QString* error) { return StoreCheck::fromMap(row, error); },
        what);
    for (StoreCheck& check : checks) {
        check.finalPrice.reset();
    }
    return checks;
}

}  // namespace

// Only the total is held back from what toMap() gives. The caller learns whether the insert
// worked, nothing more.
bool DB::addStoreCheck(const StoreCheck& check) {
    QVariantMap row = check.toMap();
    row.remove(QStringLiteral("finalPrice"));
    return insertMap(QStringLiteral("StoreCheck"), row, Conflict::Replace).ok;
}

bool DB::updateStoreCheckById(qint64 id, const QString& code, const QString& date,
                              const QString& description, const QString& factorCode, qint64 price,
                              qint64 storeProviderId) {
    // The marks are filled by position, and their order (date first, code fourth) differs from
    // that of the parameters, so a column added to the text needs its value at the same place in
    // the list. The logs, the paid state and addedDate stay as stored.
    return exec(QStringLiteral("UPDATE StoreCheck SET date = ?, description = ?, factorCode = ?, "
                               "code = ?, storeProviderId = ?, price = ? WHERE id = ?"),
                {recordfields::rowText(recordfields::padDate(date)), description, factorCode, code,
                 storeProviderId, price, id});
}

bool DB::updateCheckLogs(qint64 id, const QString& allLogs) {
    return exec(QStringLiteral("UPDATE StoreCheck SET allLogs = ? WHERE id = ?"), {allLogs, id});
}

// Can only mark a purchase as paid: no state is passed in. An id without a row changes nothing and
// is no SQL error.
bool DB::updateCheckIsPassed(qint64 id) {
    return exec(QStringLiteral("UPDATE StoreCheck SET isPassed = ? WHERE id = ?"),
                {StoreCheck::kPaid, id});
}

bool DB::deleteStoreCheck(qint64 id) {
    return exec(QStringLiteral("DELETE FROM StoreCheck WHERE id = ?"), {id});
}

// Empty both when no row is found and when the row cannot be read; the second case is logged here.
// Unlike in the lists, the total stays as fromMap() gives it.
std::optional<StoreCheck> DB::getStoreCheckById(qint64 id) {
    const auto row =
        selectFirst(QStringLiteral("SELECT * FROM StoreCheck WHERE id = ? LIMIT 1"), {id});
    if (!row) {
        return std::nullopt;
    }
    QString error;
    auto check = StoreCheck::fromMap(*row, &error);
    if (!check) {
        qWarning().noquote() << "⚠️ unreadable purchase row:" << error;
    }
    return check;
}

// Shared by the plain and Async purchase lists. It works only on the connection it is given and
// needs no DB object, so a worker can call it. With a provider the rows come in rowid order;
// without one no order is asked for, so callers must not count on any.
ReadResult<QList<StoreCheck>> DB::readStoreChecks(QSqlDatabase connection,
                                                  std::optional<qint64> providerId) {
    const auto rows =
        providerId
            ? dbrecords::selectResult(
                  connection,
                  QStringLiteral(
                      "SELECT * FROM StoreCheck WHERE storeProviderId = ? ORDER BY rowid"),
                  {*providerId})
            : dbrecords::selectResult(connection, QStringLiteral("SELECT * FROM StoreCheck"));
    if (!rows.ok)
        return ReadResult<QList<StoreCheck>>::failure(rows.error);
    // A row that cannot be read is logged and left out, and the result is still a success: failure
    // stands for the statement alone.
    return ReadResult<QList<StoreCheck>>::success(
        readChecks(rows.value, providerId ? "getAllStoreChecksByProviderId" : "getAllStoreChecks"));
}

// Passes on the value alone, so the error text ends here; a caller that must know that the read
// failed needs the Async form.
QList<StoreCheck> DB::getAllStoreChecks() {
    return readStoreChecks(database(), std::nullopt).value;
}

QList<StoreCheck> DB::getAllStoreChecksByProviderId(qint64 providerId) {
    return readStoreChecks(database(), providerId).value;
}

// The lambda uses the connection it is handed and never database(): Qt ties a connection to the
// thread that opened it.
QFuture<ReadResult<QList<StoreCheck>>> DB::getAllStoreChecksAsync() {
    return dbrecords::readOnWorker(
        *this, [](QSqlDatabase connection) { return readStoreChecks(connection, std::nullopt); });
}

QFuture<ReadResult<QList<StoreCheck>>> DB::getAllStoreChecksByProviderIdAsync(qint64 providerId) {
    return dbrecords::readOnWorker(*this, [providerId](QSqlDatabase connection) {
        return readStoreChecks(connection, providerId);
    });
}

QFuture<ReadResult<QList<StoreCheck>>> DB::getStoreChecksAddedSinceAsync(const QString& day) {
    // With day "2024-05-06", "2024-05-10" passes as text; "2024-5-1" passes too, though earlier,
    // because '5' sorts after '0'; "2023/12/31" comes in through instr. A NULL addedDate meets
    // neither test and is left out. `day` is copied into the lambda because the read can outlive
    // this call.
    return dbrecords::readOnWorker(*this, [day](QSqlDatabase connection) {
        // A zero-padded ISO text sorts as its date, and an unpadded "-" date on or after the day
        // never sorts before it: what comes in extra, the caller drops by its date.
        const auto rows = dbrecords::selectResult(
            connection,
            QStringLiteral("SELECT * FROM StoreCheck WHERE addedDate >= ? OR "
                           "instr(addedDate, '/') > 0"),
            {day});
        if (!rows.ok)
            return ReadResult<QList<StoreCheck>>::failure(rows.error);
        return ReadResult<QList<StoreCheck>>::success(
            readChecks(rows.value, "getStoreChecksAddedSince"));
    });
}

// Reads the same table as getAllStoreProviders(), but hands a failed statement's error to the
// caller.
ReadResult<QList<StoreProvider>> DB::readAllStoreProviders() {
    const auto rows =
        dbrecords::selectResult(database(), QStringLiteral("SELECT * FROM StoreProviders"));
    if (!rows.ok)
        return ReadResult<QList<StoreProvider>>::failure(rows.error);
    return ReadResult<QList<StoreProvider>>::success(dbrecords::readRows<StoreProvider>(
        rows.value,
        [](const QVariantMap& row, QString* error) { return StoreProvider::fromMap(row, error); },
        "getAllStoreProviders"));
}

bool DB::addStoreProvider(const StoreProvider& provider) {
    return insertMap(QStringLiteral("StoreProviders"), provider.toMap(), Conflict::Replace).ok;
}

bool DB::updateStoreProviderName(qint64 id, const QString& name) {
    return exec(QStringLiteral("UPDATE StoreProviders SET name = ? WHERE id = ?"), {name, id});
}

QList<StoreProvider> DB::getAllStoreProviders() {
    return dbrecords::readRows<StoreProvider>(
        selectRows(QStringLiteral("SELECT * FROM StoreProviders")),
        [](const QVariantMap& row, QString* error) { return StoreProvider::fromMap(row, error); },
        "getAllStoreProviders");
}

std::optional<StoreProvider> DB::getStoreProviderById(qint64 id) {
    const auto row =
        selectFirst(QStringLiteral("SELECT * FROM StoreProviders WHERE id = ? LIMIT 1"), {id});
    if (!row) {
        return std::nullopt;
    }
    // No error text is asked for, so an unreadable row gives an empty result with no log line from
    // here, unlike getStoreCheckById().
    return StoreProvider::fromMap(*row);
}

// Only existence counts, so one column of one row is enough. The name is bound as passed in,
// without trimming.
bool DB::doesStoreProviderExistByName(const QString& name) {
    return selectFirst(QStringLiteral("SELECT id FROM StoreProviders WHERE name = ? LIMIT 1"),
                       {name})
        .has_value();
}

bool DB::insertInvoiceModel(const InvoiceModels& order) {
    return insertMap(QStringLiteral("InvoiceModels"), order.toMap(), Conflict::Replace).ok;
}

// Reads whole rows through maps, so it also fetches the columns readInvoiceModels() leaves out.
QList<InvoiceModels> DB::getAllInvoiceModels() {
    return dbrecords::readRows<InvoiceModels>(
        selectRows(QStringLiteral("SELECT * FROM InvoiceModels")),
        [](const QVariantMap& row, QString* error) { return InvoiceModels::fromMap(row, error); },
        "getAllInvoiceModels");
}

namespace {

ReadResult<QList<InvoiceModels>> readInvoiceModels(QSqlDatabase connection) {
    // Read by position, without a map per row, and only the columns the order lists show: the
    // supplier-order screens read the whole table on the UI thread at every load. The payment
    // and cancellation columns come with an order's detail from the server instead (and hold
    // only the broadcast's placeholders here). Null texts read as "" and null numbers as 0.
    QSqlQuery query(connection);
    // Has to be set before exec(). Rows are visited once, in order, so the driver need not keep
    // those already read.
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT id, logo, firstProduct, provider, finalPrice, date, "
                                   "situation FROM InvoiceModels"))) {
        const QString error = query.lastError().text();
        qWarning("DB: reading InvoiceModels failed: %s", qPrintable(error));
        return ReadResult<QList<InvoiceModels>>::failure(error);
    }
    QList<InvoiceModels> orders;
    while (query.next()) {
        // Positions follow the select list, from 0 for id to 6 for situation, so a change to one
        // must be made in the other. The id is the one field without a fallback, since updates and
        // deletes find an order by it.
        const std::optional<qint64> id = jsonnum::readWhole(query.value(0));
        if (!id) {
            qWarning() << "⚠️ skipped an InvoiceModels row without a usable id";
            continue;
        }
        // Added only after the id check, so a skipped row leaves no blank order in the list.
        InvoiceModels& order = orders.emplace_back();
        order.id = *id;
        order.logo = query.value(1).toString();
        order.firstProduct = query.value(2).toString();
        order.provider = query.value(3).toString();
        order.finalPrice = jsonnum::intOr(query.value(4), 0);
        order.date = query.value(5).toString();
        order.situation = query.value(6).toString();
    }
    return ReadResult<QList<InvoiceModels>>::success(std::move(orders));
}

}  // namespace

ReadResult<QList<InvoiceModels>> DB::readAllInvoiceModels() {
    return readInvoiceModels(database());
}

QFuture<ReadResult<QList<InvoiceModels>>> DB::readAllInvoiceModelsAsync() {
    return dbrecords::readOnWorker(*this, readInvoiceModels);
}

bool DB::updateInvoiceSituation(qint64 id) {
    return exec(QStringLiteral("UPDATE InvoiceModels SET situation = ? WHERE id = ?"),
                {InvoiceModels::kApproved, id});
}

// Gives the number of rows removed: 0 when no order has the id, -1 when the statement failed. Test
// for a value above 0, since -1 also counts as true.
int DB::deleteInvoiceModel(qint64 id) {
    const SqlResult result = run(QStringLiteral("DELETE FROM InvoiceModels WHERE id = ?"), {id});
    return result.ok ? result.rowsAffected : -1;
}
