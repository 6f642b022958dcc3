/*
 * Replaces the sheet openers with non-blocking ones; a sheet's result callback is dropped, so its
 * opener never hears back.
 */
#include "support/table_order_sheets.h"

#include "screens/invoice/table_orders/table_order_services.h"

#include <QWidget>

void openSheetsIn(TableOrderServices& services, QWidget& window, QList<QPointer<QWidget>>& sheets) {
    services.openSheet = [&window, &sheets](QWidget*, QWidget* view, double,
                                            std::function<void(const QVariant&)>) {
        // Reparenting also hides the view, until the test shows it.
        view->setParent(&window);
        sheets.append(view);
    };
    services.openPrintSheet = [](QWidget*, const PrintFactorData&, std::function<void()> closed) {
        closed();
    };
}
