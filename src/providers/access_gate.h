#pragma once

#include "models/access_flag.h"

#include <QList>
#include <QString>

#include <functional>

class QObject;

// Every action a right of this device governs. Each one asks the gate before it does anything
// (opens a page or sheet, sends a message, writes a row).
enum class GatedAction {
    // Pages of the side panel.
    ProductsPage,
    InitProductsPage,
    PersonnelPage,
    SalesReportPage,
    TaxReportPage,
    ExpensesPage,
    SupplierOrdersPage,
    SuppliersPage,
    // The shell's quick-sale button and the home page's keys, quick actions and cards.
    ShellQuickSale,
    HomeCounter,
    HomeAddProduct,
    HomeNewPurchase,
    HomeAnalytics,
    HomeProfitLoss,
    HomeStockAlerts,
    HomeReminders,
    HomeProductEdit,
    HomeAllProducts,
    HomeStaff,
    // The profile hub's menu rows.
    ProfileProducts,
    ProfileInitProducts,
    ProfilePersonnel,
    ProfileSalesReport,
    ProfileTaxReport,
    ProfileExpenses,
    ProfileSupplierOrders,
    ProfileSuppliers,
    // The raw-material warehouse's add and purchase buttons, and the material purchase sheet's
    // new-material button.
    InitProductsAdd,
    InitProductsPurchase,
    InitPurchaseAddMaterial,
    // Openers used from several places.
    AddProductForm,
    PurchaseNewProduct,
    NewPurchaseInvoice,
    ManagementDashboards,
    ProfitLossExpenses,
    // Product list and edit sheet.
    ProductEditSheet,
    ProductBulkActions,
    ProductDecreaseCount,
    // Changes of a registered sale, whichever screen opened its detail sheet (the unsent-invoice
    // queue, the debts screen, a customer's profile, the sales report).
    InvoiceEdit,
    InvoiceDelete,
    InvoicePayment,
    // The sale edit sheet's submit (the right may be turned off while it is open).
    InvoiceEditSubmit,
    // The debts screen's own settlements of registered sales.
    DebtSettleMarked,
    DebtPayment,
    // Changes of a registered purchase: its detail's payment, edit and delete buttons and the
    // edit sheet's submit, the raw-material purchase detail's payment and delete, and the
    // calendar's cheque bin (which deletes the purchase the cheque belongs to).
    PurchasePayment,
    PurchaseEdit,
    PurchaseEditSubmit,
    PurchaseDelete,
    MaterialPurchasePayment,
    MaterialPurchaseDelete,
    CalendarChequeDelete,
};

// One row of the gate's table: the action, the right that governs it, where the user meets it.
struct GatedActionRow {
    GatedAction action;
    AccessFlag flag;
    QString where;
};

namespace accessgate {

// The one table of every gated action (in providers/access_gate.cpp).
const QList<GatedActionRow>& table();
AccessFlag flagOf(GatedAction action);
// What a refusal of the action shows: its right's message, or its screen's own wording.
QString refusalOf(GatedAction action);

// Reads a flag of the Settings row on every call: Granted only when it is exactly 1.
FlagAnswer read(AccessFlag flag);

// The flag as the Settings row holds it, whatever reader is in place.
FlagAnswer readSettingsRow(AccessFlag flag);

// Where read() takes its answers: the Settings row unless a test puts another reader in place.
// Returns the reader it replaces (an empty one stands for the Settings row).
using FlagReader = std::function<FlagAnswer(AccessFlag flag)>;
FlagReader setFlagReader(FlagReader reader);

// Whether the action may run now. When the right is off (or there is no Settings row) the
// right's refusal is shown for 5 seconds near `context`; a failed read refuses silently.
bool allow(QObject* context, GatedAction action);

// How a refusal reaches the user. The message service installs its error card; without one
// the refusal goes to the debug log.
using RefusalPresenter = std::function<void(QObject* context, const QString& text, int seconds)>;
// Returns the presenter it replaces (tests put it back).
RefusalPresenter setRefusalPresenter(RefusalPresenter presenter);

}  // namespace accessgate
