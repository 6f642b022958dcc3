#include "components/server_sign_out.h"

#include "components/custom_modal_bottom_sheet.h"
#include "constants.h"
#include "db/db.h"
#include "link/server_link.h"
#include "route/navigator.h"

#include <QDebug>
#include <QPointer>
#include <QWidget>

bool signOutToStart(QWidget* context) {
    QPointer<QWidget> window = context ? context->window() : nullptr;
    const bool cleared = DB::instance().clearDatabase(DB::UnsentSales::Keep);
    if (!cleared) {
        qWarning() << "Signing out: the local database could not be cleared:"
                   << DB::instance().lastError();
    }
    constants::clearUser();
    linkFollowStoredAccount();
    if (window) {
        for (CustomModalBottomSheet* sheet : CustomModalBottomSheet::openSheets(window)) {
            sheet->closeWith();
        }
    }
    if (Navigator* navigator = Navigator::root()) {
        navigator->pushNamedAndRemoveAll(QStringLiteral("/"));
    }
    return cleared;
}
