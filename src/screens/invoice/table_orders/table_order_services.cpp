/*
 * Fills the gaps in the set of services the table order screens are given, so that a caller may
 * pass only what it wants to replace. resolved() works on a copy: it takes missing state objects
 * from the root holders and puts default functions in place of empty ones. A state object can
 * still be null afterwards, if no holder supplies it.
 */
#include "screens/invoice/table_orders/table_order_services.h"

#include <QWidget>

#include "components/custom_modal_bottom_sheet.h"
#include "constants.h"
#include "providers/connecting_state.h"
#include "screens/auth/auth_ports.h"
#include "screens/invoice/printing/print_factor.h"

namespace {

BottomSheetOptions shareOf(QWidget* context, double share) {
    BottomSheetOptions options;
    // Without a window the options keep their default height. A share of 0.5 in a window 800 high
    // gives 400.
    if (context && context->window()) {
        options.height = context->window()->height() * share;
    }
    return options;
}

}  // namespace

TableOrderServices TableOrderServices::resolved(DB& db) const {
    TableOrderServices s = *this;
    const RootHolderLookup& holders = rootHolderLookup();
    if (!s.connection && holders.connectingState) {
        s.connection = holders.connectingState(nullptr);
    }
    if (!s.statistics && holders.statistics) {
        s.statistics = holders.statistics(nullptr);
    }
    if (!s.invoices && holders.invoiceState) {
        s.invoices = holders.invoiceState(nullptr);
    }
    if (!s.products && holders.products) {
        s.products = holders.products(nullptr);
    }
    // Must come before the print sheet, whose default opens through this function, given or
    // default.
    if (!s.openSheet) {
        s.openSheet = [](QWidget* context, QWidget* view, double share,
                         std::function<void(const QVariant&)> done) {
            customModalBottomSheet(context, view, std::move(done), shareOf(context, share));
        };
    }
    if (!s.openPrintSheet) {
        // Copied by value because s is gone when the print sheet opens; db is held by reference
        // and must outlive the function.
        const auto open = s.openSheet;
        s.openPrintSheet = [open, &db](QWidget* context, const PrintFactorData& data,
                                       std::function<void()> closed) {
            open(context, new PrintFactor(db, data), 0.5, [closed](const QVariant&) {
                if (closed) {
                    closed();
                }
            });
        };
    }
    if (!s.post) {
        s.post = [](const QString& path, const FormFields& fields, QObject* context,
                    HttpClient::Completion done) {
            HttpClient::instance().postForm(path, fields, context, std::move(done));
        };
    }
    return s;
}

SafeBackgroundService& TableOrderServices::theBus() const {
    return bus ? *bus : constants::newService();
}

bool TableOrderServices::online() const {
    // No connection object reads as offline.
    return connection && connection->online();
}

bool closeTableSheet(QWidget* view, const QVariant& result) {
    return CustomModalBottomSheet::closeEnclosing(view, result);
}
