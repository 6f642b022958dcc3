/*
 * Builds the `EditeStoreUser` view from the customer's details and shows it in a modal bottom
 * sheet.
 */
#include "screens/components/customer_profile_sheet.h"

#include "components/custom_modal_bottom_sheet.h"
#include "db/db.h"
#include "route/view_factory.h"

#include <QVariantMap>
#include <QWidget>

void openCustomerProfileSheet(DB& db, QWidget* context, const QString& name, const QString& phone,
                              const QString& address, qint64 userId) {
    QWidget* profile = viewfactory::create(db, QStringLiteral("EditeStoreUser"),
                                           QVariantMap{{QStringLiteral("name"), name},
                                                       {QStringLiteral("phone"), phone},
                                                       {QStringLiteral("address"), address},
                                                       {QStringLiteral("userId"), userId}});
    // When the factory gives no view, nothing opens and the caller is not told.
    if (!profile) {
        return;
    }
    BottomSheetOptions options;
    // Without a context the options keep their default height; a window 1000 pixels high gives a
    // sheet of 900.
    if (context && context->window()) {
        options.height = context->window()->height() * 0.9;
    }
    customModalBottomSheet(context, profile, {}, options);
}
