/*
 * Turns the key presses of the open counter into actions or into a barcode. A key must first pass
 * two gates, then the shortcut table; what remains is collected as characters until Enter hands
 * the text over. Key times are kept beside the characters to tell a scanner's burst from typing,
 * and a pause longer than kPauseMs drops both.
 */
#include "screens/invoice/counter/counter_key_handler.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include "platform/clock.h"
#include "services/order_entry.h"

bool& counterShortcutsActive() {
    static bool active = false;
    return active;
}

namespace {

void run(const std::function<void()>& action) {
    if (action) {
        action();
    }
}

}  // namespace

CounterKeyHandler::CounterKeyHandler(CounterKeyActions actions, const Clock* clock, QObject* parent)
    : WindowKeyListener(clock, parent), _actions(std::move(actions)) {}

void CounterKeyHandler::_clear() {
    _scanBuffer.clear();
    _keyTimes.clear();
}

// Ten keys 60 ms apart span 540 ms but pass on their mean; five keys 120 ms apart span 480 ms and
// fail both tests. The size check also keeps the division away from zero.
bool CounterKeyHandler::countsAsScan(const QList<qint64>& keyTimes) {
    if (keyTimes.size() < 3) {
        return false;
    }
    const qint64 span = keyTimes.last() - keyTimes.first();
    const double meanGap = double(span) / double(keyTimes.size() - 1);
    return meanGap < 70.0 || span <= 449;
}

QString CounterKeyHandler::cleanCode(const QString& buffer) {
    return orderentry::cleanCode(buffer);
}

void CounterKeyHandler::_handleKey(const QKeyEvent& event) {
    if (event.type() != QEvent::KeyPress || !counterShortcutsActive()) {
        return;
    }
    if (_actions.covered && _actions.covered()) {
        return;
    }
    const bool ctrl = event.modifiers().testFlag(Qt::ControlModifier);
    const qint64 now = nowMs();
    // A gap of exactly 350 ms continues the burst; 351 ms starts afresh, also when the late key is
    // Enter, which then finds nothing to hand over.
    if (_lastKeyTime > 0 && now - _lastKeyTime > kPauseMs) {
        _clear();
    }
    _lastKeyTime = now;
    // Enter is timed too, so a two-character code plus Enter already gives the three times
    // countsAsScan needs.
    _keyTimes.append(now);

    const int key = event.key();
    if (key == Qt::Key_F1) {
        run(_actions.showShortcuts);
        return;
    }
    if (key == Qt::Key_F8) {
        run(_actions.holdInvoice);
        return;
    }
    if (ctrl && key == Qt::Key_H) {
        run(_actions.showHeldInvoices);
        return;
    }
    if (ctrl && key == Qt::Key_T) {
        run(_actions.addTab);
        return;
    }
    if (ctrl && key == Qt::Key_W) {
        run(_actions.closeTab);
        return;
    }
    if (key == Qt::Key_F9 || (ctrl && key == Qt::Key_A)) {
        if (!(_actions.isSubmitting && _actions.isSubmitting())) {
            run(_actions.approve);
        }
        return;
    }
    if (key == Qt::Key_F10 || (ctrl && key == Qt::Key_S)) {
        run(_actions.sendPayment);
        return;
    }
    if (key == Qt::Key_F4 || (ctrl && key == Qt::Key_U)) {
        run(_actions.focusCustomerPhone);
        return;
    }
    if (key == Qt::Key_F6 || (ctrl && key == Qt::Key_F)) {
        run(_actions.focusProductSearch);
        return;
    }
    switch (key) {
        case Qt::Key_Escape:
            run(_actions.dropFocus);
            _clear();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            _handOver();
            return;
        case Qt::Key_Backspace:
            if (!_scanBuffer.isEmpty()) {
                _scanBuffer.chop(1);
            }
            return;
        default:
            if (isIgnoredCodeKey(key)) {
                return;
            }
            break;
    }
    // Runs again if Backspace emptied the buffer in mid-burst.
    if (_scanBuffer.isEmpty()) {
        run(_actions.burstStarts);
    }
    _scanBuffer += keyCodeCharacter(event);
}

void CounterKeyHandler::_handOver() {
    const QString code = cleanCode(_scanBuffer);
    const bool scan = countsAsScan(_keyTimes);
    // Typing ended by Enter in a field is that field's own: only a scanner's burst is ours.
    const bool fieldTyping = !scan && _actions.inputFocused && _actions.inputFocused();
    if (!code.isEmpty() && !fieldTyping && _actions.handOver) {
        _actions.handOver(code, scan);
    }
    // Cleared even when nothing was handed over, so the next code cannot start with leftovers of
    // this one.
    _clear();
}
