/*
 * Decides whether a user action may go ahead, from access flags kept in the settings. allow() is
 * the way in: it maps the action to a flag through table(), reads the flag through read(), and on
 * a refusal picks a text and hands it to the presenter. The flag reader and the presenter are
 * process-wide and replaceable, held in function-local statics without a lock, so replacing them
 * must not overlap with a check on another thread. No answer is cached here; each check reads the
 * flag again.
 */
#include "providers/access_gate.h"

#include "db/db.h"
#include "db/session_store.h"
#include "db/settings_store.h"

#include <QDebug>

#include <utility>

namespace accessgate {

namespace {

// Empty until setRefusalPresenter is called; allow() then logs the refusal instead of showing it.
RefusalPresenter& presenter() {
    static RefusalPresenter shown;
    return shown;
}

// Empty means that read() goes to the settings row.
FlagReader& replacedReader() {
    static FlagReader reader;
    return reader;
}

// Turns a getter's optional into one of four answers: true gives Granted, false gives Denied, and
// no value gives NoRow or Failed depending on whether the settings can be read at all. The first
// test asks whether a value is present and the second what it is; merging them would send a stored
// false down the missing-row path.
FlagAnswer answerOf(std::optional<bool> flag) {
    if (flag) {
        return *flag ? FlagAnswer::Granted : FlagAnswer::Denied;
    }
    // The getters give no value both for a missing row and for a failed read; only the second
    // refuses silently.
    return SessionStore(DB::instance()).settingsReadable() ? FlagAnswer::NoRow : FlagAnswer::Failed;
}

}  // namespace

// The one place that ties an action to its flag. Actions that share a flag are granted and refused
// together, while one screen may need several: opening the raw materials page takes
// ViewInitProducts, its add button AddProduct and its purchase button AddPurchaseOrder. The gate
// reads only the action and the flag of a row; the text tells people where the action sits.
const QList<GatedActionRow>& table() {
    using A = GatedAction;
    using F = AccessFlag;
    static const QList<GatedActionRow> rows{
        {A::ProductsPage, F::AddProduct, QStringLiteral("side panel: products and stock")},
        {A::HomeAddProduct, F::AddProduct, QStringLiteral("home: add product key and action")},
        {A::HomeAllProducts, F::AddProduct, QStringLiteral("home: all products link")},
        {A::ProfileProducts, F::AddProduct, QStringLiteral("profile hub: products row")},
        {A::AddProductForm, F::AddProduct, QStringLiteral("add-product form, from any opener")},
        {A::PurchaseNewProduct, F::AddProduct,
         QStringLiteral("purchase entry: new product button")},

        {A::InitProductsPage, F::ViewInitProducts, QStringLiteral("side panel: raw materials")},
        {A::ProfileInitProducts, F::ViewInitProducts,
         QStringLiteral("profile hub: raw materials row")},

        {A::InitProductsAdd, F::AddProduct, QStringLiteral("raw materials: add button")},
        {A::InitProductsPurchase, F::AddPurchaseOrder,
         QStringLiteral("raw materials: purchase button")},
        {A::InitPurchaseAddMaterial, F::AddProduct,
         QStringLiteral("raw-material purchase: new material button")},

        {A::PersonnelPage, F::ViewPersonnel, QStringLiteral("side panel: staff")},
        {A::HomeStaff, F::ViewPersonnel, QStringLiteral("home: staff card")},
        {A::ProfilePersonnel, F::ViewPersonnel, QStringLiteral("profile hub: staff row")},

        {A::SalesReportPage, F::ViewReports, QStringLiteral("side panel: sales report")},
        {A::TaxReportPage, F::ViewReports, QStringLiteral("side panel: profit report")},
        {A::HomeAnalytics, F::ViewReports, QStringLiteral("home: analytics dashboard")},
        {A::HomeProfitLoss, F::ViewReports, QStringLiteral("home: profit and loss dashboard")},
        {A::HomeStockAlerts, F::ViewReports, QStringLiteral("home: stock alerts")},
        {A::HomeReminders, F::ViewReports, QStringLiteral("home: reminders dashboard")},
        {A::ProfileSalesReport, F::ViewReports, QStringLiteral("profile hub: sales report row")},
        {A::ProfileTaxReport, F::ViewReports, QStringLiteral("profile hub: profit report row")},
        {A::ManagementDashboards, F::ViewReports,
         QStringLiteral("dashboards' links to each other")},

        {A::ExpensesPage, F::ViewExpense, QStringLiteral("side panel: expenses")},
        {A::ProfileExpenses, F::ViewExpense, QStringLiteral("profile hub: expenses row")},
        {A::ProfitLossExpenses, F::ViewExpense,
         QStringLiteral("profit and loss dashboard: expenses link")},

        {A::SupplierOrdersPage, F::AddPurchaseOrder, QStringLiteral("side panel: supplier orders")},
        {A::SuppliersPage, F::AddPurchaseOrder, QStringLiteral("side panel: suppliers")},
        {A::ProfileSuppliers, F::AddPurchaseOrder, QStringLiteral("profile hub: suppliers row")},
        {A::HomeNewPurchase, F::AddPurchaseOrder, QStringLiteral("home: new purchase action")},
        {A::ProfileSupplierOrders, F::AddPurchaseOrder,
         QStringLiteral("profile hub: supplier orders row")},
        {A::NewPurchaseInvoice, F::AddPurchaseOrder,
         QStringLiteral("purchase entry, from any opener")},

        {A::ShellQuickSale, F::AddMainOrder, QStringLiteral("shell: quick-sale button")},
        {A::HomeCounter, F::AddMainOrder, QStringLiteral("home: counter key and scanned code")},

        {A::ProductEditSheet, F::EditProduct, QStringLiteral("product list: edit sheet")},
        {A::ProductBulkActions, F::EditProduct, QStringLiteral("product list: bulk actions")},
        {A::HomeProductEdit, F::EditProduct, QStringLiteral("home: product card edit")},

        {A::ProductDecreaseCount, F::DecreaseCount,
         QStringLiteral("product edit sheet: decrease stock")},

        {A::InvoiceEdit, F::UpdateInvoice, QStringLiteral("invoice detail: edit pencil")},
        {A::InvoiceDelete, F::UpdateInvoice, QStringLiteral("invoice detail: delete button")},
        {A::InvoicePayment, F::UpdateInvoice, QStringLiteral("invoice detail: debt payment")},
        {A::InvoiceEditSubmit, F::UpdateInvoice, QStringLiteral("sale edit sheet: submit")},
        {A::DebtSettleMarked, F::UpdateInvoice,
         QStringLiteral("debts screen: settle marked invoices")},
        {A::DebtPayment, F::UpdateInvoice, QStringLiteral("debts screen: pay an amount")},

        {A::PurchasePayment, F::UpdateInvoice, QStringLiteral("purchase detail: mark paid")},
        {A::PurchaseEdit, F::UpdateInvoice, QStringLiteral("purchase detail: edit button")},
        {A::PurchaseEditSubmit, F::UpdateInvoice, QStringLiteral("purchase edit sheet: submit")},
        {A::PurchaseDelete, F::UpdateInvoice, QStringLiteral("purchase detail: delete button")},
        {A::MaterialPurchasePayment, F::UpdateInvoice,
         QStringLiteral("raw-material purchase detail: mark paid")},
        {A::MaterialPurchaseDelete, F::UpdateInvoice,
         QStringLiteral("raw-material purchase detail: delete button")},
        {A::CalendarChequeDelete, F::UpdateInvoice, QStringLiteral("calendar: cheque bin")},
    };
    return rows;
}

// Scans from the top and takes the first match, so a second row for the same action would have no
// effect. Keep one row for each action.
AccessFlag flagOf(GatedAction action) {
    for (const GatedActionRow& row : table()) {
        if (row.action == action) {
            return row.flag;
        }
    }
    // An action missing from the table is refused rather than let through.
    qWarning() << "access gate: an action without a row in the table";
    return AccessFlag::UpdateInvoice;
}

// Chooses only the wording; whether the action is refused was settled before by its flag.
// InitProductsAdd, for example, is decided by AddProduct like ProductsPage, but gets the text
// written here.
QString refusalOf(GatedAction action) {
    // The raw-material screens word their refusals their own way.
    static const QString addMaterial = QStringLiteral(
        "دسترسی شما به بخش افزودن محصول جدید محدود شده است. از قسمت تنظیمات وارد بخش دسترسی‌ها شوید و سطح دسترسی خود را تعیین کنید.");
    static const QString materialPurchase = QStringLiteral(
        "دسترسی شما به بخش افزودن فاکتور محدود شده است. از قسمت تنظیمات وارد بخش دسترسی‌ها شوید و سطح دسترسی خود را تعیین کنید.");
    switch (action) {
        case GatedAction::InitProductsAdd:
        case GatedAction::InitPurchaseAddMaterial:
            return addMaterial;
        case GatedAction::InitProductsPurchase:
            return materialPurchase;
        // The other actions take the message of their flag, so those under one flag are refused in
        // the same words.
        default:
            return accessflag::refusalMessage(flagOf(action));
    }
}

// None marks an action that needs no right, so it is granted before any reader is asked and a
// replaced reader never sees it.
FlagAnswer read(AccessFlag flag) {
    if (flag == AccessFlag::None) {
        return FlagAnswer::Granted;
    }
    return replacedReader() ? replacedReader()(flag) : readSettingsRow(flag);
}

// Reads the stored flag directly, whatever reader is installed. The switch has no default, so a
// compiler that checks enum switches can point out a new flag without a case here.
FlagAnswer readSettingsRow(AccessFlag flag) {
    DB& db = DB::instance();
    switch (flag) {
        case AccessFlag::None:
            return FlagAnswer::Granted;
        case AccessFlag::AddProduct:
            return answerOf(SettingsStore(db).getAddProduct());
        case AccessFlag::ViewInitProducts:
            return answerOf(SettingsStore(db).viewInitProducts());
        case AccessFlag::ViewPersonnel:
            return answerOf(SettingsStore(db).getViewPersonnel());
        case AccessFlag::ViewReports:
            return answerOf(SettingsStore(db).getViewReports());
        case AccessFlag::ViewExpense:
            return answerOf(SettingsStore(db).getViewExpense());
        case AccessFlag::AddPurchaseOrder:
            return answerOf(SettingsStore(db).getAddPurchaseOrder());
        case AccessFlag::AddMainOrder:
            return answerOf(SettingsStore(db).getAddMainOrder());
        case AccessFlag::EditProduct:
            return answerOf(SettingsStore(db).getEditProduct());
        case AccessFlag::DecreaseCount:
            return answerOf(SettingsStore(db).getDecreaseCount());
        case AccessFlag::UpdateInvoice:
            return answerOf(SettingsStore(db).getUpdateInvoice());
    }
    // Reached only by a value that has no case above; Failed makes allow() refuse it without a
    // message.
    return FlagAnswer::Failed;
}

// Returns the reader that was in force, so a caller can put it back afterwards: keep the result,
// run with the new one, then pass the old one in again. An empty reader restores the settings row.
FlagReader setFlagReader(FlagReader reader) {
    return std::exchange(replacedReader(), std::move(reader));
}

// Only answers and, where fitting, tells the user; the caller must drop the action itself when
// this is false. For ProductsPage with a stored false, the flag is AddProduct, the answer Denied,
// the text that flag's message, and the result false after the presenter was called.
bool allow(QObject* context, GatedAction action) {
    const AccessFlag flag = flagOf(action);
    const FlagAnswer answer = read(flag);
    if (answer == FlagAnswer::Granted) {
        return true;
    }
    // A failed read says nothing about the user's rights, so the action is refused without
    // claiming that access is restricted. Denied and NoRow both go on to the message, which means
    // a flag that was never stored refuses like a stored false.
    if (answer == FlagAnswer::Failed) {
        return false;
    }
    const QString text = refusalOf(action);
    // Having no presenter changes only how the refusal is reported, not the result. The context is
    // passed on untouched and is not used here.
    if (presenter()) {
        presenter()(context, text, 5);
    } else {
        qWarning() << "access refused:" << text;
    }
    return false;
}

// Returns the previous presenter so that it can be restored; an empty one brings back logging.
RefusalPresenter setRefusalPresenter(RefusalPresenter shown) {
    return std::exchange(presenter(), std::move(shown));
}

}  // namespace accessgate
