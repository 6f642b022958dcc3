/*
 * Turns key presses into the home page's actions and collects typed or scanned characters into a
 * code. handleKey() serves the function keys and Ctrl+F first, then gives way to a foreign input
 * field, and only after that edits the buffer. Enter leads to _finish(), which empties the buffer
 * and sends the code to the search or the quick sale.
 */
#include "screens/home/home_key_handler.h"

#include "platform/clock.h"
#include "services/order_entry.h"
#include "util/digits.h"

#include <QCoreApplication>
#include <QKeyEvent>

// Returns the one process-wide switch by reference, so callers turn the keys on and off by
// assigning to the result.
bool& homeShortcutsActive() {
    static bool active = true;
    return active;
}

namespace {

// Calling an empty std::function throws, so optional actions without arguments go through this
// test.
void run(const std::function<void()>& action) {
    if (action) {
        action();
    }
}

}  // namespace

HomeKeyHandler::HomeKeyHandler(HomeKeyActions actions, const Clock* clock, QObject* parent)
    : WindowKeyListener(clock, parent), _actions(std::move(actions)) {}

void HomeKeyHandler::handleKey(const QKeyEvent& event) {
    // Keys dropped here do not touch the time or the buffer.
    if (event.type() != QEvent::KeyPress || !homeShortcutsActive()) {
        return;
    }
    const qint64 now = nowMs();
    // Zero means that no key came yet. The pause applies to Enter too: after a key at 1000 ms,
    // Enter at 1350 still delivers the code, while at 1351 it finds the buffer emptied and opens
    // nothing.
    if (_lastKeyTime > 0 && now - _lastKeyTime > kPauseMs) {
        _barcodeBuffer.clear();
    }
    _lastKeyTime = now;

    const int key = event.key();
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    switch (key) {
        case Qt::Key_F1:
            run(_actions.showShortcuts);
            return;
        case Qt::Key_F2:
            if (_actions.openQuickSale) {
                _actions.openQuickSale(QString());
            }
            return;
        case Qt::Key_F3:
            run(_actions.openTablesOrder);
            return;
        case Qt::Key_F4:
            run(_actions.openAddProduct);
            return;
        case Qt::Key_F5:
            run(_actions.openPurchaseInvoice);
            return;
        case Qt::Key_F6:
            run(_actions.focusSearch);
            return;
        case Qt::Key_F7:
            run(_actions.refreshAll);
            return;
        case Qt::Key_F8:
            run(_actions.showChartSettings);
            return;
        case Qt::Key_F9:
            run(modifiers.testFlag(Qt::ShiftModifier) ? _actions.openProfitLoss
                                                      : _actions.openAnalytics);
            return;
        case Qt::Key_F10:
            run(_actions.openInventoryAlerts);
            return;
        case Qt::Key_F11:
            run(_actions.openReminders);
            return;
        default:
            break;
    }
    // Must stand before the focus test below, so that the shortcut also works from within another
    // field.
    if (key == Qt::Key_F && modifiers.testFlag(Qt::ControlModifier)) {
        run(_actions.focusSearch);
        return;
    }
    // Typing into another screen's field belongs to that field: it feeds no code and its Enter
    // opens nothing here.
    if (_actions.otherInputFocused && _actions.otherInputFocused()) {
        _barcodeBuffer.clear();
        return;
    }
    switch (key) {
        case Qt::Key_Escape:
            run(_actions.clearSearch);
            _barcodeBuffer.clear();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            _finish();
            return;
        case Qt::Key_Backspace:
            if (!_barcodeBuffer.isEmpty()) {
                _barcodeBuffer.chop(1);
            }
            return;
        default:
            if (!isIgnoredCodeKey(key)) {
                _barcodeBuffer += keyCodeCharacter(event);
            }
            return;
    }
}

void HomeKeyHandler::_finish() {
    const QString code = asciiDigits(_barcodeBuffer).trimmed();
    // Emptied before any action runs, so a blank code leaves no rest behind and the next scan
    // starts fresh.
    _barcodeBuffer.clear();
    if (code.isEmpty()) {
        return;
    }
    // With the search field focused, a missing search action drops the code; it does not fall back
    // to the quick sale.
    if (_actions.searchFocused && _actions.searchFocused()) {
        if (_actions.search) {
            _actions.search(code);
        }
    } else if (_actions.openQuickSale) {
        _actions.openQuickSale(code);
    }
}
