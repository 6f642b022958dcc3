#pragma once

#include "bus/event_outlet.h"

#include <QString>
#include <QVariantMap>

#include <stdexcept>

// The branches of the broadcast handler: one function per broadcast kind. The frame
// (BroadcastHandler) picks the branch by the kind name, runs it together with the write of the
// broadcast's running number inside one database transaction, and holds the branch's events
// back until that transaction has committed.
namespace broadcast {

// What one broadcast hands its branch. `data` is the frame's own copy of the broadcast.
struct BroadcastContext {
    const QVariantMap& data;
    // Raise the branch's events here; they reach the bus only when the branch succeeds.
    EventOutlet& service;
    // This device's identity on the link.
    QString deviceId;
    // True for an entry of a backlog replay (the replay stores the marker itself).
    bool isTemp = false;
    // The kind the frame matched ("message", or "type" when "message" is absent).
    QString kind;
    // The server's running number of this broadcast (the backlog entry's id, else its
    // "temporaryId"); 0 when it carries none. Orders the stock counts it brings.
    qint64 runningNumber = 0;

    // The broadcast's "deviceId" equals this device's identity as exact text; a broadcast
    // without "deviceId" is never sent by this device.
    bool sentByThisDevice() const;
};

enum class BranchResult {
    // The broadcast was applied: the frame stores its "temporaryId" (unless isTemp).
    Applied,
    // Nothing to record (a rejected sale, or a kind not handled yet): the events still go out,
    // but the running number is not stored.
    NotApplied,
};

// A branch throws this (or any std::exception) to reject the broadcast: everything it wrote is
// rolled back, its events are dropped and its running number is not stored.
class BroadcastError : public std::runtime_error {
public:
    explicit BroadcastError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

using Branch = BranchResult (*)(const BroadcastContext& ctx);

// Sales, queue numbers, the SMS notice and printing (broadcasts_sales.cpp); table orders
// (broadcasts_table_orders.cpp); payments (broadcasts_payments.cpp).
BranchResult addMainOrder(const BroadcastContext& ctx);
BranchResult resetTurn(const BroadcastContext& ctx);
BranchResult updateTurnResetTime(const BroadcastContext& ctx);
BranchResult addOrder(const BroadcastContext& ctx);
BranchResult approveOrder(const BroadcastContext& ctx);
BranchResult deleteOrder(const BroadcastContext& ctx);
BranchResult addOrderToInvoices(const BroadcastContext& ctx);
BranchResult addPreMainInvoiceToMainInvoices(const BroadcastContext& ctx);
BranchResult editMainOrder(const BroadcastContext& ctx);
BranchResult editInvoiceOrders(const BroadcastContext& ctx);
BranchResult deleteMainStoreInvoice(const BroadcastContext& ctx);
BranchResult payMainStoreInvoice(const BroadcastContext& ctx);
BranchResult payMultiInvoice(const BroadcastContext& ctx);
BranchResult payDocument(const BroadcastContext& ctx);
BranchResult sendSMS(const BroadcastContext& ctx);
BranchResult addStoreUserTransaction(const BroadcastContext& ctx);
BranchResult printInPc(const BroadcastContext& ctx);

// Purchases, suppliers, raw materials and stock.
BranchResult addCheck(const BroadcastContext& ctx);
BranchResult editCheck(const BroadcastContext& ctx);
BranchResult addNewProviderOrder(const BroadcastContext& ctx);
BranchResult addProvider(const BroadcastContext& ctx);
BranchResult changeCheckSituation(const BroadcastContext& ctx);
BranchResult updateProviderName(const BroadcastContext& ctx);
BranchResult deleteCheck(const BroadcastContext& ctx);
BranchResult addOrUpdateInitStoreProduct(
    const BroadcastContext&
        ctx);  // "addInitStoreProduct" and "updateInitStoreProduct": tells them apart by ctx.kind
BranchResult saveFormula(const BroadcastContext& ctx);
BranchResult addInitFactorCheck(const BroadcastContext& ctx);
BranchResult deleteInitCheck(const BroadcastContext& ctx);
BranchResult editFactorCheck(const BroadcastContext& ctx);
BranchResult editStoreProductCountByFormula(const BroadcastContext& ctx);
BranchResult editStoreProductCount(const BroadcastContext& ctx);

// Catalogue, customers, expenses, reminders, staff and profile.
BranchResult storeEmployeeActionBroadcast(const BroadcastContext& ctx);
BranchResult updateStoreProduct(const BroadcastContext& ctx);
BranchResult addStoreProduct(const BroadcastContext& ctx);
BranchResult addNewExpense(const BroadcastContext& ctx);
BranchResult addNewReminder(const BroadcastContext& ctx);
BranchResult updateReminder(const BroadcastContext& ctx);
BranchResult deleteReminder(const BroadcastContext& ctx);
BranchResult addNewStoreUser(const BroadcastContext& ctx);
BranchResult deleteExpense(const BroadcastContext& ctx);
BranchResult deleteStoreProduct(const BroadcastContext& ctx);
BranchResult deleteMultipleStoreProducts(const BroadcastContext& ctx);
BranchResult bulkIncreasePrice(const BroadcastContext& ctx);
BranchResult editStoreUser(const BroadcastContext& ctx);
BranchResult editStoreProfile(const BroadcastContext& ctx);
BranchResult updateProductSerial(const BroadcastContext& ctx);
BranchResult updateWinnersLottery(const BroadcastContext& ctx);

}  // namespace broadcast
