/*
 * Stores sale invoices in StoreMainInvoices and reads them by id, date range, pay id or
 * registration state. An invoice starts with isRegistered = 0 and its local pay id in
 * paymentItems; updateStoreMainInvoiceByPaymentItems later finds it by that pay id and gives it
 * the server's id. Several update methods return the number of rows changed, with -1 for a failed
 * statement and 0 when no row matched. The date-range read works on a connection passed to it, so
 * the same code serves the calling thread and a worker.
 */
#include "db/sale_invoice_store.h"

#include "db/db.h"

#include "db/db_record_helpers.h"
#include "models/record_fields.h"
#include "util/json_number.h"

#include <QDebug>

namespace {

// Gives exactly one invoice per row, in the same order; fromMap has no way here to report a bad
// row.
QList<StoreMainInvoice> readLenient(const QList<QVariantMap>& rows) {
    QList<StoreMainInvoice> invoices;
    invoices.reserve(rows.size());
    for (const auto& row : rows) {
        invoices.append(StoreMainInvoice::fromMap(row));
    }
    return invoices;
}

// Unlike readLenient, this parses with fromJson, which can reject a row and say why.
QList<StoreMainInvoice> readCareful(const QList<QVariantMap>& rows, const char* what) {
    return dbrecords::readRows<StoreMainInvoice>(
        rows,
        [](const QVariantMap& row, QString* error) {
            return StoreMainInvoice::fromJson(row, error);
        },
        what);
}

}  // namespace

SaleInvoiceStore::SaleInvoiceStore(DB& db) : _db(db) {}

// nullopt alone does not tell a missing invoice from a failed query; `ok` does.
std::optional<StoreMainInvoice> SaleInvoiceStore::getStoreMainInvoiceById(qint64 id, bool* ok) {
    const auto row = _db.selectFirst(
        QStringLiteral("SELECT * FROM StoreMainInvoices WHERE id = ? LIMIT 1"), {id}, ok);
    if (!row) {
        return std::nullopt;
    }
    return StoreMainInvoice::fromMap(*row);
}

QList<StoreMainInvoice> SaleInvoiceStore::getStoreMainInvoices() {
    return readLenient(
        _db.selectRows(QStringLiteral("SELECT * FROM StoreMainInvoices ORDER BY id DESC")));
}

// The end date comes first in the parameters, but the SQL binds the start first. BETWEEN takes in
// both bounds, and a start later than the end matches nothing. No ORDER BY is given, so callers
// must not rely on the order of the rows.
ReadResult<QList<StoreMainInvoice>> SaleInvoiceStore::readInvoicesBetween(
    QSqlDatabase connection, const QString& endDate, const QString& startDate) {
    const auto rows = dbrecords::selectResult(
        connection, QStringLiteral("SELECT * FROM StoreMainInvoices WHERE date BETWEEN ? AND ?"),
        {recordfields::padDate(startDate), recordfields::padDate(endDate)});
    if (!rows.ok) {
        qWarning().noquote() << "❌ dateFilterStoreMainInvoices: " + rows.error;
        return ReadResult<QList<StoreMainInvoice>>::failure(rows.error);
    }
    return ReadResult<QList<StoreMainInvoice>>::success(readLenient(rows.value));
}

QList<StoreMainInvoice> SaleInvoiceStore::dateFilterStoreMainInvoices(const QString& endDate,
                                                                      const QString& startDate) {
    // Only the value is passed on, so a failed read comes back as an empty list, with the reason
    // in the log.
    return readInvoicesBetween(_db.database(), endDate, startDate).value;
}

QFuture<ReadResult<QList<StoreMainInvoice>>> SaleInvoiceStore::dateFilterStoreMainInvoicesAsync(
    const QString& endDate, const QString& startDate) {
    // The dates are captured by copy because the work may run after the caller's strings are gone.
    // The worker uses the connection handed to it, not the one belonging to _db's thread.
    return dbrecords::readOnWorker(_db, [endDate, startDate](QSqlDatabase connection) {
        return readInvoicesBetween(connection, endDate, startDate);
    });
}

// The id breaks ties between invoices of the same date. Without it their order could differ
// between two queries, and a page could repeat or miss one.
QList<StoreMainInvoice> SaleInvoiceStore::dateFilterStoreMainInvoicesPaginated(
    const QString& endDate, const QString& startDate, int pageSize, int offset) {
    return readLenient(
        _db.selectRows(QStringLiteral("SELECT * FROM StoreMainInvoices WHERE date BETWEEN ? AND ? "
                                      "ORDER BY date DESC, id DESC LIMIT ? OFFSET ?"),
                       {recordfields::padDate(startDate), recordfields::padDate(endDate),
                        dbrecords::pageSize(pageSize), dbrecords::pageOffset(offset)}));
}

std::optional<StoreMainInvoice> SaleInvoiceStore::getInvoiceByPaymentItem(const QString& payId,
                                                                          bool* ok) {
    // A local pay id lives only on an unregistered invoice (registration replaces it with
    // "{}"), so the look-up is served by the small index of unregistered invoices.
    const auto rows = readCareful(
        _db.selectRows(QStringLiteral("SELECT * FROM StoreMainInvoices WHERE paymentItems = ? AND "
                                      "isRegistered = 0 LIMIT 1"),
                       {payId}, ok),
        "getInvoiceByPaymentItem");
    if (rows.isEmpty()) {
        return std::nullopt;
    }
    return rows.first();
}

// A failed count is logged and returned as 0, the same number as for no unregistered invoices.
int SaleInvoiceStore::countUnregisteredInvoices() {
    bool ok = false;
    const QVariant count = _db.selectValue(
        QStringLiteral("SELECT COUNT(*) as count FROM StoreMainInvoices WHERE isRegistered = 0"),
        {}, &ok);
    if (!ok) {
        qWarning().noquote() << "Error counting unregistered invoices: " + _db.lastError();
        return 0;
    }
    return int(jsonnum::intOr(count));
}

// Lowest id first, the reverse of the paged list of the same invoices below.
QList<StoreMainInvoice> SaleInvoiceStore::getAllUnregisteredInvoices() {
    bool ok = false;
    const auto rows = _db.selectRows(
        QStringLiteral("SELECT * FROM StoreMainInvoices WHERE isRegistered = 0 ORDER BY id ASC"),
        {}, &ok);
    if (!ok) {
        qWarning().noquote() << "Error getting all unregistered invoices: " + _db.lastError();
        return {};
    }
    return readCareful(rows, "getAllUnregisteredInvoices");
}

QList<StoreMainInvoice> SaleInvoiceStore::getStorePreMainInvoicesPaginated(int pageSize,
                                                                           int offset) {
    return readCareful(
        _db.selectRows(QStringLiteral("SELECT * FROM StoreMainInvoices WHERE isRegistered = 0 "
                                      "ORDER BY id DESC LIMIT ? OFFSET ?"),
                       {dbrecords::pageSize(pageSize), dbrecords::pageOffset(offset)}),
        "getStorePreMainInvoicesPaginated");
}

// Returns the highest number already used by the device, not the next free one. A device without
// invoices gets "0", and so does a failed read, so `ok` must be checked before a new number is
// built on the answer.
QString SaleInvoiceStore::getLatestInvoiceSeqId(const QString& deviceCode, bool* ok) {
    // Ordered by the integer value (10 above 9); the expression matches the device index.
    bool read = false;
    const QVariant seq =
        _db.selectValue(QStringLiteral("SELECT seqId FROM StoreMainInvoices WHERE deviceCode = ? "
                                       "ORDER BY CAST(seqId AS INTEGER) DESC LIMIT 1"),
                        {deviceCode}, &read);
    if (ok) {
        *ok = read;
    }
    if (seq.isNull()) {
        return QStringLiteral("0");
    }
    return QString::number(jsonnum::intOr(seq));
}

// With Conflict::Replace an invoice whose id is already stored takes over that row, so this also
// serves as an overwrite.
bool SaleInvoiceStore::insertStoreMainInvoice(const StoreMainInvoice& invoice) {
    return _db
        .insertMap(QStringLiteral("StoreMainInvoices"), invoice.toMap(), DB::Conflict::Replace)
        .ok;
}

// remindPrice is stored as given and not worked out from finalPrice and debt, so the caller has to
// pass values that agree. Date, sequence number and registration state are left alone.
bool SaleInvoiceStore::updateStoreMainInvoiceById(qint64 id, qint64 off, qint64 clubOff,
                                                  const QString& phone, const QString& allOrders,
                                                  qint64 debt, bool hasDebt, double finalPrice,
                                                  double remindPrice, const QString& paymentItems) {
    return _db.exec(QStringLiteral("UPDATE StoreMainInvoices SET off = ?, clubOff = ?, phone = ?, "
                                   "allOrders = ?, debt = ?, hasDebt = ?, finalPrice = ?, "
                                   "remindPrice = ?, paymentItems = ? WHERE id = ?"),
                    {off, clubOff, phone, allOrders, debt, hasDebt ? 1 : 0, finalPrice, remindPrice,
                     paymentItems, id});
}

// `debt` is the part already paid. With finalPrice 1000 and debt 300, an open credit gets
// remindPrice 700, and with hasDebt false it gets 0. Without a `debt` argument the stored one is
// used and kept. The first statement binds the new amount twice because SQLite evaluates the
// right-hand sides of an UPDATE against the old row, where the debt column would still hold the
// previous amount.
int SaleInvoiceStore::updatePartialStoreMainInvoice(qint64 id, std::optional<qint64> debt,
                                                    bool hasDebt) {
    // What is left follows the part paid and the credit flag (StoreMainInvoice::remindFor).
    const SqlResult result =
        debt ? _db.run(QStringLiteral("UPDATE StoreMainInvoices SET debt = ?, hasDebt = ?, "
                                      "remindPrice = CASE WHEN ? THEN finalPrice - ? ELSE 0 END "
                                      "WHERE id = ?"),
                       {*debt, hasDebt ? 1 : 0, hasDebt ? 1 : 0, *debt, id})
             : _db.run(QStringLiteral("UPDATE StoreMainInvoices SET hasDebt = ?, "
                                      "remindPrice = CASE WHEN ? THEN finalPrice - debt ELSE 0 "
                                      "END WHERE id = ?"),
                       {hasDebt ? 1 : 0, hasDebt ? 1 : 0, id});
    if (!result.ok) {
        qWarning().noquote() << "Error updating StoreMainInvoice: " + result.error;
        return -1;
    }
    return result.rowsAffected;
}

// Changes the payment text only; remindPrice and the credit flag stay as they are.
int SaleInvoiceStore::updatePayment(qint64 id, const QString& paymentItems) {
    const SqlResult result =
        _db.run(QStringLiteral("UPDATE StoreMainInvoices SET paymentItems = ? WHERE id = ?"),
                {paymentItems, id});
    return result.ok ? result.rowsAffected : -1;
}

// Closes the credit: the flag and the remaining amount become 0 together, while debt keeps the
// amount recorded as paid.
int SaleInvoiceStore::updateHasDebt(qint64 id) {
    const SqlResult result = _db.run(
        QStringLiteral("UPDATE StoreMainInvoices SET hasDebt = 0, remindPrice = 0 WHERE id = ?"),
        {id});
    return result.ok ? result.rowsAffected : -1;
}

// Turns a local invoice into a registered one. If row 12 holds the pay id and the server answers
// 5008, the row becomes id 5008 with paymentItems '{}' and isRegistered = 1. Repeating the call
// with the same pay id then finds no unregistered row and returns 0, so a second answer does no
// harm. Anything that refers to the invoice by its old id has to be changed by the caller.
int SaleInvoiceStore::updateStoreMainInvoiceByPaymentItems(const QString& payId, qint64 serverId) {
    int changed = 0;
    const bool ok = _db.transaction([&]() {
        const auto row = _db.selectFirst(
            QStringLiteral("SELECT id FROM StoreMainInvoices WHERE paymentItems = ? AND "
                           "isRegistered = 0 LIMIT 1"),
            {payId});
        if (!row) {
            return true;  // another device's sale: nothing to register here
        }
        // The WHERE clause uses the local id read just before, since this same statement replaces
        // both the id and the pay id.
        const SqlResult result =
            _db.run(QStringLiteral("UPDATE StoreMainInvoices SET id = ?, paymentItems = '{}', "
                                   "isRegistered = 1 WHERE id = ?"),
                    {serverId, row->value(QStringLiteral("id"))});
        if (!result.ok) {
            return false;
        }
        changed = result.rowsAffected;
        return true;
    });
    // Only a failed transaction gives -1; a pay id not found here ends normally with `changed`
    // still 0.
    if (!ok) {
        qWarning().noquote() << "Error updating StoreMainInvoice: " + _db.lastError();
        return -1;
    }
    return changed;
}

// Matches on the id alone, so registered and unregistered invoices are deleted alike.
WriteResult SaleInvoiceStore::deleteStoreMainInvoiceById(qint64 id) {
    return _db.run(QStringLiteral("DELETE FROM StoreMainInvoices WHERE id = ?"), {id}).written();
}
