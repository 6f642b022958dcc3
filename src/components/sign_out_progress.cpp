/*
 * Signs the account out behind a covering label: the check comes first, then the label, then the
 * clearing on the same thread, and the label goes whether or not that succeeded.
 */
#include "components/sign_out_progress.h"

#include "db/db.h"
#include "services/account_sign_out.h"
#include "theme/app_theme.h"

#include <QLabel>
#include <QPointer>

namespace {

// Covers the window and paints now, ahead of the work that follows on this thread.
QLabel* paintProgress(QWidget* window) {
    if (!window || !window->isVisible()) {
        return nullptr;
    }
    const ThemeColors& colors = AppTheme::current().colors;
    auto* text = new QLabel(QStringLiteral("در حال خروج از حساب کاربری..."), window);
    text->setObjectName(QStringLiteral("signOutProgress"));
    text->setAlignment(Qt::AlignCenter);
    text->setAutoFillBackground(true);
    text->setStyleSheet(QStringLiteral("background: %1; color: %2; font-size: 17px;")
                            .arg(colors.pageBackground.name(), colors.bodyLarge.name()));
    text->setGeometry(window->rect());
    text->raise();
    text->show();
    // Paints before returning; show alone leaves the paint to the event loop, which the clearing
    // holds up.
    text->repaint();
    return text;
}

}  // namespace

bool signOutWithProgress(DB& db, QWidget* context, AccountStore::UnsentSales unsent) {
    if (!AccountStore(db).mayClear(unsent)) {
        return false;
    }
    // As the window's child, the label is destroyed with it if the window goes during the
    // sign-out; the pointer is then null and the delete does nothing.
    QPointer<QLabel> progress = paintProgress(context ? context->window() : nullptr);
    const bool cleared = accountsignout::signOut(db, unsent);
    delete progress.data();
    return cleared;
}
