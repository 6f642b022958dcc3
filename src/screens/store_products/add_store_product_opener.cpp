/*
 * Opens the add-product form in a bottom sheet behind the access check. A refused right returns
 * false before anything is opened; otherwise the caller's `open` or the real sheet takes over with
 * `done`.
 */
#include "screens/store_products/add_store_product_opener.h"

#include "components/custom_modal_bottom_sheet.h"
#include "providers/access_gate.h"
#include "screens/store_products/add_new_store_product.h"

void showAddStoreProductSheet(DB& db, QWidget* context, qreal heightShare,
                              std::function<void(const QVariant&)> done) {
    BottomSheetOptions options;
    // Without a window the options keep their default height.
    if (context && context->window()) {
        options.height = context->window()->height() * heightShare;
    }
    customModalBottomSheet(
        context, new AddStoreProduct(db),
        [done = std::move(done)](const QVariant& result) {
            // An empty `done` is allowed; calling an empty std::function would throw.
            if (done) {
                done(result);
            }
        },
        options);
}

bool openAddStoreProduct(DB& db, QWidget* context, qreal heightShare,
                         std::function<void(const QVariant&)> done, AddProductOpenerPorts ports) {
    if (!accessgate::allow(context, GatedAction::AddProductForm)) {
        return false;
    }
    if (!ports.open) {
        ports.open = [&db](QWidget* c, qreal share, std::function<void(const QVariant&)> closed) {
            showAddStoreProductSheet(db, c, share, std::move(closed));
        };
    }
    ports.open(context, heightShare, std::move(done));
    return true;
}
