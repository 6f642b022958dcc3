/*
 * Watches key presses through an event filter on the application object and passes on those meant
 * for its screen. install() sets the filter, eventFilter() picks the presses and asks isInFront()
 * about the parent widget, and onKeyPress() receives them. The filter consumes no event.
 */
#include "components/window_key_listener.h"

#include "components/custom_modal_bottom_sheet.h"
#include "platform/clock.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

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
    // An application filter meets the same press again at the widgets; taking it only at a QWindow
    // counts it once.
    if (event->type() == QEvent::KeyPress && watched->isWindowType()) {
        const auto* screen = qobject_cast<const QWidget*>(parent());
        // With no parent widget there is no screen to test, and the press is passed on.
        if (!screen || isInFront(screen, watched)) {
            onKeyPress(*static_cast<QKeyEvent*>(event));
        }
    }
    return false;
}

namespace {

bool holds(const QWidget* container, const QWidget* widget) {
    // isAncestorOf() stops at window borders, so a dialog does not hold a screen in another window
    // it owns.
    return container == widget || container->isAncestorOf(widget);
}

}  // namespace

bool WindowKeyListener::isInFront(const QWidget* screen, const QObject* keyWindow) {
    if (!screen || !screen->isVisible()) {
        return false;
    }
    QWidget* window = screen->window();
    if (keyWindow && window->windowHandle() != keyWindow) {
        return false;
    }
    if (const QWidget* modal = QApplication::activeModalWidget(); modal && !holds(modal, screen)) {
        return false;
    }
    if (const QWidget* popup = QApplication::activePopupWidget(); popup && !holds(popup, screen)) {
        return false;
    }
    // Only the last sheet counts: a screen held by an earlier one is not in front.
    const QList<CustomModalBottomSheet*> sheets = CustomModalBottomSheet::openSheets(window);
    return sheets.isEmpty() || holds(sheets.last(), screen);
}

qint64 WindowKeyListener::nowMs() const {
    return (_clock ? *_clock : Clock::system()).now().toMSecsSinceEpoch();
}
