/*
 * Paints the check box indicator from the look in force and leaves other elements to the base
 * style. Colours are read at each painting, so a switched look shows at the next repaint without
 * any registration.
 */
#include "theme/check_box_style.h"

#include "theme/app_theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>

void CheckBoxStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                  QPainter* painter, const QWidget* widget) const {
    if (element != PE_IndicatorCheckBox || !option || !painter) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const ThemeColors& c = AppTheme::current().colors;
    const bool enabled = option->state & State_Enabled;
    const bool checked = option->state & State_On;
    const bool partly = option->state & State_NoChange;
    const bool hovered = enabled && (option->state & State_MouseOver);

    // Hover counts only while enabled; a ticked or partly ticked box replaces this edge below and
    // uses it as fill too.
    QColor edge = enabled ? (hovered ? c.primary : c.checkboxEdge) : c.disabledText;
    QColor fill = c.surface;
    if (checked || partly) {
        edge = enabled ? c.primary : c.disabledText;
        fill = edge;
    }

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    constexpr qreal kEdgeWidth = 1.5;
    // The 1px inset leaves room for the pen, which reaches 0.75px beyond the outline. An 18px
    // square gives a 16px box with a radius of 3.2.
    const QRectF box = QRectF(option->rect).adjusted(1, 1, -1, -1);
    const qreal radius = box.width() / 5.0;
    painter->setPen(QPen(edge, kEdgeWidth));
    painter->setBrush(fill);
    painter->drawRoundedRect(box, radius, radius);

    if (checked || partly) {
        // A 16px box gets a stroke of about 2.3px; below 11.2px the minimum of 1.6 holds.
        QPen mark(enabled ? c.onPrimary : c.surface, qMax<qreal>(1.6, box.width() / 7.0),
                  Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter->setPen(mark);
        painter->setBrush(Qt::NoBrush);
        const qreal w = box.width();
        const qreal h = box.height();
        // The partly ticked state wins over checked and draws a dash across the middle half.
        if (partly) {
            painter->drawLine(QPointF(box.left() + w * 0.25, box.center().y()),
                              QPointF(box.right() - w * 0.25, box.center().y()));
        } else {
            QPainterPath tick;
            tick.moveTo(box.left() + w * 0.22, box.top() + h * 0.52);
            tick.lineTo(box.left() + w * 0.42, box.top() + h * 0.72);
            tick.lineTo(box.left() + w * 0.78, box.top() + h * 0.30);
            painter->drawPath(tick);
        }
    }
    painter->restore();
}
