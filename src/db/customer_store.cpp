/*
 * Reads and writes the customers of the store, with the sums, debts and club credit drawn from
 * their invoices and transactions. Customers and sales meet on the phone, not on the customer id.
 * The heavier reads are free functions over a plain connection, so a plain method can run one on
 * the main connection and its Async form on a worker's. A customer saved for a local sale first
 * gets a guessed id from addSaleCustomer and is marked in UnsettledSaleCustomers;
 * settleSaleCustomer later gives it its final id and removes the mark. Writes of several steps
 * share one transaction, so they all take effect or none do.
 */
#include "db/customer_store.h"

#include "db/db.h"

#include "db/db_record_helpers.h"
#include "db/sold_line_reads.h"
#include "models/debt_rules.h"
#include "models/record_fields.h"
#include "models/sale_report_figures.h"
#include "util/money.h"
#include "util/json_number.h"

#include <QDebug>
#include <QSet>

#include <algorithm>

namespace {

constexpr int kUsersPageSize = 30;
constexpr int kDebtPageSize = 10;
// Also the sign of the last batch in getAllInvoicesWithDebtByPhone: a batch with fewer rows than
// this ends the walk.
constexpr int kDebtBatchSize = 1000;
constexpr int kCustomerInvoicesPageSize = 50;

}  // namespace

CustomerStore::CustomerStore(DB& db) : _db(db) {}

std::optional<StoreUser> CustomerStore::getStoreUserByPhone(const QString& phone) {
    const auto row = _db.selectFirst(
        QStringLiteral("SELECT * FROM StoreUsers WHERE phone = ? LIMIT 1"), {phone});
    if (!row) {
        return std::nullopt;
    }
    return StoreUser::fromMap(*row, false);
}

std::optional<StoreUser> CustomerStore::getStoreUserById(qint64 id) {
    const auto row =
        _db.selectFirst(QStringLiteral("SELECT * FROM StoreUsers WHERE id = ? LIMIT 1"), {id});
    if (!row) {
        return std::nullopt;
    }
    return StoreUser::fromMap(*row, false);
}

// A seqId of 0 asks for the next number: with 41 as the highest stored, the new customer gets 42.
// Another seqId is written as it came. A failed read of the highest number stops the write, as a
// number made up from nothing could repeat one in use.
bool CustomerStore::insertStoreUser(const StoreUser& user) {
    // The next number and the write happen together, so two new customers never share one.
    return _db.transaction([&]() {
        QVariantMap row = user.toMap();
        if (user.seqId == 0) {
            bool ok = false;
            const QVariant maxSeq = _db.selectValue(
                QStringLiteral("SELECT MAX(seqId) as maxSeq FROM StoreUsers"), {}, &ok);
            if (!ok) {
                return false;
            }
            row.insert(QStringLiteral("seqId"), jsonnum::intOr(maxSeq) + 1);
        }
        // Replace overwrites a customer that already holds this id instead of refusing the row, so
        // a caller that must not lose one has to find a free id first, as addSaleCustomer does
        // with freeIdFrom.
        return _db.insertMap(QStringLiteral("StoreUsers"), row, DB::Conflict::Replace).ok;
    });
}

namespace {

// This device's own record of the customers its counter saved for a sale the server has not
// broadcast yet: their ids are a guess until that broadcast, and yield to the broadcasts' order.
// Keyed by id and phone, so a row that no longer matches (renumbered by the server, or the store
// cleared and downloaded again) counts as settled.
bool createUnsettledTable(DB& db) {
    // holderOf and the queries of the sale customer writes name this table, so it has to exist
    // before they run; _writeSaleCustomer therefore calls this first in each transaction, and once
    // the table is there it changes nothing.
    return db.exec(
        QStringLiteral("CREATE TABLE IF NOT EXISTS UnsettledSaleCustomers (id INTEGER PRIMARY KEY, "
                       "phone TEXT NOT NULL)"));
}

// The customer holding `id`, and whether it is one of those guesses.
struct IdHolder {
    // Tells a failed read from a free id: both leave phone empty, so this has to be looked at
    // before phone.
    bool read = false;
    std::optional<QString> phone;
    bool unsettled = false;
};

// An id is free when read is true and phone is empty. A mark counts only when id and phone both
// match the customer's row, so a mark left behind by another customer at the same id does not make
// the present holder a guess.
IdHolder holderOf(DB& db, qint64 id) {
    IdHolder holder;
    const auto row = db.selectFirst(
        QStringLiteral("SELECT u.phone AS phone, EXISTS (SELECT 1 FROM UnsettledSaleCustomers g "
                       "WHERE g.id = u.id AND g.phone = u.phone) AS unsettled FROM StoreUsers u "
                       "WHERE u.id = ? LIMIT 1"),
        {id}, &holder.read);
    if (holder.read && row) {
        holder.phone = row->value(QStringLiteral("phone")).toString();
        holder.unsettled = jsonnum::intOr(row->value(QStringLiteral("unsettled"))) != 0;
    }
    return holder;
}

// The first id from `from` on that no customer holds; nullopt when a read fails.
std::optional<qint64> freeIdFrom(DB& db, qint64 from) {
    // Goes up one id at a time, with a read for each: when 100 and 101 are held, a search from 100
    // gives 102. Guessed ids count as held here just as settled ones do.
    for (qint64 id = from;; ++id) {
        const IdHolder holder = holderOf(db, id);
        if (!holder.read)
            return std::nullopt;
        if (!holder.phone)
            return id;
    }
}

// Moves the customer and its mark together, since a mark left at the old id would no longer match
// and the guess would pass for settled. Both callers check or choose toId so that no customer
// holds it. Run it inside a transaction: the two updates are right only together. A customer
// without a mark is moved just the same.
bool moveStoreUser(DB& db, qint64 fromId, qint64 toId) {
    return db.exec(QStringLiteral("UPDATE StoreUsers SET id = ? WHERE id = ?"), {toId, fromId}) &&
           db.exec(QStringLiteral("UPDATE UnsettledSaleCustomers SET id = ? WHERE id = ?"),
                   {toId, fromId});
}

}  // namespace

// The frame of both sale customer writes. The body sets result and returns true to commit, or
// returns false to roll everything back, the making of the table included.
WriteResult CustomerStore::_writeSaleCustomer(
    const QString& phone, const std::function<bool(WriteResult& result)>& body) {
    // The phone is what ties a customer to its sales, so a sale without one has no customer to
    // write. This is not a failure.
    if (phone.isEmpty()) {
        return WriteResult::NothingToChange;
    }
    WriteResult result = WriteResult::Failed;
    const bool ok = _db.transaction([&]() { return createUnsettledTable(_db) && body(result); });
    // The body may have set Written before the commit failed, so its result counts only when the
    // whole transaction went through.
    return ok ? result : WriteResult::Failed;
}

// A customer already known by this phone is left as it is: the name and address of the sale do not
// overwrite the stored ones. A new one takes the first free id from preferredId on and is marked
// as a guess in the same transaction.
WriteResult CustomerStore::addSaleCustomer(const QString& phone, const QString& name,
                                           const QString& address, qint64 preferredId) {
    return _writeSaleCustomer(phone, [&](WriteResult& result) {
        bool read = false;
        const QVariant known = _db.selectValue(
            QStringLiteral("SELECT COUNT(*) FROM StoreUsers WHERE phone = ?"), {phone}, &read);
        if (!read) {
            return false;
        }
        if (jsonnum::intOr(known) > 0) {
            result = WriteResult::NothingToChange;
            return true;
        }
        const std::optional<qint64> id = freeIdFrom(_db, preferredId);
        if (!id) {
            return false;
        }
        StoreUser user;
        user.id = *id;
        user.seqId = 0;
        user.name = name;
        user.phone = phone;
        user.address = address;
        user.selected = true;
        // The seqId of 0 set above makes insertStoreUser choose the number, and its own
        // transaction call runs inside this one. The mark is written with OR REPLACE because an
        // old mark may still lie at this id after its customer was renumbered or cleared; a plain
        // insert would then fail on the primary key.
        if (!insertStoreUser(user) ||
            !_db.exec(
                QStringLiteral(
                    "INSERT OR REPLACE INTO UnsettledSaleCustomers (id, phone) VALUES (?, ?)"),
                {*id, phone})) {
            return false;
        }
        result = WriteResult::Written;
        return true;
    });
}

// Gives the customer of a broadcast sale its final id, moving guesses out of the way. Say
// preferredId is 500, another phone's guess holds 500 and this phone's own guess holds 501. The
// other goes to 502, the first id free after 500, and keeps its mark; this customer then moves
// from 501 to 500 and loses its mark.
WriteResult CustomerStore::settleSaleCustomer(const QString& phone, const QString& name,
                                              qint64 preferredId) {
    return _writeSaleCustomer(phone, [&](WriteResult& result) {
        bool read = false;
        const auto own = _db.selectFirst(
            QStringLiteral("SELECT u.id AS id, EXISTS (SELECT 1 FROM UnsettledSaleCustomers g "
                           "WHERE g.id = u.id AND g.phone = u.phone) AS unsettled FROM StoreUsers "
                           "u WHERE u.phone = ? LIMIT 1"),
            {phone}, &read);
        if (!read) {
            return false;
        }
        // A customer without a matching mark already has its final id, so a repeated call changes
        // nothing. When the phone is not known at all, own is empty and the code goes on to insert
        // it further down.
        if (own && jsonnum::intOr(own->value(QStringLiteral("unsettled"))) == 0) {
            result = WriteResult::NothingToChange;
            return true;
        }
        // The id the server gave: the first from the sale's moment that no settled customer
        // holds (a guess of this device's holds it only until now).
        qint64 id = preferredId;
        IdHolder holder;
        // Settled customers are stepped over; the walk stops at an id that is free or held by a
        // guess. That guess may be this very customer, and then it stays where it is and only its
        // mark goes.
        for (;; ++id) {
            holder = holderOf(_db, id);
            if (!holder.read) {
                return false;
            }
            if (!holder.phone || holder.unsettled) {
                break;
            }
        }
        // The other guess has to leave before this customer comes in: two customers cannot share
        // the id, and the insert below would replace the other's row. The search starts at id + 1
        // because id itself is about to be taken.
        if (holder.phone && *holder.phone != phone) {
            const std::optional<qint64> elsewhere = freeIdFrom(_db, id + 1);
            if (!elsewhere || !moveStoreUser(_db, id, *elsewhere)) {
                return false;
            }
        }
        if (own) {
            const qint64 ownId = jsonnum::intOr(own->value(QStringLiteral("id")));
            // moveStoreUser carries the mark to the new id, so the mark is deleted at id and only
            // after the move. Deleting it by ownId after a move would miss it and leave the
            // customer a guess.
            if ((ownId != id && !moveStoreUser(_db, ownId, id)) ||
                !_db.exec(QStringLiteral("DELETE FROM UnsettledSaleCustomers WHERE id = ?"),
                          {id})) {
                return false;
            }
        } else {
            // No mark is written for a customer inserted here, so it counts as settled from the
            // start and later calls leave its id alone. The address stays unset, since this call
            // is not given one.
            StoreUser user;
            user.id = id;
            user.seqId = 0;
            user.name = name;
            user.phone = phone;
            user.selected = true;
            if (!insertStoreUser(user)) {
                return false;
            }
        }
        result = WriteResult::Written;
        return true;
    });
}

// The phone is left out on purpose of this update's reach: it links the customer to its invoices,
// and updateStoreUserDetails is the one that changes it.
bool CustomerStore::updateStoreUser(qint64 id, const QString& name, const QString& address) {
    return _db.exec(QStringLiteral("UPDATE StoreUsers SET name = ?, address = ? WHERE id = ?"),
                    {name, address, id});
}

// Takes a page number, unlike the other paged reads here, which take a row offset. The number is
// widened to 64 bits before the multiplication: page 100000000 times 30 is 3000000000, more than
// an int can hold.
QList<StoreUser> CustomerStore::getPagedUsers(int page) {
    return parseUsersFromDB(
        _db.selectRows(QStringLiteral("SELECT id, name, phone, address, selected FROM StoreUsers "
                                      "ORDER BY id DESC LIMIT ? OFFSET ?"),
                       {kUsersPageSize, qint64(dbrecords::pageOffset(page)) * kUsersPageSize}));
}

QList<StoreUser> CustomerStore::parseUsersFromDB(const QList<QVariantMap>& rows) {
    QList<StoreUser> users;
    users.reserve(rows.size());
    for (const auto& row : rows) {
        users.append(StoreUser::fromMap(row, true));
    }
    return users;
}

namespace {

// The customer aggregations read many invoices: each is one reader over a connection, run on
// the main connection by the plain method and on a worker connection by its Async form. A failed
// read is logged; the plain form then gives an empty list, the Async form the failure.

ReadResult<QList<QVariantMap>> logged(ReadResult<QList<QVariantMap>> rows, const char* what) {
    // The result goes through unchanged, error included, so that the Async forms can still hand
    // the failure to their caller after it is logged.
    if (!rows.ok) {
        qWarning().noquote() << QString::fromUtf8(what) + rows.error;
    }
    return rows;
}

// The sales are grouped by phone first, so each phone brings one row with its latest date. The
// inner join drops phones that no customer has, and as LIMIT applies after the join, those do not
// use up places in the list.
ReadResult<QList<QVariantMap>> readNewestBuyers(QSqlDatabase connection, int limit) {
    return logged(
        dbrecords::selectResult(
            connection,
            QStringLiteral("SELECT u.id, u.name, u.phone, u.address, b.lastDate FROM "
                           "(SELECT phone, MAX(date) AS lastDate FROM StoreMainInvoices GROUP BY "
                           "phone) b INNER JOIN StoreUsers u ON u.phone = b.phone "
                           "ORDER BY b.lastDate DESC LIMIT ?"),
            {dbrecords::pageSize(limit)}),
        "Error fetching newest buyers: ");
}

// Both ends of the range count as inside it. DISTINCT is needed because the join gives a customer
// once for each sale in the range. The bounds go through padDate because dates compared as text
// need equal width: as text, 2024/9/5 comes after 2024/10/1.
ReadResult<QList<QVariantMap>> readUsersByDateRange(QSqlDatabase connection, const QString& from,
                                                    const QString& to) {
    return logged(
        dbrecords::selectResult(
            connection,
            QStringLiteral("SELECT DISTINCT u.id, u.name, u.phone, u.address FROM StoreUsers u "
                           "INNER JOIN StoreMainInvoices smi ON smi.phone = u.phone "
                           "WHERE smi.date >= ? AND smi.date <= ?"),
            {recordfields::padDate(from), recordfields::padDate(to)}),
        "Error fetching users by date range: ");
}

// The phones with debt are a set to test against, not a join, so a customer with five unpaid sales
// still comes back once.
ReadResult<QList<QVariantMap>> readUsersWithDebt(QSqlDatabase connection) {
    return logged(
        dbrecords::selectResult(
            connection,
            QStringLiteral(
                "SELECT DISTINCT u.id, u.name, u.address, u.phone FROM StoreUsers u "
                "WHERE u.phone IN (SELECT phone FROM StoreMainInvoices WHERE hasDebt = 1)")),
        "Error fetching users with debt: ");
}

}  // namespace

QList<QVariantMap> CustomerStore::getNewestBuyers(int limit) {
    return readNewestBuyers(_db.database(), limit).value;
}

QFuture<ReadResult<QList<QVariantMap>>> CustomerStore::getNewestBuyersAsync(int limit) {
    // The lambda copies its arguments because it may run after this method has returned. It must
    // use the connection it is handed and not _db.database(): Qt allows an SQL connection to be
    // used only on the thread that made it. The same holds for the other Async forms.
    return dbrecords::readOnWorker(
        _db, [limit](QSqlDatabase connection) { return readNewestBuyers(connection, limit); });
}

QList<QVariantMap> CustomerStore::getUsersByDateRange(const QString& from, const QString& to) {
    return readUsersByDateRange(_db.database(), from, to).value;
}

QFuture<ReadResult<QList<QVariantMap>>> CustomerStore::getUsersByDateRangeAsync(const QString& from,
                                                                                const QString& to) {
    return dbrecords::readOnWorker(_db, [from, to](QSqlDatabase connection) {
        return readUsersByDateRange(connection, from, to);
    });
}

QList<QVariantMap> CustomerStore::getUsersWithDebt() {
    return readUsersWithDebt(_db.database()).value;
}

QFuture<ReadResult<QList<QVariantMap>>> CustomerStore::getUsersWithDebtAsync() {
    return dbrecords::readOnWorker(_db, &readUsersWithDebt);
}

// The club credit is kept in the lottery column. A result of 0 does not tell an empty credit from
// an unknown phone; where a failed read matters, use checkClubCreditTake.
qint64 CustomerStore::getUserLotteryByPhone(const QString& phone) {
    const QVariant lottery =
        _db.selectValue(QStringLiteral("SELECT lottery FROM StoreUsers WHERE phone = ? LIMIT 1"),
                        {phone.trimmed()});
    return jsonnum::intOr(lottery, 0);
}

// Only reads: the credit is set beside the amount asked for, and nothing is taken until
// spendUserLottery. Look at take.read before take.credit, because the credit is also 0 when the
// read failed.
CustomerStore::ClubCreditTake CustomerStore::checkClubCreditTake(const QString& phone,
                                                                 qint64 amount) {
    ClubCreditTake take;
    take.asked = amount;
    bool ok = false;
    const QVariant credit =
        _db.selectValue(QStringLiteral("SELECT lottery FROM StoreUsers WHERE phone = ? LIMIT 1"),
                        {phone.trimmed()}, &ok);
    take.read = ok;
    take.credit = ok ? jsonnum::intOr(credit, 0) : 0;
    return take;
}

bool CustomerStore::spendUserLottery(const QString& phone, qint64 amount) {
    // An amount of zero or less is a success with no write; subtracting a negative one would raise
    // the credit. A blank phone is passed over too.
    if (amount <= 0 || phone.trimmed().isEmpty()) {
        return true;
    }
    // One statement reads and lowers the credit, so no other write can come between. The credit
    // stops at zero: spending 80 from 50 leaves 0, not -30. COALESCE turns a NULL credit into 0,
    // as NULL minus a number would stay NULL.
    return _db.exec(QStringLiteral("UPDATE StoreUsers SET lottery = MAX(0, COALESCE(CAST(lottery "
                                   "AS INTEGER), 0) - ?) WHERE phone = ?"),
                    {amount, phone.trimmed()});
}

WriteResult CustomerStore::increaseUserLotteryIfPossible(qint64 id, qint64 amount) {
    return _raiseLottery(QStringLiteral("id"), id, amount);
}

WriteResult CustomerStore::increaseUserLotteryByPhone(const QString& phone, qint64 amount) {
    return _raiseLottery(QStringLiteral("phone"), phone, amount);
}

// Reads the credit and writes the sum in one transaction, so two raises cannot both start from the
// same old value. A customer that is not found gives NothingToChange and still commits.
WriteResult CustomerStore::_raiseLottery(const QString& column, const QVariant& key,
                                         qint64 amount) {
    // `column` is one of two fixed names, never a value from outside.
    WriteResult result = WriteResult::NothingToChange;
    const bool ok = _db.transaction([&]() {
        bool readOk = false;
        const auto row = _db.selectFirst(
            QStringLiteral("SELECT id, lottery FROM StoreUsers WHERE %1 = ? LIMIT 1").arg(column),
            {key}, &readOk);
        if (!readOk) {
            return false;
        }
        if (!row) {
            return true;
        }
        const qint64 credit = jsonnum::intOr(row->value(QStringLiteral("lottery")), 0);
        // The row is written by the id just read, whichever column it was found by, so only that
        // one customer is raised even if several rows share the phone.
        result = _db.run(QStringLiteral("UPDATE StoreUsers SET lottery = ? WHERE id = ?"),
                         {credit + amount, row->value(QStringLiteral("id"))})
                     .written();
        // Returning false on a failed write rolls the transaction back, and the method then
        // reports Failed.
        return result != WriteResult::Failed;
    });
    return ok ? result : WriteResult::Failed;
}

// With an id, the transaction replaces the stored one of that id; without, the id is left out of
// the row so that the database gives one. The values are copied one by one, so other keys in the
// map never reach the table.
bool CustomerStore::insertOrUpdateTransaction(const QVariantMap& transaction) {
    QVariantMap row;
    if (transaction.contains(QStringLiteral("id"))) {
        row.insert(QStringLiteral("id"), transaction.value(QStringLiteral("id")));
    }
    row.insert(QStringLiteral("phone"), transaction.value(QStringLiteral("phone")));
    // A missing date stays null, so the NOT NULL column refuses the row.
    const QVariant date = transaction.value(QStringLiteral("date"));
    row.insert(QStringLiteral("date"),
               date.isNull() ? QVariant() : QVariant(recordfields::padDate(date.toString())));
    // A missing amount stays null here, as the date does, so it cannot pass for a real transaction
    // of 0.
    const QVariant amount = transaction.value(QStringLiteral("amount"));
    row.insert(QStringLiteral("amount"),
               amount.isNull() ? QVariant() : QVariant(jsonnum::intOr(amount, 0)));
    row.insert(QStringLiteral("transactionType"),
               transaction.value(QStringLiteral("transactionType")));
    // The map's key is invoiceIds while the column is invoiceId, and the value is stored as one
    // number. With none given it is 0.
    row.insert(QStringLiteral("invoiceId"),
               jsonnum::intOr(transaction.value(QStringLiteral("invoiceIds")), 0));
    row.insert(QStringLiteral("description"),
               transaction.value(QStringLiteral("description"), QString()).toString());
    return _db.insertMap(QStringLiteral("StoreUserTransactions"), row, DB::Conflict::Replace).ok;
}

// The LEFT JOIN keeps transactions that belong to no stored invoice; their invoiceSeqId and
// invoiceDeviceCode come back null. The id settles the order of transactions on the same date.
QList<QVariantMap> CustomerStore::getTransactionsByPhone(const QString& phone) {
    return _db.selectRows(
        QStringLiteral("SELECT t.*, i.seqId AS invoiceSeqId, i.deviceCode AS invoiceDeviceCode "
                       "FROM StoreUserTransactions t LEFT JOIN StoreMainInvoices i "
                       "ON t.invoiceId = i.id WHERE t.phone = ? ORDER BY t.date DESC, t.id DESC"),
        {phone});
}

// The offset counts rows, not pages: the second page of ten starts at 10. A failed read is logged
// and looks like an empty page to the caller.
QList<QVariantMap> CustomerStore::getInvoicesWithDebtByPhone(const QString& phone, int offset) {
    bool ok = false;
    const auto rows = _db.selectRows(
        QStringLiteral("SELECT id, seqId, date, time, debt, off, clubOff, allOrders, hasDebt, "
                       "paymentItems, isRegistered, deviceCode FROM StoreMainInvoices "
                       "WHERE phone = ? AND hasDebt = 1 ORDER BY date DESC, time DESC "
                       "LIMIT ? OFFSET ?"),
        {phone, kDebtPageSize, dbrecords::pageOffset(offset)}, &ok);
    if (!ok) {
        qWarning().noquote() << "Error: " + _db.lastError();
        return {};
    }
    return rows;
}

// Counts with the same condition as getInvoicesWithDebtByPhone, so the two agree on what is
// listed. A 0 can also mean that the read failed, which is logged.
int CustomerStore::countTotalInvoicesWithDebt(const QString& phone) {
    bool ok = false;
    const QVariant count = _db.selectValue(
        QStringLiteral(
            "SELECT COUNT(id) AS count FROM StoreMainInvoices WHERE phone = ? AND hasDebt = 1"),
        {phone}, &ok);
    if (!ok) {
        qWarning().noquote() << "Error counting total debt invoices: " + _db.lastError();
        return 0;
    }
    return int(jsonnum::intOr(count));
}

// Hands over the unpaid invoices in batches until onBatch returns false or the rows run out: 2500
// invoices come as 1000, 1000 and 500. The callback must not settle invoices on the way, since a
// row that leaves the condition shifts the rest and the next offset would skip some. The id at the
// end of the order keeps invoices of the same date and time in a fixed place between batches.
void CustomerStore::getAllInvoicesWithDebtByPhone(
    const QString& phone, const std::function<bool(const QList<QVariantMap>&)>& onBatch) {
    for (qint64 offset = 0;; offset += kDebtBatchSize) {
        bool ok = false;
        const auto batch = _db.selectRows(
            QStringLiteral("SELECT id, date, time, debt, off, clubOff, allOrders, hasDebt, "
                           "paymentItems FROM StoreMainInvoices WHERE phone = ? AND hasDebt = 1 "
                           "ORDER BY date DESC, time DESC, id DESC LIMIT ? OFFSET ?"),
            {phone, kDebtBatchSize, offset}, &ok);
        if (!ok) {
            qWarning().noquote() << "Error: " + _db.lastError();
            // An empty list tells the callback that the read failed. It has no other meaning,
            // because a customer without debts, or a last read that finds no more rows, ends the
            // walk without a call.
            onBatch({});
            return;
        }
        // The order of these tests matters: an empty batch is not handed over, and a short one is
        // handed over before it ends the walk. With exactly 2000 invoices a third read is needed
        // to find that nothing is left.
        if (batch.isEmpty() || !onBatch(batch) || batch.size() < kDebtBatchSize) {
            return;
        }
    }
}

namespace {

ReadResult<QList<QVariantMap>> readUserDebtInvoices(QSqlDatabase connection, const QString& phone) {
    return logged(
        dbrecords::selectResult(connection,
                                QStringLiteral("SELECT * FROM StoreMainInvoices WHERE "
                                               "phone = ? AND hasDebt = ? ORDER BY id DESC"),
                                {phone, 1}),
        "Error fetching debt invoices: ");
}

}  // namespace

// Holds a payment against the sales that are open at this moment: whether its amount fits what is
// owed, and which of the sales it means to settle are no longer open. It writes nothing. When the
// read fails, take comes back with its defaults, so read has to be checked first.
CustomerStore::BalanceTake CustomerStore::readBalanceTake(QSqlDatabase connection,
                                                          const QString& phone,
                                                          const BalancePayment& payment) {
    BalanceTake take;
    // A sale with no phone is stored with an empty one, never NULL: a null text binds as NULL.
    const QString key = phone.isNull() ? QStringLiteral("") : phone;
    const ReadResult<QList<QVariantMap>> open = readUserDebtInvoices(connection, key);
    if (!open.ok) {
        return take;
    }
    take.read = true;
    take.openSales = open.value;
    money::Total owed;
    QSet<qint64> openIds;
    for (const QVariantMap& row : open.value) {
        // Each sale adds at least 0, so one with a negative balance does not lower the debt of the
        // others: 300 and -50 give 300, not 250. A row whose debt cannot be worked out adds 0 as
        // well, but still counts as open.
        owed.add(std::max<qint64>(0, debtrules::owedOfRow(row).value_or(0)));
        openIds.insert(jsonnum::intOr(row.value(QStringLiteral("id"))));
    }
    take.owed = owed.value();
    // With 300 owed, amounts from 0 to 300 fit and 301 does not.
    take.amountFits = payment.amount >= 0 && payment.amount <= take.owed;
    // Collects the sales to be settled that are not open for this phone: with 7 and 8 open and a
    // payment for 7 and 9, closed holds 9.
    for (const qint64 id : payment.settled) {
        if (!openIds.contains(id)) {
            take.closed.append(id);
        }
    }
    return take;
}

CustomerStore::BalanceTake CustomerStore::checkBalanceTake(const QString& phone,
                                                           const BalancePayment& payment) {
    return readBalanceTake(_db.database(), phone, payment);
}

QFuture<ReadResult<CustomerStore::BalanceTake>> CustomerStore::checkBalanceTakeAsync(
    const QString& phone, const BalancePayment& payment) {
    return dbrecords::readOnWorker(_db, [phone, payment](QSqlDatabase connection) {
        // The future reports success even when the invoices could not be read; that failure shows
        // in the take's own read flag, just as with checkBalanceTake.
        return ReadResult<BalanceTake>::success(readBalanceTake(connection, phone, payment));
    });
}

QList<QVariantMap> CustomerStore::getUserDebtInvoices(const QString& phone) {
    return readUserDebtInvoices(_db.database(), phone).value;
}

QFuture<ReadResult<QList<QVariantMap>>> CustomerStore::getUserDebtInvoicesAsync(
    const QString& phone) {
    return dbrecords::readOnWorker(
        _db, [phone](QSqlDatabase connection) { return readUserDebtInvoices(connection, phone); });
}

// Finds the text in the name, phone or id. The name is lowered on the SQL side and the text here,
// so the two meet in one case. ESCAPE lets a backslash in the pattern make % and _ stand for
// themselves. No order is asked for, so which rows fit under the limit is up to the database.
QList<StoreUser> CustomerStore::getSuggestionsUsers(const QString& text, int limit) {
    const QString pattern = dbrecords::containsPattern(text.toLower());
    const auto rows = _db.selectRows(
        QStringLiteral("SELECT * FROM StoreUsers WHERE LOWER(name) LIKE ? ESCAPE '\\' "
                       "OR phone LIKE ? ESCAPE '\\' OR CAST(id AS TEXT) LIKE ? ESCAPE '\\' "
                       "LIMIT ?"),
        {pattern, pattern, pattern, dbrecords::pageSize(limit)});
    QList<StoreUser> users;
    users.reserve(rows.size());
    for (const QVariantMap& row : rows) {
        users.append(StoreUser::fromMap(row));
    }
    return users;
}

QList<StoreMainInvoice> CustomerStore::getInvoicesByPhoneWithPaging(const QString& phone,
                                                                    int offset) {
    const auto rows = _db.selectRows(
        QStringLiteral(
            "SELECT * FROM StoreMainInvoices WHERE phone = ? ORDER BY id DESC LIMIT ? OFFSET ?"),
        {phone.trimmed(), kCustomerInvoicesPageSize, dbrecords::pageOffset(offset)});
    QList<StoreMainInvoice> invoices;
    invoices.reserve(rows.size());
    for (const auto& row : rows) {
        invoices.append(StoreMainInvoice::fromMap(row));
    }
    return invoices;
}

namespace {

constexpr int kCustomerListPageSize = 50;

// The three orders of the customer list; ties fall to the name, then the row id, so a page
// boundary never splits or repeats a customer.
QString customerOrderBy(CustomerStore::CustomerOrder order) {
    // totalPurchase is the alias that both queries of customerSelect give to their sum, so the
    // name has to change in both places or in neither.
    switch (order) {
        case CustomerStore::CustomerOrder::MostPurchase:
            return QStringLiteral("totalPurchase DESC, su.name COLLATE NOCASE ASC, su.id ASC");
        case CustomerStore::CustomerOrder::LeastPurchase:
            return QStringLiteral("totalPurchase ASC, su.name COLLATE NOCASE ASC, su.id ASC");
        case CustomerStore::CustomerOrder::Alphabet:
            break;
    }
    return QStringLiteral("su.name COLLATE NOCASE ASC, su.id ASC");
}

// The name order walks the name index and sums only the rows it returns; the purchase orders
// need every total first, summed once per phone from the phone index.
QString customerSelect(CustomerStore::CustomerOrder order, const QString& where) {
    // The where text goes straight into the SQL, so it must be a fixed clause with marks for its
    // values. It ends with the order, which lets callers add LIMIT after it. A customer with no
    // sales gets a total of 0 in both forms: COALESCE replaces the NULL sum, and the LEFT JOIN
    // further down keeps the customer in the list.
    if (order == CustomerStore::CustomerOrder::Alphabet) {
        return QStringLiteral(
                   "SELECT su.*, (SELECT COALESCE(SUM(smi.finalPrice), 0) FROM "
                   "StoreMainInvoices smi WHERE smi.phone = su.phone) AS totalPurchase "
                   "FROM StoreUsers su ") +
               where + QStringLiteral(" ORDER BY ") + customerOrderBy(order);
    }
    return QStringLiteral(
               "SELECT su.*, COALESCE(t.total, 0) AS totalPurchase FROM StoreUsers su "
               "LEFT JOIN (SELECT phone, SUM(finalPrice) AS total FROM "
               "StoreMainInvoices GROUP BY phone) t ON t.phone = su.phone ") +
           where + QStringLiteral(" ORDER BY ") + customerOrderBy(order);
}

// Turns rows into customers for the three list readers. Unlike logged, it has to build a new
// failure, since the type of the value changes, and it carries the error text over.
ReadResult<QList<StoreUser>> usersOf(ReadResult<QList<QVariantMap>> rows, const char* what) {
    if (!rows.ok) {
        qWarning().noquote() << QString::fromUtf8(what) + rows.error;
        return ReadResult<QList<StoreUser>>::failure(rows.error);
    }
    QList<StoreUser> users;
    users.reserve(rows.value.size());
    for (const auto& row : std::as_const(rows.value)) {
        users.append(StoreUser::fromMap(row, false));
    }
    return ReadResult<QList<StoreUser>>::success(users);
}

ReadResult<QList<StoreUser>> readCustomerPage(QSqlDatabase connection,
                                              CustomerStore::CustomerOrder order, int offset) {
    return usersOf(
        dbrecords::selectResult(
            connection, customerSelect(order, QString()) + QStringLiteral(" LIMIT ? OFFSET ?"),
            {kCustomerListPageSize, dbrecords::pageOffset(offset)}),
        "Error loading page: ");
}

// The customers numbered after `seqIdAbove` in the order, then the first `count` of the others.
ReadResult<QList<StoreUser>> readCustomersAgain(QSqlDatabase connection,
                                                CustomerStore::CustomerOrder order,
                                                qint64 seqIdAbove, int count) {
    // Customers numbered above seqIdAbove are read without a limit and put first, so a reload
    // shows all the new ones without pushing out those already listed. With seqIdAbove 40, count
    // 100 and new customers 41 and 42, up to 102 come back, each part sorted on its own.
    ReadResult<QList<StoreUser>> newer = usersOf(
        dbrecords::selectResult(
            connection, customerSelect(order, QStringLiteral("WHERE su.seqId > ?")), {seqIdAbove}),
        "Error reading new customers: ");
    if (!newer.ok) {
        return newer;
    }
    // A customer without a number is asked for by IS NULL because a comparison with NULL is never
    // true, and it would otherwise be in neither part. A negative count becomes 0, since SQLite
    // takes a negative LIMIT as no limit.
    const ReadResult<QList<StoreUser>> others = usersOf(
        dbrecords::selectResult(
            connection,
            customerSelect(order, QStringLiteral("WHERE su.seqId IS NULL OR su.seqId <= ?")) +
                QStringLiteral(" LIMIT ?"),
            {seqIdAbove, std::max(0, count)}),
        "Error reading customers: ");
    if (!others.ok) {
        return others;
    }
    newer.value.append(others.value);
    return newer;
}

// The pattern is used as it comes: the caller puts in the % signs and lowers the letters to match
// LOWER(name). There is no ESCAPE, so % and _ in it act as wildcards. At most one page of matches
// comes back, with no offset to ask for more.
ReadResult<QList<StoreUser>> readCustomerSearch(QSqlDatabase connection, const QString& pattern,
                                                CustomerStore::CustomerOrder order) {
    return usersOf(
        dbrecords::selectResult(
            connection,
            customerSelect(order, QStringLiteral("WHERE LOWER(su.name) LIKE ? OR su.phone LIKE ? "
                                                 "OR su.id LIKE ?")) +
                QStringLiteral(" LIMIT ?"),
            {pattern, pattern, pattern, kCustomerListPageSize}),
        "Error searching customers: ");
}

}  // namespace

// The match is exact, case included; an unknown or empty key gives the alphabetical order.
CustomerStore::CustomerOrder CustomerStore::customerOrderFromKey(const QString& key) {
    if (key == QLatin1String("most_purchase")) {
        return CustomerOrder::MostPurchase;
    }
    if (key == QLatin1String("least_purchase")) {
        return CustomerOrder::LeastPurchase;
    }
    return CustomerOrder::Alphabet;
}

ReadResult<QList<StoreUser>> CustomerStore::readStoreUsersPage(CustomerOrder order, int offset) {
    return readCustomerPage(_db.database(), order, offset);
}

QFuture<ReadResult<QList<StoreUser>>> CustomerStore::readStoreUsersPageAsync(CustomerOrder order,
                                                                             int offset) {
    return dbrecords::readOnWorker(_db, [order, offset](QSqlDatabase connection) {
        return readCustomerPage(connection, order, offset);
    });
}

QFuture<ReadResult<QList<StoreUser>>> CustomerStore::readStoreUsersAgainAsync(CustomerOrder order,
                                                                              qint64 seqIdAbove,
                                                                              int count) {
    return dbrecords::readOnWorker(_db, [order, seqIdAbove, count](QSqlDatabase connection) {
        return readCustomersAgain(connection, order, seqIdAbove, count);
    });
}

// The result can serve as seqIdAbove for readStoreUsersAgainAsync, to find the customers added
// after this moment. The error is passed on, so a failed read does not pass for a store without
// numbers.
ReadResult<qint64> CustomerStore::readLastSeqId() {
    bool ok = false;
    const QVariant last =
        _db.selectValue(QStringLiteral("SELECT MAX(seqId) FROM StoreUsers"), {}, &ok);
    return ok ? ReadResult<qint64>::success(jsonnum::intOr(last))
              : ReadResult<qint64>::failure(_db.lastError());
}

ReadResult<QList<StoreUser>> CustomerStore::searchStoreUsers(const QString& pattern,
                                                             CustomerOrder order) {
    return readCustomerSearch(_db.database(), pattern, order);
}

QFuture<ReadResult<QList<StoreUser>>> CustomerStore::searchStoreUsersAsync(const QString& pattern,
                                                                           CustomerOrder order) {
    return dbrecords::readOnWorker(_db, [pattern, order](QSqlDatabase connection) {
        return readCustomerSearch(connection, pattern, order);
    });
}

// A phone without invoices gives a count and a sum of 0, while nullopt means that the read failed.
// The net price is worked out from the order lines of each invoice, which is why the rows are read
// whole instead of summed in SQL.
std::optional<CustomerStore::PhoneInvoiceTotals> CustomerStore::getPhoneInvoiceTotals(
    const QString& phone) {
    bool ok = false;
    const QList<QVariantMap> rows = _db.selectRows(
        QStringLiteral("SELECT allOrders, finalPrice, off, clubOff FROM StoreMainInvoices "
                       "WHERE phone = ?"),
        {phone.trimmed()}, &ok);
    if (!ok) {
        return std::nullopt;
    }
    // What the customer paid: each invoice's lines after every discount, never its list prices.
    money::Total paid;
    for (const QVariantMap& row : rows) {
        const QVariant lines = row.value(QStringLiteral("allOrders"));
        paid.add(
            salereport::invoiceFigures(lines.isNull() ? QString() : lines.toString(),
                                       jsonnum::realOr(row.value(QStringLiteral("finalPrice"))),
                                       jsonnum::truncatedOr(row.value(QStringLiteral("off"))),
                                       jsonnum::truncatedOr(row.value(QStringLiteral("clubOff"))))
                .netPrice);
    }
    return PhoneInvoiceTotals{qint64(rows.size()), paid.value()};
}

// A mark in UnsettledSaleCustomers is kept by id and phone, so a customer whose phone changes here
// no longer matches its mark and counts as settled.
bool CustomerStore::updateStoreUserDetails(qint64 id, const QString& name, const QString& phone,
                                           const QString& address) {
    // Only the details the broadcast carries: number, selection and club credit stay.
    return _db.exec(
        QStringLiteral("UPDATE StoreUsers SET name = ?, phone = ?, address = ? WHERE id = ?"),
        {name, phone, address, id});
}

// Unlike moveStoreUser, this leaves the mark at the old id. It then no longer matches the
// customer, which counts as settled under the new number.
bool CustomerStore::renumberStoreUser(qint64 fromId, qint64 toId) {
    return _db.exec(QStringLiteral("UPDATE StoreUsers SET id = ? WHERE id = ?"), {toId, fromId});
}

// Runs the same reader as the Async form, here on the main connection; a failed read is not told
// apart, as only the value is passed on.
QList<QVariantMap> CustomerStore::getUsersByProductId(qint64 productId, int limit) {
    return soldlinereads::readUsersByProductId(_db.database(), productId, limit).value;
}

QFuture<ReadResult<QList<QVariantMap>>> CustomerStore::getUsersByProductIdAsync(qint64 productId,
                                                                                int limit) {
    return dbrecords::readOnWorker(_db, [productId, limit](QSqlDatabase connection) {
        return soldlinereads::readUsersByProductId(connection, productId, limit);
    });
}
