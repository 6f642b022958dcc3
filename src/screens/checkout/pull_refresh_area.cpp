/*
 * Turns upward wheel movement made while the view is already at its top into a `pulled` signal;
 * other wheel events scroll as usual.
 */
#include "screens/checkout/pull_refresh_area.h"

#include <QScrollBar>
#include <QWheelEvent>

namespace {
// Three notches of a wheel.
constexpr int kPullDistance = 360;
}  // namespace

PullRefreshArea::PullRefreshArea(QWidget* parent) : QScrollArea(parent) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
}

void PullRefreshArea::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    if (delta > 0 && verticalScrollBar()->value() == verticalScrollBar()->minimum()) {
        // A usual notch adds 120, so the third in a row reaches 360 and fires.
        _pull += delta;
        if (_pull >= kPullDistance) {
            _pull = 0;
            emit pulled();
        }
        event->accept();
        return;
    }
    _pull = 0;
    QScrollArea::wheelEvent(event);
}
