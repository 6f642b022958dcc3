#include "components/server_sign_out.h"

#include "components/custom_modal_bottom_sheet.h"
#include "components/show_message.h"
#include "constants.h"
#include "db/db.h"
#include "route/navigator.h"
#include "services/account_sign_out.h"

#include <QPointer>
#include <QWidget>

void returnToStart(QWidget* context) {
    if (QWidget* window = context ? context->window() : nullptr) {
        for (CustomModalBottomSheet* sheet : CustomModalBottomSheet::openSheets(window)) {
            sheet->closeWith();
        }
    }
    if (Navigator* navigator = Navigator::root()) {
        navigator->pushNamedAndRemoveAll(QStringLiteral("/"));
    }
}

bool signOutToStart(DB& db, QWidget* context) {
    QPointer<QWidget> window = context ? context->window() : nullptr;
    const bool cleared = accountsignout::signOut(db, AccountStore::UnsentSales::Keep);
    returnToStart(window);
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
