#pragma once

#include "providers/access_gate.h"

#include <QList>
#include <QString>

#include <optional>

// How a menu entry of the profile page opens its screen.
enum class MenuOpening { Page, Sheet, FramedSheet };

// One entry of the profile page's menu.
struct ProfileMenuEntry {
    QString label;
    QString viewName;  // the screen it opens, by its class name
    QString icon;      // Material icon name
    MenuOpening opening = MenuOpening::Page;
    qreal sheetHeight = 0;            // share of the window's height, for sheets
    std::optional<GatedAction> gate;  // asked before the screen opens
    bool marker = false;              // the red dot: something waits there
};

struct ProfileMenuGroup {
    QString title;
    QList<ProfileMenuEntry> entries;
};

// What the menu depends on, read afresh at every rebuild (the table-orders flag only once).
struct ProfileMenuState {
    QString status;  // the account's business type
    bool tableOrdersShown = false;
    bool activeProvider = false;
    bool suppliersWaiting = false;  // supplier orders await approval
    bool unsentInvoices = false;
};

namespace profile_menu {

// Whether the business type takes table orders ("رستوران", "کافه", "فست فود").
bool showsTableOrders(const QString& status);

// The four groups with their entries, in order.
QList<ProfileMenuGroup> groups(const ProfileMenuState& state);

}  // namespace profile_menu
