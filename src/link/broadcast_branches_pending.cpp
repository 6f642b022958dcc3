// Stand-ins for the branches not written yet: each logs the kind and applies nothing.
// Every definition here is removed as its real branch lands.
#include "link/broadcast_branches.h"

#include <QDebug>

namespace broadcast {

namespace {

// Shared body of the branches below: prints the kind from the context, without quotes, and reports
// that nothing was applied. It reads neither the data nor the running number, writes nothing to
// the database and raises no event through the context. The handler therefore commits a
// transaction without branch changes and has no events to pass on.
BranchResult pending(const BroadcastContext& ctx) {
    qDebug().noquote() << "Broadcast kind not handled yet:" << ctx.kind;
    // NotApplied matters here. For a live broadcast the handler records the running number only on
    // Applied, so with this answer number 12 stays unrecorded and a second delivery of 12 reaches
    // the branch again. An entry of a backlog replay is recorded whatever is returned.
    return BranchResult::NotApplied;
}

}  // namespace

// This function and those after it have external linkage, because the kinds table takes their
// addresses from another source file. A real branch must therefore keep the same name, namespace
// and signature, and its definition here must go in the same change: two definitions clash at link
// time, none leaves the table's reference unresolved.
BranchResult addMainOrder(const BroadcastContext& ctx) {
    return pending(ctx);
}

BranchResult storeEmployeeActionBroadcast(const BroadcastContext& ctx) {
    return pending(ctx);
}

BranchResult resetTurn(const BroadcastContext& ctx) {
    return pending(ctx);
}

BranchResult updateTurnResetTime(const BroadcastContext& ctx) {
    return pending(ctx);
}

BranchResult addOrder(const BroadcastContext& ctx) {
    return pending(ctx);
}

BranchResult approveOrder(const BroadcastContext& ctx) {
    return pending(ctx);
}

BranchResult deleteOrder(const BroadcastContext& ctx) {
    return pending(ctx);
}

BranchResult addOrderToInvoices(const BroadcastContext& ctx) {
    return pending(ctx);
}

BranchResult addPreMainInvoiceToMainInvoices(const BroadcastContext& ctx) {
    return pending(ctx);
}

BranchResult editMainOrder(const BroadcastContext& ctx) {
    return pending(ctx);
}

BranchResult editInvoiceOrders(const BroadcastContext& ctx) {
    return pending(ctx);
}

BranchResult addCheck(const BroadcastContext& ctx) {
    return pending(ctx);
}

BranchResult editCheck(const BroadcastContext& ctx) {
    return pending(ctx);
}

BranchResult addNewProviderOrder(const BroadcastContext& ctx) {
    return pending(ctx);
}

BranchResult addProvider(const BroadcastContext& ctx) {
    return pending(ctx);
}

BranchResult changeCheckSituation(const BroadcastContext& ctx) {
    return pending(ctx);
}

BranchResult updateProviderName(const BroadcastContext& ctx) {
    return pending(ctx);
}

BranchResult updateStoreProduct(const BroadcastContext& ctx) {
    return pending(ctx);
}

BranchResult deleteMainStoreInvoice(const BroadcastContext& ctx) {
    return pending(ctx);
}

BranchResult payMainStoreInvoice(const BroadcastContext& ctx) {
    return pending(ctx);
}

BranchResult addStoreProduct(const BroadcastContext& ctx) {
    return pending(ctx);
}

BranchResult payMultiInvoice(const BroadcastContext& ctx) {
    return pending(ctx);
}

BranchResult addNewExpense(const BroadcastContext& ctx) {
    return pending(ctx);
}

BranchResult addNewReminder(const BroadcastContext& ctx) {
    return pending(ctx);
}

BranchResult updateReminder(const BroadcastContext& ctx) {
    return pending(ctx);
}

BranchResult deleteReminder(const BroadcastContext& ctx) {
    return pending(ctx);
}

BranchResult addNewStoreUser(const BroadcastContext& ctx) {
    return pending(ctx);
}

BranchResult deleteCheck(const BroadcastContext& ctx) {
    return pending(ctx);
}

BranchResult deleteExpense(const BroadcastContext& ctx) {
    return pending(ctx);
}

// Two entries of the kinds table lead here, "addInitStoreProduct" and "updateInitStoreProduct".
// The function itself can't tell which was matched except through ctx.kind, which the log line in
// pending prints.
BranchResult addOrUpdateInitStoreProduct(const BroadcastContext& ctx) {
    return pending(ctx);
}

BranchResult deleteStoreProduct(const BroadcastContext& ctx) {
    return pending(ctx);
}

BranchResult deleteMultipleStoreProducts(const BroadcastContext& ctx) {
    return pending(ctx);
}

BranchResult bulkIncreasePrice(const BroadcastContext& ctx) {
    return pending(ctx);
}

BranchResult editStoreUser(const BroadcastContext& ctx) {
    return pending(ctx);
}

BranchResult editStoreProfile(const BroadcastContext& ctx) {
    return pending(ctx);
}

BranchResult updateProductSerial(const BroadcastContext& ctx) {
    return pending(ctx);
}

BranchResult updateWinnersLottery(const BroadcastContext& ctx) {
    return pending(ctx);
}

BranchResult payDocument(const BroadcastContext& ctx) {
    return pending(ctx);
}

// Like its neighbours this only logs: no notification is shown and no message goes out from here.
BranchResult sendSMS(const BroadcastContext& ctx) {
    return pending(ctx);
}

BranchResult saveFormula(const BroadcastContext& ctx) {
    return pending(ctx);
}

BranchResult addStoreUserTransaction(const BroadcastContext& ctx) {
    return pending(ctx);
}

BranchResult addInitFactorCheck(const BroadcastContext& ctx) {
    return pending(ctx);
}

BranchResult deleteInitCheck(const BroadcastContext& ctx) {
    return pending(ctx);
}

BranchResult editFactorCheck(const BroadcastContext& ctx) {
    return pending(ctx);
}

BranchResult editStoreProductCountByFormula(const BroadcastContext& ctx) {
    return pending(ctx);
}

BranchResult editStoreProductCount(const BroadcastContext& ctx) {
    return pending(ctx);
}

BranchResult printInPc(const BroadcastContext& ctx) {
    return pending(ctx);
}
}  // namespace broadcast
