/*
 * Stores and reads purchases (StoreCheck), suppliers (StoreProviders) and supplier orders
 * (InvoiceModels). Writes go through the shared DB object and answer with a bool or a row count.
 * The purchase list reads are static functions that work on whatever connection they are given:
 * the blocking getters pass the DB's own, the Async ones hand the same function to a worker.
 * ReadResult carries a read's error next to its rows, while the plain list getters return the rows
 * alone.
 */
#include "db/purchase_store.h"

#include "db/db.h"

#include "db/db_record_helpers.h"
#include "models/record_fields.h"
#include "util/json_number.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Shared by the purchase list reads; `what` names the read the rows came from.
QList<StoreCheck> readChecks(const QList<QVariantMap>& rows, const char* what) {
    // The lists leave the total absent: addStoreCheck never stores it.
    QList<StoreCheck> checks = dbrecords::readRows<StoreCheck>(
        rows,
        [](const QVariantMap& row, QString* error) { return StoreCheck::fromMap(row, error); },
        what);
    // Clears the total even when the row supplied one. getStoreCheckById does not pass through
    // here, so a purchase read singly keeps what fromMap gave it.
    for (StoreCheck& check : checks) {
        check.finalPrice.reset();
    }
    return checks;
}

}  // namespace

PurchaseStore::PurchaseStore(DB& db) : _db(db) {}

bool PurchaseStore::addStoreCheck(const StoreCheck& check) {
    QVariantMap row = check.toMap();
    // Removed from the map rather than set to zero, so the insert does not name the column at all.
    row.remove(QStringLiteral("finalPrice"));
    return _db.insertMap(QStringLiteral("StoreCheck"), row, DB::Conflict::Replace).ok;
}

bool PurchaseStore::updateStoreCheckById(qint64 id, const QString& code, const QString& date,
                                         const QString& description, const QString& factorCode,
                                         qint64 price, qint64 storeProviderId) {
    // The values follow the placeholders, not the parameter list: `code` is the second parameter
    // but is bound fourth, and `id` comes last for the WHERE. Payment state, logs and registration
    // date are not touched.
    return _db.exec(
        QStringLiteral("UPDATE StoreCheck SET date = ?, description = ?, factorCode = ?, "
                       "code = ?, storeProviderId = ?, price = ? WHERE id = ?"),
        {recordfields::rowText(recordfields::padDate(date)), description, factorCode, code,
         storeProviderId, price, id});
}

// Replaces the whole log text, so a caller adding an entry passes the old entries along with it.
bool PurchaseStore::updateCheckLogs(qint64 id, const QString& allLogs) {
    return _db.exec(QStringLiteral("UPDATE StoreCheck SET allLogs = ? WHERE id = ?"),
                    {allLogs, id});
}

// The UPDATE does not look at the state it overwrites. A caller that needs the purchase to be
// still open asks checkSupplierPayment first, inside the same transaction.
bool PurchaseStore::updateCheckIsPassed(qint64 id) {
    return _db.exec(QStringLiteral("UPDATE StoreCheck SET isPassed = ? WHERE id = ?"),
                    {StoreCheck::kPaid, id});
}

PurchaseStore::SupplierDebtTake PurchaseStore::checkSupplierPayment(qint64 checkId) {
    SupplierDebtTake take;
    bool ok = false;
    const std::optional<QVariantMap> row = _db.selectFirst(
        QStringLiteral("SELECT isPassed FROM StoreCheck WHERE id = ? LIMIT 1"), {checkId}, &ok);
    // An empty row alone could mean a failed query or a deleted purchase, so the flag is kept
    // apart: failed gives read false, deleted gives read true with found false. fits() refuses
    // both.
    take.read = ok;
    take.found = ok && row.has_value();
    // A stored state that cannot be read as a number counts as 0; kNone is used when there is no
    // row.
    take.isPassed =
        take.found ? jsonnum::intOr(row->value(QStringLiteral("isPassed")), 0) : StoreCheck::kNone;
    return take;
}

bool PurchaseStore::deleteStoreCheck(qint64 id) {
    return _db.exec(QStringLiteral("DELETE FROM StoreCheck WHERE id = ?"), {id});
}

std::optional<StoreCheck> PurchaseStore::getStoreCheckById(qint64 id) {
    const auto row =
        _db.selectFirst(QStringLiteral("SELECT * FROM StoreCheck WHERE id = ? LIMIT 1"), {id});
    if (!row) {
        return std::nullopt;
    }
    QString error;
    auto check = StoreCheck::fromMap(*row, &error);
    // An unreadable row returns nullopt just as a missing id does; only the log line tells them
    // apart.
    if (!check) {
        qWarning().noquote() << "⚠️ unreadable purchase row:" << error;
    }
    return check;
}

// Touches no member and only the connection passed in, because a Qt SQL connection may be used
// only from the thread that created it.
ReadResult<QList<StoreCheck>> PurchaseStore::readStoreChecks(QSqlDatabase connection,
                                                             std::optional<qint64> providerId) {
    // One supplier's purchases come in rowid order. The read of the whole table names no order, so
    // callers must not count on one.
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
    return ReadResult<QList<StoreCheck>>::success(
        readChecks(rows.value, providerId ? "getAllStoreChecksByProviderId" : "getAllStoreChecks"));
}

QList<StoreCheck> PurchaseStore::getAllStoreChecks() {
    return readStoreChecks(_db.database(), std::nullopt).value;
}

QList<StoreCheck> PurchaseStore::getAllStoreChecksByProviderId(qint64 providerId) {
    return readStoreChecks(_db.database(), providerId).value;
}

QFuture<ReadResult<QList<StoreCheck>>> PurchaseStore::getAllStoreChecksAsync() {
    return dbrecords::readOnWorker(
        _db, [](QSqlDatabase connection) { return readStoreChecks(connection, std::nullopt); });
}

QFuture<ReadResult<QList<StoreCheck>>> PurchaseStore::getAllStoreChecksByProviderIdAsync(
    qint64 providerId) {
    // The id is captured by value, since the worker may run after this call has returned.
    return dbrecords::readOnWorker(_db, [providerId](QSqlDatabase connection) {
        return readStoreChecks(connection, providerId);
    });
}

// For day "2025-03-07", "2025-03-10" matches by text order and "2025/3/1" by its slash. "2025-3-1"
// also comes in, because "3" sorts after "0", and is one of the extras the caller drops. A null
// addedDate matches neither test and is left out.
ReadResult<QList<StoreCheck>> PurchaseStore::readStoreChecksAddedSince(QSqlDatabase connection,
                                                                       const QString& day) {
    // A zero-padded ISO text sorts as its date, and an unpadded "-" date on or after the day
    // never sorts before it: what comes in extra, the caller drops by its date.
    const auto rows =
        dbrecords::selectResult(connection,
                                QStringLiteral("SELECT * FROM StoreCheck WHERE addedDate >= ? OR "
                                               "instr(addedDate, '/') > 0"),
                                {day});
    if (!rows.ok)
        return ReadResult<QList<StoreCheck>>::failure(rows.error);
    return ReadResult<QList<StoreCheck>>::success(
        readChecks(rows.value, "getStoreChecksAddedSince"));
}

QFuture<ReadResult<QList<StoreCheck>>> PurchaseStore::getStoreChecksAddedSinceAsync(
    const QString& day) {
    // `day` is a reference, so the lambda keeps a copy: the caller's string may be gone when the
    // worker runs.
    return dbrecords::readOnWorker(
        _db, [day](QSqlDatabase connection) { return readStoreChecksAddedSince(connection, day); });
}

// Uses the DB's own connection, so it belongs on that connection's thread. Unlike
// getAllStoreProviders, it passes the error on.
ReadResult<QList<StoreProvider>> PurchaseStore::readAllStoreProviders() {
    const auto rows =
        dbrecords::selectResult(_db.database(), QStringLiteral("SELECT * FROM StoreProviders"));
    if (!rows.ok)
        return ReadResult<QList<StoreProvider>>::failure(rows.error);
    return ReadResult<QList<StoreProvider>>::success(dbrecords::readRows<StoreProvider>(
        rows.value,
        [](const QVariantMap& row, QString* error) { return StoreProvider::fromMap(row, error); },
        "getAllStoreProviders"));
}

bool PurchaseStore::addStoreProvider(const StoreProvider& provider) {
    return _db.insertMap(QStringLiteral("StoreProviders"), provider.toMap(), DB::Conflict::Replace)
        .ok;
}

bool PurchaseStore::updateStoreProviderName(qint64 id, const QString& name) {
    return _db.exec(QStringLiteral("UPDATE StoreProviders SET name = ? WHERE id = ?"), {name, id});
}

QList<StoreProvider> PurchaseStore::getAllStoreProviders() {
    return dbrecords::readRows<StoreProvider>(
        _db.selectRows(QStringLiteral("SELECT * FROM StoreProviders")),
        [](const QVariantMap& row, QString* error) { return StoreProvider::fromMap(row, error); },
        "getAllStoreProviders");
}

std::optional<StoreProvider> PurchaseStore::getStoreProviderById(qint64 id) {
    const auto row =
        _db.selectFirst(QStringLiteral("SELECT * FROM StoreProviders WHERE id = ? LIMIT 1"), {id});
    if (!row) {
        return std::nullopt;
    }
    // No error text is requested and nothing is logged here, unlike in getStoreCheckById.
    return StoreProvider::fromMap(*row);
}

// Compares the name as passed, without trimming it first; one matching row settles the answer.
bool PurchaseStore::doesStoreProviderExistByName(const QString& name) {
    return _db
        .selectFirst(QStringLiteral("SELECT id FROM StoreProviders WHERE name = ? LIMIT 1"), {name})
        .has_value();
}

bool PurchaseStore::insertInvoiceModel(const InvoiceModels& order) {
    return _db.insertMap(QStringLiteral("InvoiceModels"), order.toMap(), DB::Conflict::Replace).ok;
}

QList<InvoiceModels> PurchaseStore::getAllInvoiceModels() {
    return dbrecords::readRows<InvoiceModels>(
        _db.selectRows(QStringLiteral("SELECT * FROM InvoiceModels")),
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
    // Rows are visited once with next(), so Qt need not cache them for moving backwards.
    query.setForwardOnly(true);
    // The column order fixes the indexes 0 to 6 read below; a column put in the middle shifts
    // those after it.
    if (!query.exec(QStringLiteral("SELECT id, logo, firstProduct, provider, finalPrice, date, "
                                   "situation FROM InvoiceModels"))) {
        const QString error = query.lastError().text();
        qWarning("DB: reading InvoiceModels failed: %s", qPrintable(error));
        return ReadResult<QList<InvoiceModels>>::failure(error);
    }
    QList<InvoiceModels> orders;
    while (query.next()) {
        // A bad price can fall back to 0, but an id cannot: later updates and deletes find the
        // order by it.
        const std::optional<qint64> id = jsonnum::readWhole(query.value(0));
        if (!id) {
            qWarning() << "⚠️ skipped an InvoiceModels row without a usable id";
            continue;
        }
        // Added only after the id check, so a skipped row leaves no half-filled order. Fields not
        // selected keep the defaults of InvoiceModels.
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

ReadResult<QList<InvoiceModels>> PurchaseStore::readAllInvoiceModels() {
    return readInvoiceModels(_db.database());
}

QFuture<ReadResult<QList<InvoiceModels>>> PurchaseStore::readAllInvoiceModelsAsync() {
    // The function itself is passed, as it needs nothing but the worker's connection.
    return dbrecords::readOnWorker(_db, readInvoiceModels);
}

// Sets the approved state whatever situation the order had before.
bool PurchaseStore::updateInvoiceSituation(qint64 id) {
    return _db.exec(QStringLiteral("UPDATE InvoiceModels SET situation = ? WHERE id = ?"),
                    {InvoiceModels::kApproved, id});
}

int PurchaseStore::deleteInvoiceModel(qint64 id) {
    // Uses run() for its row count: 1 means the order was removed, 0 that the delete worked but no
    // row had this id.
    const SqlResult result =
        _db.run(QStringLiteral("DELETE FROM InvoiceModels WHERE id = ?"), {id});
    return result.ok ? result.rowsAffected : -1;
}
