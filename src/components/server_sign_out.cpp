#include "components/server_sign_out.h"

#include "components/custom_modal_bottom_sheet.h"
#include "components/modal_loop.h"
#include "components/show_message.h"
#include "components/sign_out_progress.h"
#include "components/window_layers.h"
#include "constants.h"
#include "db/db.h"
#include "route/navigator.h"

#include <QApplication>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace {

// Every pop-up, menu and dialog of the program, however it was opened (a wait in place, open(),
// show(), Qt's own file and print dialogs, an overlay inside the window), is rejected: each
// answers as when the person cancels, and a wait in place returns.
void closeEveryDialog() {
    for (QWidget* popup = QApplication::activePopupWidget(); popup;) {
        popup->close();
        QWidget* next = QApplication::activePopupWidget();
        popup = next != popup ? next : nullptr;
    }
    QList<QPointer<QDialog>> dialogs;
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible()) {
            dialogs.append(dialog);
        }
    }
    // A cancel may close or delete another of them.
    for (const QPointer<QDialog>& dialog : dialogs) {
        if (dialog && dialog->isVisible()) {
            dialog->reject();
        }
    }
}

}  // namespace

void returnToStart(QWidget* context) {
    closeEveryDialog();
    // The sheets and pages go once every dialog's wait has returned: a dialog waiting in place
    // belongs to a page or a sheet, and its caller goes on in that page after the wait.
    QPointer<QWidget> window = context ? context->window() : nullptr;
    ModalLoop::afterLoops(nullptr, [window] {
        if (window) {
            for (CustomModalBottomSheet* sheet : CustomModalBottomSheet::openSheets(window)) {
                sheet->closeWith();
            }
        }
        if (Navigator* navigator = Navigator::root()) {
            navigator->pushNamedAndRemoveAll(QStringLiteral("/"));
        }
        // Whatever else stands over the pages (the picture zoom, the voice listener, message
        // cards, search hits, tooltips...) goes with them: it shows the store that left.
        windowlayers::closeAll(window);
    });
}

bool signOutToStart(DB& db, QWidget* context) {
    QPointer<QWidget> window = context ? context->window() : nullptr;
    const bool cleared = signOutWithProgress(db, window, AccountStore::UnsentSales::Keep);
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
    signOutToStart(db, window);
    // Said over the start screen: shown before, it went with the store's other layers.
    ModalLoop::afterLoops(window, [window] {
        showError(window, QStringLiteral("اطلاعات کاربری اشتباه است مجددا وارد حساب کاربری شوید"),
                  4);
    });
    return true;
}
