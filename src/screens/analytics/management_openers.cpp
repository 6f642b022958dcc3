/*
 * Opens the management dashboards as pages on a navigator and the stock alerts as a bottom sheet,
 * in each case only after the access gate has let the caller through.
 */
#include "screens/analytics/management_openers.h"

#include "components/custom_modal_bottom_sheet.h"
#include "providers/access_gate.h"
#include "route/navigator.h"
#include "screens/analytics/analytics_dashboard_screen.h"
#include "screens/analytics/inventory_alerts_sheet.h"
#include "screens/analytics/profit_loss_dashboard_screen.h"
#include "screens/reminders/reminders_dashboard_screen.h"

#include <QWidget>

namespace {

// The page is built only once the gate has agreed and a navigator is found, so a refused call
// creates nothing. Without a navigator around the caller or at the root, the call does nothing.
template <typename Page>
void push(DB& db, QWidget* from, const char* name) {
    if (!accessgate::allow(from, GatedAction::ManagementDashboards)) {
        return;
    }
    Navigator* navigator = Navigator::of(from);
    if (!navigator) {
        navigator = Navigator::root();
    }
    if (navigator) {
        navigator->push(QString::fromLatin1(name), new Page(db));
    }
}

}  // namespace

void openAnalyticsDashboard(DB& db, QWidget* from) {
    push<AnalyticsDashboardScreen>(db, from, "AnalyticsDashboardScreen");
}

void openProfitLossDashboard(DB& db, QWidget* from) {
    push<ProfitLossDashboardScreen>(db, from, "ProfitLossDashboardScreen");
}

void openRemindersDashboard(DB& db, QWidget* from) {
    push<RemindersDashboardScreen>(db, from, "RemindersDashboardScreen");
}

void openInventoryAlertsSheet(QWidget* from, double heightShare) {
    if (!accessgate::allow(from, GatedAction::ManagementDashboards)) {
        return;
    }
    BottomSheetOptions options;
    // With a window 800 high and a share of 0.9 the sheet gets 720; without a window the options
    // keep their default height.
    if (from && from->window()) {
        options.height = from->window()->height() * heightShare;
    }
    customModalBottomSheet(from, new InventoryAlertsSheet, {}, options);
}
