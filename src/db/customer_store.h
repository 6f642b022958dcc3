#pragma once

#include "db/read_result.h"
#include "db/write_result.h"
#include "models/store_main_invoice.h"
#include "models/store_user.h"

#include <QFuture>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

class DB;

// The customers, their transactions and their debts.
// Made where needed over the one connection: CustomerStore(DB::instance()).<read or write>.
class CustomerStore {
public:
    explicit CustomerStore(DB& db);

    std::optional<StoreUser> getStoreUserByPhone(const QString& phone);
    std::optional<StoreUser> getStoreUserById(qint64 id);
    // Writes the customer, numbering it (next seqId) when its seqId is 0.
    [[nodiscard]] bool insertStoreUser(const StoreUser& user);
    [[nodiscard]] bool updateStoreUser(qint64 id, const QString& name, const QString& address);
    // Name, phone and address only: number, selection and club credit stay as stored.
    [[nodiscard]] bool updateStoreUserDetails(qint64 id, const QString& name, const QString& phone,
                                              const QString& address);
    // The counter's customer of a sale not broadcast yet, when no stored customer has the phone:
    // made under `preferredId`, else the next free id (a stored customer is never replaced), and
    // kept as unsettled until settleSaleCustomer. NothingToChange for an empty phone or one a
    // customer already has.
    WriteResult addSaleCustomer(const QString& phone, const QString& name, const QString& address,
                                qint64 preferredId);
    // A broadcast sale's customer, applied in the broadcasts' order as the server numbers it:
    // the first id from `preferredId` that no settled customer holds. An unsettled customer of
    // another phone on that id moves to the next free id; this phone's unsettled one takes the
    // id and is settled; otherwise a new customer is made. NothingToChange for an empty phone or
    // a settled customer of the phone.
    WriteResult settleSaleCustomer(const QString& phone, const QString& name, qint64 preferredId);
    // Gives a stored customer another id (the server's for one saved here first); the rest stays.
    [[nodiscard]] bool renumberStoreUser(qint64 fromId, qint64 toId);
    // 30 customers per page, largest id first.
    QList<StoreUser> getPagedUsers(int page);
    static QList<StoreUser> parseUsersFromDB(const QList<QVariantMap>& rows);
    // The customer aggregations read many invoices (tens to hundreds of ms on a large store):
    // screens call their Async forms, which read on a worker connection.
    QList<QVariantMap> getNewestBuyers(int limit);
    QFuture<ReadResult<QList<QVariantMap>>> getNewestBuyersAsync(int limit);
    QList<QVariantMap> getUsersByDateRange(const QString& from, const QString& to);
    QFuture<ReadResult<QList<QVariantMap>>> getUsersByDateRangeAsync(const QString& from,
                                                                     const QString& to);
    QList<QVariantMap> getUsersByProductId(qint64 productId, int limit);
    QFuture<ReadResult<QList<QVariantMap>>> getUsersByProductIdAsync(qint64 productId, int limit);
    qint64 getUserLotteryByPhone(const QString& phone);

    // ---- The customer's club credit: the one bound on spending it ----
    // A club discount of `amount` taken from the credit of the customer of `phone` as stored now:
    // it fits when it is no amount (0 or less) or no more than that credit. Every action that
    // spends club credit asks this when the person acts, and the device's own write of a sale
    // asks it inside that write's transaction.
    struct ClubCreditTake {
        bool read = false;  // false: the credit could not be read; nothing may be spent
        qint64 credit = 0;  // the credit stored now (0 for no such customer)
        qint64 asked = 0;
        bool fits() const { return read && (asked <= 0 || asked <= credit); }
    };
    ClubCreditTake checkClubCreditTake(const QString& phone, qint64 amount);
    // Takes a club discount used in a sale off the customer's credit (never below 0); nothing for
    // no amount or a phone no customer has.
    [[nodiscard]] bool spendUserLottery(const QString& phone, qint64 amount);
    // Adds to the club credit of a customer stored here (NothingToChange for any other).
    WriteResult increaseUserLotteryIfPossible(qint64 id, qint64 amount);
    // The same for the customer of a phone.
    WriteResult increaseUserLotteryByPhone(const QString& phone, qint64 amount);
    [[nodiscard]] bool insertOrUpdateTransaction(const QVariantMap& transaction);
    QList<QVariantMap> getTransactionsByPhone(const QString& phone);
    QList<QVariantMap> getUsersWithDebt();
    QFuture<ReadResult<QList<QVariantMap>>> getUsersWithDebtAsync();
    // A page of 10 credit invoices of the phone, newest first.
    QList<QVariantMap> getInvoicesWithDebtByPhone(const QString& phone, int offset);
    int countTotalInvoicesWithDebt(const QString& phone);
    // Every credit invoice of the phone in batches of 1000, handed to `onBatch` as they are
    // read; `onBatch` returns false to stop. A failed batch is handed on as one empty list.
    void getAllInvoicesWithDebtByPhone(
        const QString& phone, const std::function<bool(const QList<QVariantMap>&)>& onBatch);
    QList<QVariantMap> getUserDebtInvoices(const QString& phone);

    // ---- The customer's balance: the one bound on paying against it ----
    // A payment against the credit sales of `phone` as they are stored now: an amount spread
    // over them (a payment document) must be no more than what they still owe together; a
    // settlement of chosen sales needs each of them still open. Every action that pays against
    // a customer's balance asks this when the person acts, on the rows it then spreads or sends.
    struct BalancePayment {
        qint64 amount = 0;      // an amount to spread (0: none)
        QList<qint64> settled;  // sales to settle in full (none: no settlement)
    };
    struct BalanceTake {
        bool read = false;             // false: the sales could not be read; nothing may go
        QList<QVariantMap> openSales;  // the phone's open credit sales, newest id first
        qint64 owed = 0;               // what they still owe together
        bool amountFits = false;       // the amount is within `owed`
        QList<qint64> closed;          // settled sales no longer open as stored now
        bool fits() const { return read && amountFits && closed.isEmpty(); }
    };
    static BalanceTake readBalanceTake(QSqlDatabase connection, const QString& phone,
                                       const BalancePayment& payment);
    BalanceTake checkBalanceTake(const QString& phone, const BalancePayment& payment);
    // On a worker connection (not ok: the connection could not open).
    QFuture<ReadResult<BalanceTake>> checkBalanceTakeAsync(const QString& phone,
                                                           const BalancePayment& payment);
    // The same on a worker connection: the debts screen's payment total and spreading read it.
    QFuture<ReadResult<QList<QVariantMap>>> getUserDebtInvoicesAsync(const QString& phone);
    // Customers whose lower-case name, phone or id holds `text` (as itself, no wildcards), at
    // most `limit`.
    QList<StoreUser> getSuggestionsUsers(const QString& text, int limit);
    // 50 invoices of the (trimmed) phone per page, largest id first.
    QList<StoreMainInvoice> getInvoicesByPhoneWithPaging(const QString& phone, int offset);

    // The customer list: 50 customers per page with the sum of every invoice of their phone,
    // in one of three fixed orders (ties by name, then id, so pages never overlap). The name
    // order reads only the page's sums (indexed, for the UI thread); the purchase orders rank
    // every total and belong on a worker (the Async form).
    enum class CustomerOrder { Alphabet, MostPurchase, LeastPurchase };
    // "most_purchase", "least_purchase"; any other key is the name order.
    static CustomerOrder customerOrderFromKey(const QString& key);
    ReadResult<QList<StoreUser>> readStoreUsersPage(CustomerOrder order, int offset);
    QFuture<ReadResult<QList<StoreUser>>> readStoreUsersPageAsync(CustomerOrder order, int offset);
    // The list read again as the store stands: the customers numbered after `seqIdAbove` (made
    // since the list began), then the first `count` of the others, each part in the order.
    QFuture<ReadResult<QList<StoreUser>>> readStoreUsersAgainAsync(CustomerOrder order,
                                                                   qint64 seqIdAbove, int count);
    // The highest customer number (indexed), 0 for none.
    ReadResult<qint64> readLastSeqId();
    // At most 50 customers whose lower-case name, phone or row id is LIKE `pattern` (bound as a
    // value; its "%" and "_" act as wildcards), in the order given. Scans the customers, so on a
    // worker.
    QFuture<ReadResult<QList<StoreUser>>> searchStoreUsersAsync(const QString& pattern,
                                                                CustomerOrder order);
    ReadResult<QList<StoreUser>> searchStoreUsers(const QString& pattern, CustomerOrder order);
    // How many invoices the (trimmed) phone has and what they came to after every discount.
    struct PhoneInvoiceTotals {
        qint64 count = 0;
        qint64 sum = 0;
    };
    std::optional<PhoneInvoiceTotals> getPhoneInvoiceTotals(const QString& phone);

private:
    // A write of a sale's customer: NothingToChange for an empty phone, else `body` (which sets
    // the result) in one transaction with the table of unsettled customers made; Failed when
    // either fails.
    WriteResult _writeSaleCustomer(const QString& phone,
                                   const std::function<bool(WriteResult& result)>& body);
    WriteResult _raiseLottery(const QString& column, const QVariant& key, qint64 amount);

    DB& _db;
};
