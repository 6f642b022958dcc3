/*
 * Turns a left press and release into one call of the stored callback, provided the release lands
 * inside the frame; other releases go on to QFrame.
 */
#include "screens/store_products/tap_frame.h"

#include <QMouseEvent>

TapFrame::TapFrame(std::function<void()> onTap, QWidget* parent)
    : QFrame(parent), _onTap(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
}

void TapFrame::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

void TapFrame::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        _onTap) {
        _onTap();
        event->accept();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}
