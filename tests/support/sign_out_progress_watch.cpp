/*
 * Counts the text's paints through an event filter on the whole application, and copies the count
 * when the store starts to leave, so later paints do not alter it.
 */
#include "support/sign_out_progress_watch.h"

#include "bus/store_reset.h"

#include <QCoreApplication>
#include <QEvent>

SignOutProgressWatch::SignOutProgressWatch() {
    QCoreApplication::instance()->installEventFilter(this);
    connect(&StoreReset::instance(), &StoreReset::leaving, this,
            [this] { _paintsAsTheStoreLeft = _paints; });
}

bool SignOutProgressWatch::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint &&
        watched->objectName() == QLatin1String("signOutProgress")) {
        ++_paints;
    }
    // False lets the event go on to its receiver.
    return false;
}
