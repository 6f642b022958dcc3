/*
 * Paints concentric progress rings around a caption and a figure. `setRings` and `setCentre` only
 * store their values and ask for a repaint, and so does a change of theme. `paintEvent` works out
 * all the geometry from the current size, so nothing has to be recomputed on a resize, and takes
 * each bar's angle from `sweepOf`.
 */
#include "screens/home/radial_bars_view.h"

#include "theme/app_theme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

RadialBarsView::RadialBarsView(QWidget* parent) : QWidget(parent) {
    setMinimumSize(110, 110);
    AppTheme::whenApplied(this, [this](const ThemeColors&) { update(); });
}

void RadialBarsView::setRings(const QList<Ring>& rings, double maximum) {
    _rings = rings;
    _maximum = maximum;
    update();
}

void RadialBarsView::setCentre(const QString& caption, const QString& figure,
                               const QColor& figureColor) {
    _caption = caption;
    _figure = figure;
    _figureColor = figureColor;
    update();
}

// The negated tests also turn away NaN, which fails every comparison. 25 of 200 gives 45 degrees;
// 300 of 200 is held at 360.
double RadialBarsView::sweepOf(double value, double maximum) {
    if (!(maximum > 0) || !(value > 0)) {
        return 0;
    }
    return std::min(360.0, value / maximum * 360.0);
}

void RadialBarsView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Leaves 2 pixels free on each side of the outer ring.
    const double side = std::min(width(), height()) - 4;
    const QPointF centre = rect().center() + QPointF(0.5, 0.5);
    const double outer = side / 2;
    const double inner = outer * 0.7;
    if (!_rings.isEmpty()) {
        // The track is the card's text colour, faint, read from the look in force at each paint
        // so a switch of look never leaves it the colour of the card.
        QColor trackColour = AppTheme::current().colors.onSurface;
        trackColour.setAlphaF(0.18);
        // The band between the radii is shared out, with a gap of 1% of the radius between rings.
        const double gap = outer * 0.01;
        const int count = int(_rings.size());
        // With an outer radius of 100 the band is 30 wide and the gap 1, so three rings get (30 -
        // 2) / 3, about 9.3 each. The floor of 2 keeps many rings visible, at the cost of running
        // inside `inner`.
        const double thickness = std::max(2.0, ((outer - inner) - gap * (count - 1)) / count);
        for (int i = 0; i < count; ++i) {
            // The pen straddles its path, so the radius is that of the ring's middle line: about
            // 95.3 and then 85 in the example above.
            const double radius = outer - thickness / 2 - i * (thickness + gap);
            const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
            QPen track(trackColour, thickness);
            track.setCapStyle(Qt::FlatCap);
            painter.setPen(track);
            painter.drawEllipse(box);
            const double sweep = sweepOf(_rings.at(i).value, _maximum);
            // A ring with nothing to show keeps its track and gets no bar.
            if (sweep <= 0) {
                continue;
            }
            QPen bar(_rings.at(i).color, thickness);
            bar.setCapStyle(Qt::RoundCap);
            painter.setPen(bar);
            // From twelve o'clock, clockwise (Qt counts sixteenths of a degree, anticlockwise).
            painter.drawArc(box, 90 * 16, -int(std::lround(sweep * 16)));
        }
    }
    QFont font = this->font();
    // A font sized in pixels reports a point size of -1; the floor of 7 covers that as well as
    // very small fonts.
    font.setPointSizeF(std::max(7.0, font.pointSizeF() * 0.85));
    painter.setFont(font);
    painter.setPen(palette().color(QPalette::PlaceholderText));
    // The caption rests on the bottom of a box just above the centre and the figure hangs from the
    // centre, so the two don't meet whatever their font heights.
    const QRectF upper(centre.x() - inner, centre.y() - inner * 0.55, 2 * inner, inner * 0.5);
    painter.drawText(upper, Qt::AlignHCenter | Qt::AlignBottom, _caption);
    QFont bold = this->font();
    bold.setBold(true);
    painter.setFont(bold);
    // An invalid colour, as before the first `setCentre`, falls back to the palette's text colour.
    painter.setPen(_figureColor.isValid() ? _figureColor : palette().text().color());
    const QRectF lower(centre.x() - inner, centre.y(), 2 * inner, inner * 0.55);
    painter.drawText(lower, Qt::AlignHCenter | Qt::AlignTop, _figure);
}
