/*
 * Builds the two sets of callbacks that connect the entry point and its desktop shell to the
 * running program; the shell's set is stored inside the entry point's. Widgets come in as
 * arguments when a callback runs, so the shared holders are looked up at that moment in the
 * widget's window. The database is captured by reference and must outlive both sets. Ports left
 * unset here, such as now, createPage and closeWindow, stay empty, and the entry point uses its
 * own fallback for them.
 */
#include "screens/entry_point/entry_point.h"

#include "components/custom_modal_bottom_sheet.h"
#include "components/help_icon_widget.h"
#include "components/shell_reconnect.h"
#include "constants.h"
#include "db/db.h"
#include "db/invoice_queue_store.h"
#include "db/product_name_index.h"
#include "providers/connecting_state.h"
#include "providers/theme_provider.h"
#include "theme/theme_switch_button.h"
#include "route/navigator.h"
#include "screens/components/qr_modal_widget.h"
#include "screens/entry_point/placeholder_page.h"
#include "route/view_factory.h"
#include "services/sync_service.h"

namespace {

// The shared holders belong to the root view of the window; read them from the view tree.
template <typename Holder>
Holder* holderOf(QWidget* widget) {
    QWidget* window = widget ? widget->window() : nullptr;
    // The search covers the window's whole child tree; a null answer means no such holder is
    // there, and the callers below check for it.
    return window ? window->findChild<Holder*>() : nullptr;
}

}  // namespace

DesktopShellPorts defaultDesktopShellPorts(DB& db) {
    DesktopShellPorts ports;
    ports.account = []() -> std::optional<ShellAccount> {
        // No stored user gives no account at all, while a user without a name still gives one with
        // an empty name.
        if (!constants::hasUser()) {
            return std::nullopt;
        }
        const userModel& user = constants::user();
        return ShellAccount{user.name.value_or(QString()), user.status};
    };
    ports.connectionState = [](QWidget* shell) -> QObject* {
        return holderOf<ConnectingState>(shell);
    };
    ports.isOnline = [](QWidget* shell) {
        const ConnectingState* state = holderOf<ConnectingState>(shell);
        // Without a holder to ask, the shell counts as offline.
        return state && state->online();
    };
    ports.reconnect = [](QWidget* shell) { reconnectFromShell(shell); };
    ports.createThemeSwitch = [](QWidget* parent) -> QWidget* {
        ThemeProvider* provider = holderOf<ThemeProvider>(parent);
        return provider ? new ThemeSwitchButton(provider, parent) : nullptr;
    };
    ports.openStoreQr = [](QWidget* shell) {
        BottomSheetOptions options;
        // A window 800 pixels high gives a sheet of 760.
        options.height = shell->window()->height() * 0.95;
        customModalBottomSheet(shell, new QRModalWidget, {}, options);
    };
    ports.openQuickSale = [&db](QWidget* shell) {
        // The view is created only once a navigator is found, so no ownerless widget is left
        // behind.
        if (Navigator* nav = Navigator::root() ? Navigator::root() : Navigator::of(shell)) {
            nav->push(QStringLiteral("SearchedBarcode"),
                      viewfactory::create(db, QStringLiteral("SearchedBarcode"), QString()));
        }
    };
    ports.createHelpIcon = [](QWidget* parent) -> QWidget* {
        return new HelpIconWidget(constants::siteAPI() + QStringLiteral("learn"),
                                  QStringLiteral("آموزش کلی"), parent);
    };
    return ports;
}

EntryPointPorts defaultEntryPointPorts(DB& db) {
    EntryPointPorts ports;
    ports.readHasUnsentInvoices = [&db]() -> std::optional<bool> {
        // Whether the newest page of unregistered sales would hold a row: whether one exists.
        const ReadResult<bool> any = InvoiceQueueStore(db).anyUnsent();
        // A failed read must stay distinct from "none unsent": loadData() then leaves the flag
        // alone and does not start the uploader.
        if (!any.ok) {
            return std::nullopt;
        }
        return any.value;
    };
    ports.setNotSaveInvoice = [](QWidget* entryPoint, bool unsent) {
        if (ConnectingState* state = holderOf<ConnectingState>(entryPoint)) {
            state->setNotSaveInvoice(unsent);
        }
    };
    ports.startUploader = [] { SyncService::instance().initialize(); };
    ports.prepareProductSearch = [&db] {
        if (db.isOpen()) {
            ProductNameIndex::instance().buildInBackground(db.database());
        }
    };
    ports.shell = defaultDesktopShellPorts(db);
    return ports;
}
