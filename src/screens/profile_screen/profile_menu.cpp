/*
 * Turns the account's state into the ordered menu of the profile page as plain data; nothing is
 * opened or checked here. Each entry names its screen, how it opens, and the action to ask about
 * first, if there is one. The state decides which optional entries appear and where the marker is
 * set, so a change in it shows only after groups() is called again.
 */
#include "screens/profile_screen/profile_menu.h"

namespace profile_menu {

// The comparison is exact: a text with an extra space or another spelling gives false. groups()
// does not call this; it goes by the tableOrdersShown flag it is handed.
bool showsTableOrders(const QString& status) {
    return status == QStringLiteral("رستوران") || status == QStringLiteral("کافه") ||
           status == QStringLiteral("فست فود");
}

QList<ProfileMenuGroup> groups(const ProfileMenuState& state) {
    // Shortens the common case: a full page with sheet height 0, no gate and no marker unless
    // given. Entries that open as sheets are written out in full below.
    const auto page = [](const QString& label, const QString& view, const QString& icon,
                         std::optional<GatedAction> gate = std::nullopt, bool marker = false) {
        return ProfileMenuEntry{label, view, icon, MenuOpening::Page, 0, gate, marker};
    };

    ProfileMenuGroup store{QStringLiteral("مدیریت فروشگاه و محصولات"), {}};
    // The label is made from the business type: "کافه" gives "کافه من". An empty status would
    // leave only " من".
    store.entries << page(state.status + QStringLiteral(" من"), QStringLiteral("AllStoreProducts"),
                          QStringLiteral("inventory_2"), GatedAction::ProfileProducts);
    store.entries << page(QStringLiteral("انبار مواد اولیه"),
                          QStringLiteral("MainInitStoreProducts"), QStringLiteral("warehouse"),
                          GatedAction::ProfileInitProducts);
    // Entries appear in the order they are appended, so this one falls between the raw materials
    // and the staff. The group has four entries with it and three without.
    if (state.tableOrdersShown) {
        store.entries << page(QStringLiteral("سفارش میزها"), QStringLiteral("TablesOrder"),
                              QStringLiteral("table_restaurant"));
    }
    store.entries << page(QStringLiteral("مدیریت پرسنل"), QStringLiteral("StoreEmployeesScreen"),
                          QStringLiteral("badge"), GatedAction::ProfilePersonnel);

    ProfileMenuGroup finance{QStringLiteral("امور مالی و فاکتورها"), {}};
    // unsentInvoices marks this entry and the offline invoices below, so both dots appear and
    // vanish together.
    finance.entries << page(QStringLiteral("گزارش فروش"), QStringLiteral("SaleDetailReport"),
                            QStringLiteral("receipt_long"), GatedAction::ProfileSalesReport,
                            state.unsentInvoices);
    // The values fill ProfileMenuEntry by position, so they must follow the order of its fields.
    // The 0.5 is the sheet's share of the window height: 400 in a window 800 high.
    finance.entries << ProfileMenuEntry{QStringLiteral("فاکتورهای آفلاین"),
                                        QStringLiteral("PreInvoices"),
                                        QStringLiteral("cloud_off"),
                                        MenuOpening::Sheet,
                                        0.5,
                                        std::nullopt,
                                        state.unsentInvoices};
    finance.entries << page(QStringLiteral("گزارش فروش نسیه"), QStringLiteral("DebtInvoice"),
                            QStringLiteral("credit_card"));
    finance.entries << page(QStringLiteral("هزینه‌های جاری"),
                            QStringLiteral("Expenses"), QStringLiteral("payments"),
                            GatedAction::ProfileExpenses);
    finance.entries << page(QStringLiteral("گزارش مالی فروش"), QStringLiteral("TaxReport"),
                            QStringLiteral("query_stats"), GatedAction::ProfileTaxReport);
    // Comes last in the group, so the entries above keep their places whether it is there or not.
    if (state.activeProvider) {
        finance.entries << ProfileMenuEntry{
            QStringLiteral("سفارش تامین‌کننده‌ها"),
            QStringLiteral("AllOrdersCategory"),
            QStringLiteral("local_shipping"),
            MenuOpening::FramedSheet,
            0.7,
            GatedAction::ProfileSupplierOrders,
            state.suppliersWaiting};
    }

    ProfileMenuGroup customers{QStringLiteral("ارتباط با مشتریان و زنجیره تامین"), {}};
    customers.entries << page(QStringLiteral("مشتری‌های من"),
                              QStringLiteral("StoreUsersList"), QStringLiteral("groups"));
    customers.entries << page(QStringLiteral("قرعه‌کشی باشگاه مشتریان"),
                              QStringLiteral("CustomerClub"), QStringLiteral("redeem"));
    customers.entries << page(QStringLiteral("پنل پیامکی"), QStringLiteral("MessagePanel"),
                              QStringLiteral("sms"));
    // Carries the same marker as the supplier orders entry. This one does not depend on
    // activeProvider, so waiting orders are still marked here when that entry is left out.
    customers.entries << page(QStringLiteral("تامین‌کننده‌های من"),
                              QStringLiteral("StoreProviders"), QStringLiteral("storefront"),
                              GatedAction::ProfileSuppliers, state.suppliersWaiting);

    ProfileMenuGroup tools{QStringLiteral("ابزارها و تنظیمات نرم‌افزار"),
                           {}};
    tools.entries << page(QStringLiteral("تقویم کاری"), QStringLiteral("FullCalendarPage"),
                          QStringLiteral("calendar_month"));
    tools.entries << page(QStringLiteral("تنظیمات نرم‌افزار"),
                          QStringLiteral("Settings"), QStringLiteral("settings"));

    // All four groups are returned in each state; the conditions above add or leave out single
    // entries, so no group is ever empty.
    return {store, finance, customers, tools};
}

}  // namespace profile_menu
