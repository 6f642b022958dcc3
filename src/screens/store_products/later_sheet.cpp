/*
 * Opens a placeholder page as a bottom sheet whose height is a share of the context's window, for
 * example 860 of 1000 at 0.86. Without a context the options keep their default height, and an
 * unset done is skipped.
 */
#include "screens/store_products/later_sheet.h"

#include "components/custom_modal_bottom_sheet.h"
#include "screens/entry_point/placeholder_page.h"

#include <QWidget>

void openLaterSheet(QWidget* context, const QString& viewName,
                    std::function<void(const QVariant&)> done) {
    BottomSheetOptions options;
    if (context && context->window()) {
        // The add form is 0.92 of the window high, the edit sheet 0.86.
        const qreal share = viewName == QLatin1String("AddStoreProduct") ? 0.92 : 0.86;
        options.height = context->window()->height() * share;
    }
    customModalBottomSheet(
        context, new PlaceholderPage(viewName, viewName),
        [done = std::move(done)](const QVariant& result) {
            if (done) {
                done(result);
            }
        },
        options);
}
