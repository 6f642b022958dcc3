#include "components/server_sign_out.h"

#include "components/custom_modal_bottom_sheet.h"
#include "components/show_message.h"
#include "constants.h"
#include "db/db.h"
#include "link/server_link.h"
#include "route/navigator.h"
#include "services/image_fetcher.h"
#include "db/account_store.h"

#include <QDebug>
#include <QPointer>
#include <QWidget>

bool signOutToStart(DB& db, QWidget* context) {
    QPointer<QWidget> window = context ? context->window() : nullptr;
    const bool cleared = AccountStore(db).clearDatabase(AccountStore::UnsentSales::Keep);
    if (!cleared) {
        qWarning() << "Signing out: the local database could not be cleared:" << db.lastError();
    }
    constants::clearUser();
    ImageFetcher::instance().clearDiskCache();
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

bool signOutEndedSession(DB& db, QObject* context) {
    if (!constants::hasUser()) {
        return false;
    }
    QWidget* widget = qobject_cast<QWidget*>(context);
    if (!widget) {
        widget = Navigator::root();
    }
    QWidget* window = widget ? widget->window() : nullptr;
    showError(window, QStringLiteral("اطلاعات کاربری اشتباه است مجددا وارد حساب کاربری شوید"), 4);
    signOutToStart(db, window);
    return true;
}
