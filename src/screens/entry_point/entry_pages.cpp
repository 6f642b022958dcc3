/*
 * Turns view names and side bar positions into newly built screens, and registers buildView() with
 * the view factory while the library loads. A request by name first tries the extra views, which
 * take an argument, then falls back to the page table through createView() or createPushedView(),
 * depending on the form asked for. A request by position goes through createPage(), which looks up
 * the row's name and joins the same createView() path. A name found nowhere still yields a
 * PlaceholderPage, so the null result to expect is the product edit view whose product is gone.
 * Gates are only reported, by gateOf(); building a view does not consult them.
 */
#include "screens/entry_point/entry_pages.h"

#include "db/db.h"
#include "route/view_factory.h"
#include "screens/analytics/analytics_dashboard_screen.h"
#include "screens/analytics/inventory_alerts_sheet.h"
#include "screens/analytics/profit_loss_dashboard_screen.h"
#include "screens/calendar/full_calendar_page.h"
#include "screens/checkout/all_orders_category.h"
#include "screens/dept/debt_invoice.h"
#include "screens/employees/store_employees_screen.h"
#include "screens/entry_point/placeholder_page.h"
#include "screens/home/home_screen.h"
#include "screens/expenses/expenses.h"
#include "screens/init_store_product/main_init_store_products.h"
#include "screens/invoice/table_orders/tables_orders.h"
#include "screens/invoice/detail/not_invoices_list.h"
#include "screens/invoice/counter/searched_barcode.h"
#include "screens/messanger/help_screen.h"
#include "screens/profile_screen/store_profile.h"
#include "screens/reminders/reminders_dashboard_screen.h"
#include "screens/reports/sale_detail_report.h"
#include "screens/reports/tax_report.h"
#include "screens/setting/settings.h"
#include "screens/store_products/add_new_store_factor.h"
#include "screens/store_products/add_new_store_product.h"
#include "screens/store_products/all_store_products.h"
#include "screens/store_products/edite_store_product.h"
#include "screens/store_users/customer_club.h"
#include "screens/store_users/edite_store_user.h"
#include "screens/store_users/store_users_list.h"
#include "screens/store_users/message_panel.h"
#include "screens/store_provider/store_providers.h"
#include "db/product_store.h"

#include <array>

namespace entry_pages {

namespace {

// The page table stores plain function pointers taking a DB&, and a constructor's address cannot
// be taken, so this and the functions below wrap one constructor call each. Every call makes a new
// widget and nothing here keeps the pointer.
QWidget* allOrdersCategory(DB& db) {
    return new checkout::AllOrdersCategory(db);
}

QWidget* homeScreen(DB& db) {
    return new HomeScreen(db);
}

QWidget* allStoreProducts(DB& db) {
    return new AllStoreProducts(db);
}

QWidget* preInvoices(DB& db) {
    return new PreInvoices(db);
}

QWidget* mainInitStoreProducts(DB& db) {
    return new MainInitStoreProducts(db);
}

QWidget* debtInvoice(DB& db) {
    return new DebtInvoice(db);
}

QWidget* messagePanel(DB& db) {
    return new MessagePanel(db);
}

// The screen holds db as a reference member, so the DB has to outlive the widget returned here.
QWidget* storeEmployeesScreen(DB& db) {
    return new StoreEmployeesScreen(db);
}

// The parameter stays, unnamed, because the table's function pointer type requires it even though
// this screen takes no DB.
QWidget* helpScreen(DB&) {
    return new HelpScreen;
}

QWidget* tablesOrder(DB& db) {
    return new TablesOrder(db);
}

QWidget* storeProfile(DB& db) {
    return new StoreProfile(db);
}

QWidget* settingsPage(DB& db) {
    return new Settings(db);
}

QWidget* storeUsersList(DB& db) {
    return new StoreUsersList(db);
}

QWidget* customerClub(DB& db) {
    return new CustomerClub(db);
}

QWidget* expensesPage(DB& db) {
    return new Expenses(db);
}

QWidget* fullCalendarPage(DB& db) {
    return new FullCalendarPage(db);
}

QWidget* storeProviders(DB& db) {
    return new StoreProviders(db);
}

QWidget* saleDetailReport(DB& db) {
    return new SaleDetailReport(db);
}

QWidget* taxReport(DB& db) {
    return new TaxReport(db);
}

// Differs from storeProfile() only in the constructor's third argument, true. It fills the last
// column of the StoreProfile row, which createPushedView() reads.
QWidget* pushedStoreProfile(DB& db) {
    return new StoreProfile(db, nullptr, true);
}

// The table is a function-local static, so it is built on the first call and shared afterwards,
// and its QString members do not depend on the initialization order of other globals.
const std::array<EntryPage, kCount>& pages() {
    // page() picks a row by its place in the array, not by the number written in it, so a new or
    // moved row must keep the two equal. View names must stay unique, since lookups stop at the
    // first match. A row that omits the last column gets a null createPushed and opens the same
    // way in both forms.
    static const std::array<EntryPage, kCount> table = {{
        {0, QStringLiteral("HomeScreen"), QStringLiteral("داشبورد اصلی"), std::nullopt, homeScreen},
        {1, QStringLiteral("AllStoreProducts"), QStringLiteral("کالاها و موجودی انبار"),
         GatedAction::ProductsPage, allStoreProducts},
        {2, QStringLiteral("MainInitStoreProducts"), QStringLiteral("انبار مواد اولیه"),
         GatedAction::InitProductsPage, mainInitStoreProducts},
        {3, QStringLiteral("TablesOrder"), QStringLiteral("سفارش میزها و سالن"), std::nullopt,
         tablesOrder},
        {4, QStringLiteral("StoreEmployeesScreen"), QStringLiteral("مدیریت پرسنل و حقوق"),
         GatedAction::PersonnelPage, storeEmployeesScreen},
        {5, QStringLiteral("SaleDetailReport"), QStringLiteral("گزارش تفصیلی فروش"),
         GatedAction::SalesReportPage, saleDetailReport},
        {6, QStringLiteral("PreInvoices"), QStringLiteral("فاکتورهای آفلاین و معلق"), std::nullopt,
         preInvoices},
        {7, QStringLiteral("DebtInvoice"), QStringLiteral("فروش نسیه و بدهکاران"), std::nullopt,
         debtInvoice},
        {8, QStringLiteral("Expenses"),
         QStringLiteral("هزینه‌های جاری فروشگاه"), GatedAction::ExpensesPage,
         expensesPage},
        {9, QStringLiteral("TaxReport"), QStringLiteral("گزارش مالی و مالیاتی"),
         GatedAction::TaxReportPage, taxReport},
        {10, QStringLiteral("AllOrdersCategory"),
         QStringLiteral("سفارش تامین‌کنندگان"), GatedAction::SupplierOrdersPage,
         allOrdersCategory},
        {11, QStringLiteral("StoreUsersList"), QStringLiteral("لیست مشتریان من"), std::nullopt,
         storeUsersList},
        {12, QStringLiteral("CustomerClub"),
         QStringLiteral("باشگاه مشتریان و قرعه‌کشی"), std::nullopt,
         customerClub},
        {13, QStringLiteral("MessagePanel"),
         QStringLiteral("پنل پیامک و اطلاع‌رسانی"), std::nullopt,
         messagePanel},
        {14, QStringLiteral("StoreProviders"), QStringLiteral("تامین‌کنندگان من"),
         GatedAction::SuppliersPage, storeProviders},
        {15, QStringLiteral("FullCalendarPage"),
         QStringLiteral("تقویم کاری و یادداشت‌ها"), std::nullopt,
         fullCalendarPage},
        {16, QStringLiteral("StoreProfile"), QStringLiteral("مشخصات و پروفایل فروشگاه"),
         std::nullopt, storeProfile, pushedStoreProfile},
        {17, QStringLiteral("Settings"),
         QStringLiteral("تنظیمات نرم‌افزار و چاپگر"), std::nullopt,
         settingsPage},
        {18, QStringLiteral("HelpScreen"), QStringLiteral("مرکز پشتیبانی و راهنما"), std::nullopt,
         helpScreen},
    }};
    return table;
}

// The views opened by name that are no page of the side bar, each built from its argument.
struct ExtraView {
    // Compared in full and with case against the requested name in buildView().
    const char* viewName;
    // A plain function pointer, so the lambdas in the table must capture nothing and spell out
    // QWidget* as their return type. The result may be null.
    QWidget* (*create)(DB& db, const QVariant& argument);
};

// The array size has to match the number of rows: extra slots would hold a null name and a null
// create function, which buildView() would still scan.
const std::array<ExtraView, 9>& extraViews() {
    static const std::array<ExtraView, 9> table = {{
        {"SearchedBarcode",
         [](DB& db, const QVariant& barcode) -> QWidget* {
             // An argument that is missing or not convertible to text arrives as an empty string.
             return new SearchedBarcode(db, barcode.toString());
         }},
        {"AddStoreProduct",
         [](DB& db, const QVariant&) -> QWidget* { return new AddStoreProduct(db); }},
        {"EditeStoreProduct",
         [](DB& db, const QVariant& productId) -> QWidget* {
             // A product no longer stored opens nothing.
             const auto product = ProductStore(db).getProductById(productId.toLongLong());
             // The product is copied out of the lookup result only when there is one; otherwise
             // the null goes back through buildView() to whoever asked for the view.
             return product ? new EditeStoreProduct(db, *product) : nullptr;
         }},
        {"AddNewStoreFactor",
         [](DB& db, const QVariant&) -> QWidget* {
             // The argument is ignored here; the screen always starts from an empty string and 0.
             return new AddNewStoreFactor(db, QString(), 0);
         }},
        {"AnalyticsDashboardScreen",
         [](DB& db, const QVariant&) -> QWidget* { return new AnalyticsDashboardScreen(db); }},
        {"ProfitLossDashboardScreen",
         [](DB& db, const QVariant&) -> QWidget* { return new ProfitLossDashboardScreen(db); }},
        {"RemindersDashboardScreen",
         [](DB& db, const QVariant&) -> QWidget* { return new RemindersDashboardScreen(db); }},
        {"InventoryAlertsSheet",
         [](DB&, const QVariant&) -> QWidget* { return new InventoryAlertsSheet; }},
        {"EditeStoreUser",
         [](DB& db, const QVariant& fields) -> QWidget* {
             // An argument that is not a map becomes an empty map, and a missing key becomes an
             // empty string or 0. For example, a map holding only userId 7 gives three empty texts
             // and the id 7.
             const QVariantMap customer = fields.toMap();
             return new EditeStoreUser(db, customer.value(QStringLiteral("name")).toString(),
                                       customer.value(QStringLiteral("phone")).toString(),
                                       customer.value(QStringLiteral("address")).toString(),
                                       customer.value(QStringLiteral("userId")).toLongLong());
         }},
    }};
    return table;
}

// The function handed to the view factory. The argument reaches extra views only, and the form
// matters to side bar pages only.
QWidget* buildView(DB& db, const QString& viewName, const QVariant& argument,
                   viewfactory::Form form) {
    // Extra views are searched first, so a name present in both tables would open the extra view
    // and hide the page.
    for (const ExtraView& view : extraViews()) {
        if (viewName == QLatin1String(view.viewName)) {
            return view.create(db, argument);
        }
    }
    // "StoreProfile" asked for as Pushed ends in pushedStoreProfile(), while any other form ends
    // in storeProfile().
    return form == viewfactory::Form::Pushed ? createPushedView(db, viewName)
                                             : createView(db, viewName);
}

// Installed when the program's library loads, before any screen can ask for a view.
[[maybe_unused]] const bool kInstalled = (viewfactory::install(&buildView), true);

}  // namespace

// The index must lie in 0 to kCount - 1. at() throws std::out_of_range otherwise, and a negative
// index is caught too because the cast turns it into a huge unsigned value.
const EntryPage& page(int index) {
    return pages().at(std::size_t(index));
}

// An empty result means either that the page has no gate or that there is no such page; callers
// cannot tell the two apart. Index 4 gives PersonnelPage, while 0 and -1 both give nothing.
std::optional<GatedAction> gateOf(int index) {
    // Checked before page() is called, which would throw for these values.
    if (index < 0 || index >= kCount) {
        return std::nullopt;
    }
    return page(index).gate;
}

// Goes by way of the name rather than calling the row's create directly, so the placeholder
// fallback in createView() applies here as well. An index out of range throws from page().
QWidget* createPage(DB& db, int index) {
    return createView(db, page(index).viewName);
}

// Looks only at side bar pages, so an extra view's name passed straight to this function gives a
// placeholder; buildView() is the way to those.
QWidget* createView(DB& db, const QString& viewName) {
    for (const EntryPage& p : pages()) {
        if (p.viewName == viewName) {
            // A row may leave create null, in which case the placeholder carries the row's own
            // title.
            return p.create ? p.create(db) : new PlaceholderPage(p.viewName, p.title);
        }
    }
    // With no row there is no title, so the requested name serves as both.
    return new PlaceholderPage(viewName, viewName);
}

QWidget* createPushedView(DB& db, const QString& viewName) {
    for (const EntryPage& p : pages()) {
        // Both conditions are needed: a matching row without a pushed variant must not be called
        // through its null pointer, and falls through to the ordinary view below. "Settings", for
        // instance, ends in settingsPage().
        if (p.viewName == viewName && p.createPushed) {
            return p.createPushed(db);
        }
    }
    return createView(db, viewName);
}

}  // namespace entry_pages
