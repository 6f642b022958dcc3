/*
 * Paints three quarters of a circle and turns it by changing the start angle on a 16 ms timer.
 * showEvent() starts that timer and hideEvent() stops it, so a hidden indicator asks for no
 * repaints.
 */
#include "screens/auth/busy_indicator.h"

#include "theme/app_theme.h"

#include <QPainter>

BusyIndicator::BusyIndicator(int size, QWidget* parent) : QWidget(parent) {
    setFixedSize(size, size);
    setObjectName(QStringLiteral("busyIndicator"));
    _timer.setInterval(16);
    connect(&_timer, &QTimer::timeout, this, [this] {
        _angle = (_angle + 8) % 360;
        update();
    });
}

void BusyIndicator::setColor(const QColor& color) {
    _color = color;
    update();
}

void BusyIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = _color.isValid() ? _color : AppTheme::current().colors.primary;
    QPen pen(color, std::max(2.0, width() / 9.0));
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const qreal margin = pen.widthF();
    const QRectF box = QRectF(rect()).adjusted(margin, margin, -margin, -margin);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the negated start
    // makes the arc turn clockwise.
    painter.drawArc(box, -_angle * 16, 270 * 16);
}

void BusyIndicator::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    _timer.start();
}

void BusyIndicator::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    _timer.stop();
}
