#include "screens/entry_point/entry_pages.h"

#include "screens/calendar/full_calendar_page.h"
#include "screens/checkout/all_orders_category.h"
#include "screens/dept/debt_invoice.h"
#include "screens/employees/store_employees_screen.h"
#include "screens/entry_point/placeholder_page.h"
#include "screens/home/home_screen.h"
#include "screens/expenses/expenses.h"
#include "screens/init_store_product/main_init_store_products.h"
#include "screens/invoice/tables_orders.h"
#include "screens/invoice/not_invoices_list.h"
#include "screens/messanger/help_screen.h"
#include "screens/profile_screen/store_profile.h"
#include "screens/setting/settings.h"
#include "screens/store_products/all_store_products.h"
#include "screens/store_users/customer_club.h"
#include "screens/store_users/store_users_list.h"
#include "screens/store_users/message_panel.h"

#include <array>

namespace entry_pages {

namespace {

QWidget* allOrdersCategory() {
    return new checkout::AllOrdersCategory;
}

QWidget* homeScreen() {
    return new HomeScreen;
}

QWidget* allStoreProducts() {
    return new AllStoreProducts;
}

QWidget* preInvoices() {
    return new PreInvoices;
}

QWidget* mainInitStoreProducts() {
    return new MainInitStoreProducts;
}

QWidget* debtInvoice() {
    return new DebtInvoice;
}

QWidget* messagePanel() {
    return new MessagePanel;
}

QWidget* storeEmployeesScreen() {
    return new StoreEmployeesScreen;
}

QWidget* helpScreen() {
    return new HelpScreen;
}

QWidget* tablesOrder() {
    return new TablesOrder;
}

QWidget* storeProfile() {
    return new StoreProfile;
}

QWidget* settingsPage() {
    return new Settings;
}

QWidget* storeUsersList() {
    return new StoreUsersList;
}

QWidget* customerClub() {
    return new CustomerClub;
}

QWidget* expensesPage() {
    return new Expenses;
}

QWidget* fullCalendarPage() {
    return new FullCalendarPage;
}

QWidget* pushedStoreProfile() {
    return new StoreProfile(nullptr, true);
}

const std::array<EntryPage, kCount>& pages() {
    static const std::array<EntryPage, kCount> table = {{
        {0, QStringLiteral("HomeScreen"), QStringLiteral("داشبورد اصلی"), AccessFlag::None,
         homeScreen},
        {1, QStringLiteral("AllStoreProducts"), QStringLiteral("کالاها و موجودی انبار"),
         AccessFlag::AddProduct, allStoreProducts},
        {2, QStringLiteral("MainInitStoreProducts"), QStringLiteral("انبار مواد اولیه"),
         AccessFlag::ViewInitProducts, mainInitStoreProducts},
        {3, QStringLiteral("TablesOrder"), QStringLiteral("سفارش میزها و سالن"), AccessFlag::None,
         tablesOrder},
        {4, QStringLiteral("StoreEmployeesScreen"), QStringLiteral("مدیریت پرسنل و حقوق"),
         AccessFlag::ViewPersonnel, storeEmployeesScreen},
        {5, QStringLiteral("SaleDetailReport"), QStringLiteral("گزارش تفصیلی فروش"),
         AccessFlag::ViewReports},
        {6, QStringLiteral("PreInvoices"), QStringLiteral("فاکتورهای آفلاین و معلق"),
         AccessFlag::None, preInvoices},
        {7, QStringLiteral("DebtInvoice"), QStringLiteral("فروش نسیه و بدهکاران"), AccessFlag::None,
         debtInvoice},
        {8, QStringLiteral("Expenses"),
         QStringLiteral("هزینه‌های جاری فروشگاه"), AccessFlag::ViewExpense,
         expensesPage},
        {9, QStringLiteral("TaxReport"), QStringLiteral("گزارش مالی و مالیاتی"),
         AccessFlag::ViewReports},
        {10, QStringLiteral("AllOrdersCategory"),
         QStringLiteral("سفارش تامین‌کنندگان"), AccessFlag::AddPurchaseOrder,
         allOrdersCategory},
        {11, QStringLiteral("StoreUsersList"), QStringLiteral("لیست مشتریان من"), AccessFlag::None,
         storeUsersList},
        {12, QStringLiteral("CustomerClub"),
         QStringLiteral("باشگاه مشتریان و قرعه‌کشی"), AccessFlag::None,
         customerClub},
        {13, QStringLiteral("MessagePanel"),
         QStringLiteral("پنل پیامک و اطلاع‌رسانی"), AccessFlag::None,
         messagePanel},
        {14, QStringLiteral("StoreProviders"), QStringLiteral("تامین‌کنندگان من"),
         AccessFlag::None},
        {15, QStringLiteral("FullCalendarPage"),
         QStringLiteral("تقویم کاری و یادداشت‌ها"), AccessFlag::None,
         fullCalendarPage},
        {16, QStringLiteral("StoreProfile"), QStringLiteral("مشخصات و پروفایل فروشگاه"),
         AccessFlag::None, storeProfile, pushedStoreProfile},
        {17, QStringLiteral("Settings"),
         QStringLiteral("تنظیمات نرم‌افزار و چاپگر"), AccessFlag::None,
         settingsPage},
        {18, QStringLiteral("HelpScreen"), QStringLiteral("مرکز پشتیبانی و راهنما"),
         AccessFlag::None, helpScreen},
    }};
    return table;
}

}  // namespace

const EntryPage& page(int index) {
    return pages().at(std::size_t(index));
}

AccessFlag accessFlagOf(int index) {
    if (index < 0 || index >= kCount) {
        return AccessFlag::None;
    }
    return page(index).flag;
}

QWidget* createPage(int index) {
    // The screens of the other subsystems replace their row here as they are written.
    return createView(page(index).viewName);
}

QWidget* createView(const QString& viewName) {
    for (const EntryPage& p : pages()) {
        if (p.viewName == viewName) {
            return p.create ? p.create() : new PlaceholderPage(p.viewName, p.title);
        }
    }
    return new PlaceholderPage(viewName, viewName);
}

QWidget* createPushedView(const QString& viewName) {
    for (const EntryPage& p : pages()) {
        if (p.viewName == viewName && p.createPushed) {
            return p.createPushed();
        }
    }
    return createView(viewName);
}

}  // namespace entry_pages
