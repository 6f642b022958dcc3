/*
 * Builds the default callbacks through which the checkout screens reach the network, message bar,
 * address sheet and navigator, and holds one mutable set of them for the whole program. Because
 * supplierOrderPorts() returns a reference, replacing a member there affects later callers.
 */
#include "screens/checkout/supplier_order_ports.h"

#include "components/custom_modal_bottom_sheet.h"
#include "components/show_message.h"
#include "route/navigator.h"
#include "screens/checkout/bottom_message_bar.h"
#include "screens/profile_screen/add_address.h"
#include "services/http_client.h"

namespace checkout {

SupplierOrderPorts defaultSupplierOrderPorts() {
    SupplierOrderPorts ports;
    ports.http = []() -> HttpClient& {
        // Built on the first call and never deleted; later calls share this client and its 20 s
        // limit.
        static HttpClient* client = [] {
            auto* made = new HttpClient;
            made->setTimeoutMs(kRequestLimitMs);
            return made;
        }();
        return *client;
    };
    ports.showBar = [](QWidget* context, const QString& text) {
        BottomMessageBar::show(context, text);
    };
    ports.openAddAddress = [](QWidget* context, std::function<void()> closed) {
        BottomSheetOptions options;
        options.height = context->window()->height() * 0.92;
        // The sheet's result is ignored; `closed` may be empty and is checked.
        customModalBottomSheet(
            context, new AddAddress,
            [closed = std::move(closed)](const QVariant&) {
                if (closed) {
                    closed();
                }
            },
            options);
    };
    ports.openShell = [] {
        if (Navigator* nav = Navigator::root()) {
            nav->pushNamedAndRemoveUntil(QStringLiteral("entry_point"), QStringLiteral("login"));
        }
    };
    return ports;
}

SupplierOrderPorts& supplierOrderPorts() {
    static SupplierOrderPorts ports = defaultSupplierOrderPorts();
    return ports;
}

}  // namespace checkout
