/*
 * Tells a tap from a long press with two single-shot timers. Releasing before the 500 ms timer
 * fires runs the tap action. Its timeout shows the busy icon and starts the 1000 ms timer, which
 * restores the icon and then runs the long-press action, whether or not the button is still held.
 */
#include "screens/components/message_button.h"

#include <QMouseEvent>

#include "theme/app_theme.h"
#include "theme/material_icon.h"

MessageButton::MessageButton(std::function<void()> onTap, std::function<void()> onLongPress,
                             QWidget* parent)
    : QToolButton(parent), _onTap(std::move(onTap)), _onLongPress(std::move(onLongPress)) {
    setObjectName(QStringLiteral("messageButton"));
    setAutoRaise(true);
    _setBusy(false);
    _pressTimer.setSingleShot(true);
    _pressTimer.setInterval(500);
    connect(&_pressTimer, &QTimer::timeout, this, [this] {
        _longPressed = true;
        _setBusy(true);
        _busyTimer.start();
    });
    _busyTimer.setSingleShot(true);
    _busyTimer.setInterval(1000);
    connect(&_busyTimer, &QTimer::timeout, this, [this] {
        _setBusy(false);
        if (_onLongPress) {
            _onLongPress();
        }
    });
}

void MessageButton::_setBusy(bool busy) {
    _busy = busy;
    const ThemeColors& c = AppTheme::current().colors;
    setIcon(materialIcon(busy ? QStringLiteral("hourglass_top") : QStringLiteral("sms"),
                         IconStyle::Outlined, 24, busy ? c.mutedIcon : c.primary));
}

void MessageButton::mousePressEvent(QMouseEvent* event) {
    // A press during the busy second starts no timer, so its release is no tap and the running
    // wait is not restarted.
    if (event->button() == Qt::LeftButton && !_busy) {
        _longPressed = false;
        _pressTimer.start();
    }
    QToolButton::mousePressEvent(event);
}

void MessageButton::mouseReleaseEvent(QMouseEvent* event) {
    // Must be read before stop(), which makes the timer inactive and would hide that the press was
    // still short.
    const bool wasPending = _pressTimer.isActive();
    _pressTimer.stop();
    QToolButton::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && wasPending && !_longPressed && _onTap) {
        _onTap();
    }
}
