#pragma once

#include <QProxyStyle>

// Every check box of the program, in both looks, drawn from the look in force: an edge in the
// theme's check-box colour on the card's ground, filled with the accent and a white mark when
// checked. Fusion darkens the window colour for the edge, which vanished on the dark page.
class CheckBoxStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};
