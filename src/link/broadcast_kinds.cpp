/*
 * Holds the table that links the kind text of a broadcast to the function that handles it, and the
 * test of whether a broadcast came from this device. The handler copies the table when it is
 * constructed and walks it from the top for each new broadcast, so a kind is reachable only
 * through an entry here. The device test works on the context the handler passes to a branch.
 */
#include "link/broadcast_kinds.h"

namespace broadcast {

// The type is checked before the text because QVariant would convert a number to text: a deviceId
// sent as the number 42 does not match the device "42". A missing or null sender counts as another
// device.
bool BroadcastContext::sentByThisDevice() const {
    const QVariant sender = data.value(QStringLiteral("deviceId"));
    return sender.isValid() && !sender.isNull() && sender.typeId() == QMetaType::QString &&
           sender.toString() == deviceId;
}

const std::vector<BroadcastKind>& broadcastKinds() {
    // Built once, on the first call. Names are compared exactly, including case, and the first
    // match wins, so a second entry with the same name would not be reached. Several names may
    // share a branch, as the two InitStoreProduct kinds do.
    static const std::vector<BroadcastKind> kinds = {
        {QStringLiteral("addMainOrder"), &addMainOrder},
        {QStringLiteral("storeEmployeeActionBroadcast"), &storeEmployeeActionBroadcast},
        {QStringLiteral("resetTurn"), &resetTurn},
        {QStringLiteral("updateTurnResetTime"), &updateTurnResetTime},
        {QStringLiteral("addOrder"), &addOrder},
        {QStringLiteral("approveOrder"), &approveOrder},
        {QStringLiteral("deleteOrder"), &deleteOrder},
        {QStringLiteral("addOrderToInvoices"), &addOrderToInvoices},
        {QStringLiteral("addPreMainInvoiceToMainInvoices"), &addPreMainInvoiceToMainInvoices},
        {QStringLiteral("editMainOrder"), &editMainOrder},
        {QStringLiteral("editInvoiceOrders"), &editInvoiceOrders},
        {QStringLiteral("addCheck"), &addCheck},
        {QStringLiteral("editCheck"), &editCheck},
        {QStringLiteral("addNewProviderOrder"), &addNewProviderOrder},
        {QStringLiteral("addProvider"), &addProvider},
        {QStringLiteral("changeCheckSituation"), &changeCheckSituation},
        {QStringLiteral("updateProviderName"), &updateProviderName},
        {QStringLiteral("updateStoreProduct"), &updateStoreProduct},
        {QStringLiteral("deleteMainStoreInvoice"), &deleteMainStoreInvoice},
        {QStringLiteral("payMainStoreInvoice"), &payMainStoreInvoice},
        {QStringLiteral("addStoreProduct"), &addStoreProduct},
        {QStringLiteral("payMultiInvoice"), &payMultiInvoice},
        {QStringLiteral("addNewExpense"), &addNewExpense},
        {QStringLiteral("addNewReminder"), &addNewReminder},
        {QStringLiteral("updateReminder"), &updateReminder},
        {QStringLiteral("deleteReminder"), &deleteReminder},
        {QStringLiteral("addNewStoreUser"), &addNewStoreUser},
        {QStringLiteral("deleteCheck"), &deleteCheck},
        {QStringLiteral("deleteExpense"), &deleteExpense},
        {QStringLiteral("addInitStoreProduct"), &addOrUpdateInitStoreProduct},
        {QStringLiteral("updateInitStoreProduct"), &addOrUpdateInitStoreProduct},
        {QStringLiteral("deleteStoreProduct"), &deleteStoreProduct},
        {QStringLiteral("deleteMultipleStoreProducts"), &deleteMultipleStoreProducts},
        {QStringLiteral("bulkIncreasePrice"), &bulkIncreasePrice},
        {QStringLiteral("editStoreUser"), &editStoreUser},
        {QStringLiteral("editStoreProfile"), &editStoreProfile},
        {QStringLiteral("updateProductSerial"), &updateProductSerial},
        {QStringLiteral("updateWinnersLottery"), &updateWinnersLottery},
        {QStringLiteral("payDocument"), &payDocument},
        {QStringLiteral("sendSMS"), &sendSMS},
        {QStringLiteral("saveFormula"), &saveFormula},
        {QStringLiteral("addStoreUserTransaction"), &addStoreUserTransaction},
        {QStringLiteral("addInitFactorCheck"), &addInitFactorCheck},
        {QStringLiteral("deleteInitCheck"), &deleteInitCheck},
        {QStringLiteral("editFactorCheck"), &editFactorCheck},
        {QStringLiteral("editStoreProductCountByFormula"), &editStoreProductCountByFormula},
        {QStringLiteral("editStoreProductCount"), &editStoreProductCount},
        {QStringLiteral("printInPc"), &printInPc},
    };
    // The reference stays valid until the program's static objects are destroyed, so callers need
    // no copy unless they want to change the list.
    return kinds;
}

}  // namespace broadcast
