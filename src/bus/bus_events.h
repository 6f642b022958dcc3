#pragma once

#include <QString>

// The names of the events on the bus, each written once: raisers and listeners both use these, so a
// misspelt name fails to compile instead of never being heard. The texts are the events' own names.
namespace busevent {

// Requests to the server link.
// A typed message for the server (screens, the uploader).
inline const QString sendMessage = QStringLiteral("sendMessage");
// Asks the link to fetch the product list again.
inline const QString syncProducts = QStringLiteral("syncProducts");
// Asks the link to raise its current status text again.
inline const QString getStatus = QStringLiteral("getStatus");

// Raised by the server link.
// The link's status text, {"text": text}.
inline const QString updateSituation = QStringLiteral("updateSituation");
// A broadcast arrived (the activity light).
inline const QString socketActivity = QStringLiteral("socket_activity");
// The backlog no longer holds broadcasts this device missed ({"from", "to"}: their running
// numbers; "accountId": the store whose link found it): only a new download of the store brings
// what they changed. StoreDownloadRestart makes it.
inline const QString storeDownloadNeeded = QStringLiteral("storeDownloadNeeded");

// Raised by the broadcast branches once their writes have committed.
inline const QString changeProductCount = QStringLiteral("changeProductCount");
inline const QString wrongAddMainProductSales = QStringLiteral("wrongAddMainProductSales");
inline const QString approvedAddMainProductSales = QStringLiteral("approvedAddMainProductSales");
inline const QString turnReset = QStringLiteral("turnReset");
inline const QString turnResetTimeUpdated = QStringLiteral("turnResetTimeUpdated");
inline const QString addSomeOrder = QStringLiteral("addSomeOrder");
inline const QString approveAddNewWaitingInvoice = QStringLiteral("approveAddNewWaitingInvoice");
inline const QString approveInvoice = QStringLiteral("approveInvoice");
inline const QString removeInvoice = QStringLiteral("removeInvoice");
inline const QString approveAddPreMainInvoiceToMainInvoices =
    QStringLiteral("approveAddPreMainInvoiceToMainInvoices");
// A registration refused ({"newMessage"}); no broadcast raises it yet.
inline const QString wrongAddPreMainInvoiceToMainInvoices =
    QStringLiteral("wrongAddPreMainInvoiceToMainInvoices");
inline const QString editMainProductSalesApprove = QStringLiteral("editMainProductSalesApprove");
inline const QString approveEditInvoiceOrder = QStringLiteral("approveEditInvoiceOrder");
inline const QString approvedDeleteMainStoreInvoice =
    QStringLiteral("approvedDeleteMainStoreInvoice");
inline const QString approvedPayMainStoreInvoice = QStringLiteral("approvedPayMainStoreInvoice");
inline const QString approvedPayMultiInvoice = QStringLiteral("approvedPayMultiInvoice");
inline const QString approvedPayDocument = QStringLiteral("approvedPayDocument");
inline const QString transactionSynced = QStringLiteral("transactionSynced");
inline const QString printInPc = QStringLiteral("printInPc");
inline const QString storeEmployeeActionBroadcast = QStringLiteral("storeEmployeeActionBroadcast");
inline const QString addCheckApprove = QStringLiteral("addCheckApprove");
inline const QString editCheckApprove = QStringLiteral("editCheckApprove");
inline const QString addCheckFinalMessage = QStringLiteral("addCheckFinalMessage");
inline const QString addInitCheckFinalMessage = QStringLiteral("addInitCheckFinalMessage");
inline const QString deleteInitCheckFinalMessage = QStringLiteral("deleteInitCheckFinalMessage");
inline const QString approveAddNewProviderOrder = QStringLiteral("approveAddNewProviderOrder");
inline const QString approveAddStoreProvider = QStringLiteral("approveAddStoreProvider");
inline const QString approvedDeleteCheck = QStringLiteral("approvedDeleteCheck");
inline const QString editDeleteCheck = QStringLiteral("editDeleteCheck");
inline const QString editDeleteInitCheck = QStringLiteral("editDeleteInitCheck");
inline const QString finalChangeCheckSituation = QStringLiteral("finalChangeCheckSituation");
inline const QString finalUpdateProviderName = QStringLiteral("finalUpdateProviderName");
inline const QString approvedAddInitStoreProduct = QStringLiteral("approvedAddInitStoreProduct");
inline const QString approvedUpdateInitStoreProduct =
    QStringLiteral("approvedUpdateInitStoreProduct");
inline const QString approvedEditInitProductCount = QStringLiteral("approvedEditInitProductCount");
inline const QString approvedEditProductCount = QStringLiteral("approvedEditProductCount");
inline const QString editStoreProductCount = QStringLiteral("editStoreProductCount");
inline const QString formulaSynced = QStringLiteral("formulaSynced");
inline const QString updateStoreProduct = QStringLiteral("updateStoreProduct");
inline const QString addNewStoreProduct = QStringLiteral("addNewStoreProduct");
inline const QString approvedAddStoreProduct = QStringLiteral("approvedAddStoreProduct");
inline const QString approvedUpdateStoreProduct = QStringLiteral("approvedUpdateStoreProduct");
inline const QString approvedDeleteStoreProduct = QStringLiteral("approvedDeleteStoreProduct");
inline const QString approvedDeleteMultipleStoreProducts =
    QStringLiteral("approvedDeleteMultipleStoreProducts");
inline const QString approvedBulkIncreasePrice = QStringLiteral("approvedBulkIncreasePrice");
inline const QString approvedUpdateProductSerial = QStringLiteral("approvedUpdateProductSerial");
inline const QString approvedAddNewExpense = QStringLiteral("approvedAddNewExpense");
inline const QString approveDeleteExpense = QStringLiteral("approveDeleteExpense");
inline const QString approvedAddNewReminder = QStringLiteral("approvedAddNewReminder");
inline const QString approvedUpdateReminder = QStringLiteral("approvedUpdateReminder");
inline const QString approvedDeleteReminder = QStringLiteral("approvedDeleteReminder");
inline const QString approvedAddNewStoreUser = QStringLiteral("approvedAddNewStoreUser");
inline const QString approvedUpdateStoreUser = QStringLiteral("approvedUpdateStoreUser");
inline const QString approvedUpdateStoreProfile = QStringLiteral("approvedUpdateStoreProfile");
inline const QString approvedUpdateWinnersLottery = QStringLiteral("approvedUpdateWinnersLottery");

}  // namespace busevent
