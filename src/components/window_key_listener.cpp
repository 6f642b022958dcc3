#include "components/window_key_listener.h"

#include "platform/clock.h"

#include <QCoreApplication>
#include <QKeyEvent>

WindowKeyListener::WindowKeyListener(const Clock* clock, QObject* parent)
    : QObject(parent), _clock(clock) {}

WindowKeyListener::~WindowKeyListener() {
    if (_installed && QCoreApplication::instance()) {
        QCoreApplication::instance()->removeEventFilter(this);
    }
}

void WindowKeyListener::install() {
    if (!_installed && QCoreApplication::instance()) {
        QCoreApplication::instance()->installEventFilter(this);
        _installed = true;
    }
}

bool WindowKeyListener::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched->isWindowType()) {
        onKeyPress(*static_cast<QKeyEvent*>(event));
    }
    return false;
}

qint64 WindowKeyListener::nowMs() const {
    return (_clock ? *_clock : Clock::system()).now().toMSecsSinceEpoch();
}
