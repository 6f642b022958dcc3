/*
 * Paints rounded boxes directly with QPainter and builds a clickable card on top of them. The card
 * tracks the pointer through enter and leave events, asks for a repaint at each change, and lays a
 * faint accent tint over the base box while hovered.
 */
#include "screens/checkout/tappable_card.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

RoundedBox::RoundedBox(QWidget* parent) : QFrame(parent) {}

void RoundedBox::setColours(const QColor& fill, const QColor& border, qreal borderWidth,
                            qreal radius) {
    _fill = fill;
    _border = border;
    _borderWidth = borderWidth;
    _radius = radius;
    update();
}

void RoundedBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on the outline, so half its width is kept inside the widget: a 2 px
    // border insets the box by 1 px and isn't clipped.
    const qreal inset = _border.isValid() ? _borderWidth / 2 : 0;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    painter.setPen(_border.isValid() ? QPen(_border, _borderWidth) : QPen(Qt::NoPen));
    painter.setBrush(_fill.isValid() ? QBrush(_fill) : QBrush(Qt::NoBrush));
    painter.drawRoundedRect(box, _radius, _radius);
}

TappableCard::TappableCard(const QColor& accent, QWidget* parent)
    : RoundedBox(parent), _accent(accent) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

void TappableCard::enterEvent(QEnterEvent* event) {
    _hovered = true;
    update();
    RoundedBox::enterEvent(event);
}

void TappableCard::leaveEvent(QEvent* event) {
    _hovered = false;
    update();
    RoundedBox::leaveEvent(event);
}

void TappableCard::mouseReleaseEvent(QMouseEvent* event) {
    // A press that is dragged off the card and released outside doesn't count as a tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit tapped();
    }
    RoundedBox::mouseReleaseEvent(event);
}

void TappableCard::paintEvent(QPaintEvent* event) {
    RoundedBox::paintEvent(event);
    if (!_hovered) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor tint = _accent;
    // Alpha 18 of 255 is about 7 % opacity.
    tint.setAlpha(18);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius(), radius());
    painter.fillPath(path, tint);
}
