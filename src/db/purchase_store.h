#pragma once

#include "db/read_result.h"
#include "models/invoice_models.h"
#include "models/store_check.h"
#include "models/store_provider.h"

#include <QFuture>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

class DB;

// Purchase invoices, suppliers and supplier orders.
// Made where needed over the one connection: PurchaseStore(DB::instance()).<read or write>.
class PurchaseStore {
public:
    explicit PurchaseStore(DB& db);

    [[nodiscard]] bool addStoreCheck(const StoreCheck& check);
    [[nodiscard]] bool updateStoreCheckById(qint64 id, const QString& code, const QString& date,
                                            const QString& description, const QString& factorCode,
                                            qint64 price, qint64 storeProviderId);
    [[nodiscard]] bool updateCheckLogs(qint64 id, const QString& allLogs);
    [[nodiscard]] bool updateCheckIsPassed(qint64 id);

    // ---- A supplier's balance: the one bound on paying a purchase's debt or cheque ----
    // The purchase `checkId` as stored now: a payment fits only while it is stored open (not
    // paid meanwhile on another device, not deleted, and one that has a debt or cheque at
    // all). Every action that pays a supplier's debt asks this when the person acts, and the
    // device's own write of a cheque's state asks it inside that write's transaction.
    struct SupplierDebtTake {
        bool read = false;   // false: the purchase could not be read; nothing may go
        bool found = false;  // the purchase is stored
        qint64 isPassed = StoreCheck::kNone;
        bool fits() const { return read && found && isPassed == StoreCheck::kOpen; }
    };
    SupplierDebtTake checkSupplierPayment(qint64 checkId);
    [[nodiscard]] bool deleteStoreCheck(qint64 id);
    std::optional<StoreCheck> getStoreCheckById(qint64 id);
    QList<StoreCheck> getAllStoreChecks();
    QList<StoreCheck> getAllStoreChecksByProviderId(qint64 providerId);
    // The same reads on a connection of their own, for a worker thread: the supplier chart reads
    // every purchase, a supplier's detail all of its purchases. Not ok when the read failed.
    static ReadResult<QList<StoreCheck>> readStoreChecks(QSqlDatabase connection,
                                                         std::optional<qint64> providerId);
    QFuture<ReadResult<QList<StoreCheck>>> getAllStoreChecksAsync();
    // The purchases registered on `day` ("YYYY-MM-DD") or later, and every one whose registration
    // is written with "/" (such a text does not sort as a date); the caller still checks each date.
    static ReadResult<QList<StoreCheck>> readStoreChecksAddedSince(QSqlDatabase connection,
                                                                   const QString& day);
    QFuture<ReadResult<QList<StoreCheck>>> getStoreChecksAddedSinceAsync(const QString& day);
    QFuture<ReadResult<QList<StoreCheck>>> getAllStoreChecksByProviderIdAsync(qint64 providerId);
    // Every supplier, or why they could not be read.
    ReadResult<QList<StoreProvider>> readAllStoreProviders();
    [[nodiscard]] bool addStoreProvider(const StoreProvider& provider);
    [[nodiscard]] bool updateStoreProviderName(qint64 id, const QString& name);
    QList<StoreProvider> getAllStoreProviders();
    std::optional<StoreProvider> getStoreProviderById(qint64 id);
    bool doesStoreProviderExistByName(const QString& name);
    [[nodiscard]] bool insertInvoiceModel(const InvoiceModels& order);
    QList<InvoiceModels> getAllInvoiceModels();
    // The same rows with the columns the order lists show (not the payment and cancellation
    // columns), or why they could not be read: the supplier-order screens keep what they showed
    // when the read fails, and show an empty table as such.
    ReadResult<QList<InvoiceModels>> readAllInvoiceModels();
    QFuture<ReadResult<QList<InvoiceModels>>> readAllInvoiceModelsAsync();
    [[nodiscard]] bool updateInvoiceSituation(qint64 id);
    // Rows removed; -1 when the delete failed.
    [[nodiscard]] int deleteInvoiceModel(qint64 id);

private:
    DB& _db;
};
