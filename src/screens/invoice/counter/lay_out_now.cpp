/*
 * Delivers the layout requests already queued, without running the event loop.
 */
#include "screens/invoice/counter/lay_out_now.h"

#include <QCoreApplication>
#include <QEvent>

void layOutNow() {
    // A null receiver means every object; other event types stay queued.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}
