/*
 * Reads, counts, updates and deletes sales invoices, and moves a local invoice over to its server
 * id. An invoice starts unregistered, carrying a local payment id in paymentItems;
 * updateStoreMainInvoiceByPaymentItems finds it by that id and marks it registered. Rows become
 * objects by one of two routes, readLenient through fromMap or readCareful through fromJson with
 * an error text. The date-range read takes its connection as a parameter so that the direct and
 * the worker version share it. Several updates return the number of changed rows, with -1 for
 * failure.
 */
#include "db/db.h"

#include "db/db_record_helpers.h"
#include "models/record_fields.h"
#include "util/json_number.h"

#include <QDebug>

namespace {

// Gives one invoice for each row, in row order, with no error channel: the list is as long as the
// query result.
QList<StoreMainInvoice> readLenient(const QList<QVariantMap>& rows) {
    QList<StoreMainInvoice> invoices;
    invoices.reserve(rows.size());
    for (const auto& row : rows) {
        invoices.append(StoreMainInvoice::fromMap(row));
    }
    return invoices;
}

// Converts through fromJson, which can reject a row with an error text; what names the calling
// method for readRows.
QList<StoreMainInvoice> readCareful(const QList<QVariantMap>& rows, const char* what) {
    return dbrecords::readRows<StoreMainInvoice>(
        rows,
        [](const QVariantMap& row, QString* error) {
            return StoreMainInvoice::fromJson(row, error);
        },
        what);
}

}  // namespace

std::optional<StoreMainInvoice> DB::getStoreMainInvoiceById(qint64 id) {
    const auto row =
        selectFirst(QStringLiteral("SELECT * FROM StoreMainInvoices WHERE id = ? LIMIT 1"), {id});
    if (!row) {
        return std::nullopt;
    }
    return StoreMainInvoice::fromMap(*row);
}

// Reads the whole table, highest id first; the paginated methods are there for long lists.
QList<StoreMainInvoice> DB::getStoreMainInvoices() {
    return readLenient(
        selectRows(QStringLiteral("SELECT * FROM StoreMainInvoices ORDER BY id DESC")));
}

namespace {

ReadResult<QList<StoreMainInvoice>> readInvoicesBetween(QSqlDatabase connection,
                                                        const QString& endDate,
                                                        const QString& startDate) {
    // The end date is the first parameter but the start date must be bound first: BETWEEN matches
    // nothing when its lower bound is above the upper one. The dates are compared as text, hence
    // the padding; unpadded, "2025-3-7" would come after "2025-10-01". Both end days are included,
    // and the rows come in no promised order.
    const auto rows = dbrecords::selectResult(
        connection, QStringLiteral("SELECT * FROM StoreMainInvoices WHERE date BETWEEN ? AND ?"),
        {recordfields::padDate(startDate), recordfields::padDate(endDate)});
    if (!rows.ok) {
        qWarning().noquote() << "❌ dateFilterStoreMainInvoices: " + rows.error;
        return ReadResult<QList<StoreMainInvoice>>::failure(rows.error);
    }
    return ReadResult<QList<StoreMainInvoice>>::success(readLenient(rows.value));
}

}  // namespace

// Passes on just the list, so a failure shows only in the log; the async version hands over the
// full ReadResult with its error.
QList<StoreMainInvoice> DB::dateFilterStoreMainInvoices(const QString& endDate,
                                                        const QString& startDate) {
    return readInvoicesBetween(database(), endDate, startDate).value;
}

QFuture<ReadResult<QList<StoreMainInvoice>>> DB::dateFilterStoreMainInvoicesAsync(
    const QString& endDate, const QString& startDate) {
    // The dates are copied into the task because the references may be gone by the time the worker
    // runs.
    return dbrecords::readOnWorker(*this, [endDate, startDate](QSqlDatabase connection) {
        return readInvoicesBetween(connection, endDate, startDate);
    });
}

QList<StoreMainInvoice> DB::dateFilterStoreMainInvoicesPaginated(const QString& endDate,
                                                                 const QString& startDate,
                                                                 int pageSize, int offset) {
    // The id settles the order among invoices of the same date. Without it, such invoices could
    // change places between two queries, and a page boundary could repeat one or miss one.
    return readLenient(
        selectRows(QStringLiteral("SELECT * FROM StoreMainInvoices WHERE date BETWEEN ? AND ? "
                                  "ORDER BY date DESC, id DESC LIMIT ? OFFSET ?"),
                   {recordfields::padDate(startDate), recordfields::padDate(endDate),
                    dbrecords::pageSize(pageSize), dbrecords::pageOffset(offset)}));
}

std::optional<StoreMainInvoice> DB::getInvoiceByPaymentItem(const QString& paymentId) {
    // A local payment id lives only on an unregistered invoice (registration replaces it with
    // "{}"), so the look-up is served by the small index of unregistered invoices.
    const auto rows = readCareful(
        selectRows(QStringLiteral("SELECT * FROM StoreMainInvoices WHERE paymentItems = ? AND "
                                  "isRegistered = 0 LIMIT 1"),
                   {paymentId}),
        "getInvoiceByPaymentItem");
    if (rows.isEmpty()) {
        return std::nullopt;
    }
    return rows.first();
}

// A failed count gives 0, the same as no unregistered invoices; the log is what tells the two
// apart.
int DB::countUnregisteredInvoices() {
    bool ok = false;
    const QVariant count = selectValue(
        QStringLiteral("SELECT COUNT(*) as count FROM StoreMainInvoices WHERE isRegistered = 0"),
        {}, &ok);
    if (!ok) {
        qWarning().noquote() << "Error counting unregistered invoices: " + lastError();
        return 0;
    }
    return int(jsonnum::intOr(count));
}

// Lowest id first, the reverse of getStorePreMainInvoicesPaginated, which selects the same
// invoices by page.
QList<StoreMainInvoice> DB::getAllUnregisteredInvoices() {
    bool ok = false;
    const auto rows = selectRows(
        QStringLiteral("SELECT * FROM StoreMainInvoices WHERE isRegistered = 0 ORDER BY id ASC"),
        {}, &ok);
    if (!ok) {
        qWarning().noquote() << "Error getting all unregistered invoices: " + lastError();
        return {};
    }
    return readCareful(rows, "getAllUnregisteredInvoices");
}

QList<StoreMainInvoice> DB::getStorePreMainInvoicesPaginated(int pageSize, int offset) {
    return readCareful(
        selectRows(QStringLiteral("SELECT * FROM StoreMainInvoices WHERE isRegistered = 0 "
                                  "ORDER BY id DESC LIMIT ? OFFSET ?"),
                   {dbrecords::pageSize(pageSize), dbrecords::pageOffset(offset)}),
        "getStorePreMainInvoicesPaginated");
}

// Gives the highest sequence number of one device as text, or "0" when there is none yet. Compared
// as text "9" would beat "10", so the ordering casts to integer; changing that expression also
// loses the index.
QString DB::getLatestInvoiceSeqId(const QString& deviceCode) {
    // Ordered by the integer value (10 above 9); the expression matches the device index.
    const QVariant seq =
        selectValue(QStringLiteral("SELECT seqId FROM StoreMainInvoices WHERE deviceCode = ? "
                                   "ORDER BY CAST(seqId AS INTEGER) DESC LIMIT 1"),
                    {deviceCode});
    if (seq.isNull()) {
        return QStringLiteral("0");
    }
    return QString::number(jsonnum::intOr(seq));
}

// Conflict::Replace lets an invoice be stored again under an id that is already in use.
bool DB::insertStoreMainInvoice(const StoreMainInvoice& invoice) {
    return insertMap(QStringLiteral("StoreMainInvoices"), invoice.toMap(), Conflict::Replace).ok;
}

bool DB::updateStoreMainInvoiceById(qint64 id, qint64 off, qint64 clubOff, const QString& phone,
                                    const QString& allOrders, qint64 debt, bool hasDebt,
                                    double finalPrice, double remindPrice,
                                    const QString& paymentItems) {
    // Overwrites all nine columns, so the caller must pass current values for those it does not
    // mean to change. The values are bound by position, with the id last.
    return exec(QStringLiteral("UPDATE StoreMainInvoices SET off = ?, clubOff = ?, phone = ?, "
                               "allOrders = ?, debt = ?, hasDebt = ?, finalPrice = ?, "
                               "remindPrice = ?, paymentItems = ? WHERE id = ?"),
                {off, clubOff, phone, allOrders, debt, hasDebt ? 1 : 0, finalPrice, remindPrice,
                 paymentItems, id});
}

// Without a debt value the stored amount is left as it is and only the flag changes. Returns -1 on
// failure and 0 when no invoice has the id.
int DB::updatePartialStoreMainInvoice(qint64 id, std::optional<qint64> debt, bool hasDebt) {
    const SqlResult result =
        debt
            ? run(QStringLiteral("UPDATE StoreMainInvoices SET debt = ?, hasDebt = ? WHERE id = ?"),
                  {*debt, hasDebt ? 1 : 0, id})
            : run(QStringLiteral("UPDATE StoreMainInvoices SET hasDebt = ? WHERE id = ?"),
                  {hasDebt ? 1 : 0, id});
    if (!result.ok) {
        qWarning().noquote() << "Error updating StoreMainInvoice: " + result.error;
        return -1;
    }
    return result.rowsAffected;
}

int DB::updatePayment(qint64 id, const QString& paymentItems) {
    const SqlResult result =
        run(QStringLiteral("UPDATE StoreMainInvoices SET paymentItems = ? WHERE id = ?"),
            {paymentItems, id});
    return result.ok ? result.rowsAffected : -1;
}

// Clears only the flag; the debt amount stays in its column.
int DB::updateHasDebt(qint64 id) {
    const SqlResult result =
        run(QStringLiteral("UPDATE StoreMainInvoices SET hasDebt = 0 WHERE id = ?"), {id});
    return result.ok ? result.rowsAffected : -1;
}

// Registers a local sale under the id the server gave it. If invoice 15 waits with payment id
// "p1", a call with "p1" and 900 turns it into invoice 900 and returns 1. Repeating the call
// returns 0, because the row no longer carries "p1" and is no longer unregistered.
int DB::updateStoreMainInvoiceByPaymentItems(const QString& paymentId, qint64 serverId) {
    int changed = 0;
    // Look-up and update share one transaction, so the row found is still the same one when its id
    // is changed.
    const bool ok = transaction([&]() {
        const auto row = selectFirst(
            QStringLiteral("SELECT id FROM StoreMainInvoices WHERE paymentItems = ? AND "
                           "isRegistered = 0 LIMIT 1"),
            {paymentId});
        if (!row) {
            return true;  // another device's sale: nothing to register here
        }
        const SqlResult result =
            run(QStringLiteral("UPDATE StoreMainInvoices SET id = ?, paymentItems = '{}', "
                               "isRegistered = 1 WHERE id = ?"),
                {serverId, row->value(QStringLiteral("id"))});
        if (!result.ok) {
            // Returning false marks the transaction as failed, which the caller of this method
            // sees as -1.
            return false;
        }
        changed = result.rowsAffected;
        return true;
    });
    if (!ok) {
        qWarning().noquote() << "Error updating StoreMainInvoice: " + lastError();
        return -1;
    }
    return changed;
}

WriteResult DB::deleteStoreMainInvoiceById(qint64 id) {
    return run(QStringLiteral("DELETE FROM StoreMainInvoices WHERE id = ?"), {id}).written();
}
