#include "screens/checkout/tappable_card.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

TappableCard::TappableCard(const QColor& accent, QWidget* parent)
    : QFrame(parent), _accent(accent) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

void TappableCard::enterEvent(QEnterEvent* event) {
    _hovered = true;
    update();
    QFrame::enterEvent(event);
}

void TappableCard::leaveEvent(QEvent* event) {
    _hovered = false;
    update();
    QFrame::leaveEvent(event);
}

void TappableCard::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit tapped();
    }
    QFrame::mouseReleaseEvent(event);
}

void TappableCard::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    if (!_hovered) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor tint = _accent;
    tint.setAlpha(18);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 16, 16);
    painter.fillPath(path, tint);
}
