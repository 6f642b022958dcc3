/*
 * Draws a pill-shaped button whose icon turns as the theme goes between day and night. A click
 * only asks the provider to toggle; its changed signal leads to _sync, which takes over the new
 * state, sets the texts and moves _turn to its new target. Each step of _turn asks for a repaint,
 * and paintEvent reads the angle from it.
 */
#include "theme/theme_switch_button.h"

#include "providers/theme_provider.h"
#include "theme/app_fonts.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {
const QString kDayLabel = QStringLiteral("حالت روز");
const QString kNightLabel = QStringLiteral("حالت شب");
}  // namespace

ThemeSwitchButton::ThemeSwitchButton(ThemeProvider* provider, QWidget* parent)
    : QAbstractButton(parent), _provider(provider), _turn(new QVariantAnimation(this)) {
    setCursor(Qt::PointingHandCursor);
    _turn->setDuration(400);
    _turn->setEasingCurve(QEasingCurve::InOutCubic);
    connect(_turn, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (_provider) {
            _provider->toggleTheme();
        }
    });
    if (_provider) {
        connect(_provider, &ThemeProvider::changed, this, [this] { _sync(true); });
    }
    _sync(false);
}

// Turns only when the darkness really changed and the caller wants it; otherwise both ends are set
// to the target, so that the angle is right at any progress. A turn reversed midway goes on from
// its current angle: at 0.3 it runs from 0.3 back to 0.
void ThemeSwitchButton::_sync(bool animate) {
    const bool dark = _provider && _provider->isDarkMode();
    const bool changedState = dark != _dark;
    _dark = dark;
    setText(_dark ? kNightLabel : kDayLabel);
    setToolTip(_dark ? QStringLiteral("تغییر به حالت روز") : QStringLiteral("تغییر به حالت شب"));
    const qreal target = _dark ? 0.5 : 0.0;
    if (animate && changedState) {
        _turn->stop();
        _turn->setStartValue(_turn->currentValue().isValid() ? _turn->currentValue().toReal()
                                                             : 0.5 - target);
        _turn->setEndValue(target);
        _turn->start();
    } else {
        _turn->stop();
        _turn->setStartValue(target);
        _turn->setEndValue(target);
    }
    updateGeometry();
    update();
}

QSize ThemeSwitchButton::sizeHint() const {
    const QFontMetrics metrics(AppFonts::textFont(12, QFont::Medium));
    // Of the 52 added, 2 go to the pill's inset and 46 to the icon and gaps, which leaves the text
    // the label's width plus 4. The day label is measured in both modes, so the hint stays the
    // same after a toggle.
    return {metrics.horizontalAdvance(kDayLabel) + 52, 36};
}

void ThemeSwitchButton::paintEvent(QPaintEvent*) {
    const ThemeColors& c = AppTheme::current().colors;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF pill = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(QPen(underMouse() ? c.primary : c.switchPillEdge, 1));
    painter.setBrush(c.switchPill);
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);

    // The icon stands at the reading start (right), the label after it.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const qreal iconSize = 20;
    const QRectF iconBox(rtl ? pill.right() - 10 - iconSize : pill.left() + 10,
                         pill.center().y() - iconSize / 2, iconSize, iconSize);
    const qreal turns =
        _turn->currentValue().isValid() ? _turn->currentValue().toReal() : (_dark ? 0.5 : 0.0);
    painter.save();
    // With the origin at the icon's centre the turn spins it in place; the restore below keeps the
    // label unturned.
    painter.translate(iconBox.center());
    painter.rotate(turns * 360.0);
    const QColor iconColour = _dark ? c.moonIcon : c.sunIcon;
    // Rotated by half a turn at night, the moon is drawn upside down so it shows upright.
    if (_dark) {
        // At rest 0.5 turns make 180 degrees, and 180 more bring the moon to 360.
        painter.rotate(180);
    }
    painter.drawPixmap(
        QRectF(-iconSize / 2, -iconSize / 2, iconSize, iconSize),
        materialPixmap(_dark ? QStringLiteral("dark_mode") : QStringLiteral("light_mode"),
                       IconStyle::round, int(iconSize), iconColour),
        QRectF());
    painter.restore();

    painter.setPen(c.bodyLarge);
    painter.setFont(AppFonts::textFont(12, QFont::Medium));
    const QRectF textBox = rtl ? QRectF(pill.left() + 10, pill.top(),
                                        iconBox.left() - 6 - pill.left() - 10, pill.height())
                               : QRectF(iconBox.right() + 6, pill.top(),
                                        pill.right() - 10 - iconBox.right() - 6, pill.height());
    painter.drawText(textBox, Qt::AlignCenter, text());
}
