/*
 * Turns the palette and style events of a screen into one deferred restyle per change of the dark
 * flag.
 */
#include "screens/components/look_follower.h"

#include "theme/app_theme.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

LookFollower::LookFollower(QWidget* screen, std::function<void()> restyle)
    : QObject(screen), _restyle(std::move(restyle)), _dark(AppTheme::isDark()) {
    screen->installEventFilter(this);
}

bool LookFollower::eventFilter(QObject* watched, QEvent* event) {
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) &&
        !_pending && AppTheme::isDark() != _dark) {
        _pending = true;
        // Runs from the event loop, after the current event is handled; `this` as context drops
        // the call if the follower dies first.
        QTimer::singleShot(0, this, [this] {
            _pending = false;
            _dark = AppTheme::isDark();
            _restyle();
        });
    }
    return QObject::eventFilter(watched, event);
}
