/*
 * Draws a one-time sweep over part of a widget from a snapshot taken at the start. play() builds
 * the overlay, shows it and starts the animation; each animation step stores the progress in _t
 * and asks for a repaint, and paintEvent() derives the position, wave height and opacity of the
 * band from _t alone. When the animation finishes the widget deletes itself.
 */
#include "screens/invoice/counter/full_screen_wave_painter.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "theme/app_theme.h"

namespace {

// A cheap blur of about sigma 3: the picture at a third of its size, smoothly scaled back.
QPixmap softened(const QPixmap& picture) {
    if (picture.isNull()) {
        return picture;
    }
    // The division rounds, so 300 x 150 becomes 100 x 50, while a side of 1 pixel becomes 0. Such
    // a size is empty and the picture is returned as it is.
    const QSize small = picture.size() / 3;
    if (small.isEmpty()) {
        return picture;
    }
    return picture.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .scaled(picture.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// One edge of the band: a sine wave of one period across the width.
QPainterPath waveLine(double width, double y, double amplitude) {
    QPainterPath path(QPointF(0, y));
    // Points every 8 pixels are close enough to look curved. The loop may stop short of the right
    // edge, so the last lineTo() ends the line exactly at the width, back at height y where the
    // sine is zero again.
    for (int x = 0; x <= int(width); x += 8) {
        path.lineTo(x, y + amplitude * std::sin(2 * M_PI * x / width));
    }
    path.lineTo(width, y);
    return path;
}

}  // namespace

FullScreenWavePainter::FullScreenWavePainter(QWidget* parent, const QRect& region)
    : QWidget(parent) {
    setObjectName(QStringLiteral("voiceWave"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(region);
    // The snapshot is taken while this widget is still hidden, so it does not picture itself.
    // Changes in the parent during the sweep do not show in the band.
    _blurred = softened(parent->grab(region));
    _waveAnimationController.setStartValue(0.0);
    _waveAnimationController.setEndValue(1.0);
    _waveAnimationController.setDuration(kDurationMs);
    _waveAnimationController.setEasingCurve(QEasingCurve::OutQuart);
    connect(&_waveAnimationController, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) {
                _t = v.toDouble();
                update();
            });
    connect(&_waveAnimationController, &QVariantAnimation::finished, this, &QObject::deleteLater);
}

// The returned pointer is valid until the sweep ends, when the widget deletes itself; a caller
// keeping it longer needs a QPointer.
FullScreenWavePainter* FullScreenWavePainter::play(QWidget* parent, const QRect& region) {
    auto* wave = new FullScreenWavePainter(parent, region);
    wave->show();
    wave->raise();
    wave->_waveAnimationController.start();
    return wave;
}

void FullScreenWavePainter::paintEvent(QPaintEvent*) {
    if (_t <= 0 || _t >= 1) {
        return;
    }
    const double w = width();
    // Halfway through a region 800 high, the centre is at 400 and the band runs from 325 to 475.
    // The fade is the sine of half a turn, so it is 1 there and falls to 0 at both ends.
    const double centre = _t * height();
    const double fade = std::sin(M_PI * _t);
    const double amplitude = 18 * fade;
    const double top = centre - kBandHeight / 2.0;
    const double bottom = centre + kBandHeight / 2.0;

    QPainterPath upper = waveLine(w, top, amplitude);
    // The opposite sign mirrors the lower edge, so the band swells and narrows: at full amplitude
    // it is 114 high at a quarter of the width and 186 at three quarters.
    QPainterPath lower = waveLine(w, bottom, -amplitude);
    QPainterPath band = upper;
    band.lineTo(w, bottom);
    // The outline runs right along the upper edge, down, and back left along the lower one.
    // Without the reversal it would cross itself.
    band.connectPath(lower.toReversed());
    band.closeSubpath();

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.save();
    p.setClipPath(band);
    // The picture has the region's size and is drawn at the origin, so each blurred spot lies over
    // its own original.
    p.drawPixmap(0, 0, _blurred);
    QColor tint = AppTheme::current().colors.primary;
    tint.setAlphaF(0.10 * fade);
    p.fillRect(rect(), tint);
    // Lifts the clip before the edges are drawn; otherwise the outer half of each line would be
    // cut off.
    p.restore();
    QColor edge = AppTheme::current().colors.primary;
    edge.setAlphaF(0.55 * fade);
    p.setPen(QPen(edge, 2.5));
    p.drawPath(upper);
    p.drawPath(lower);
}
