/*
 * Keeps scheduled actions in a list and runs them on a clock that moves only in `advance`,
 * earliest first and, at equal times, in the order scheduled.
 */
#include "support/fake_timeline.h"

#include <algorithm>

void FakeTimeline::schedule(QWidget* context, int milliseconds, std::function<void()> action) {
    _delays.append(milliseconds);
    _pending.append({_now + std::max(0, milliseconds), _nextOrder++, context, context != nullptr,
                     std::move(action)});
}

void FakeTimeline::advance(int milliseconds) {
    const qint64 end = _now + milliseconds;
    for (;;) {
        auto next =
            std::min_element(_pending.begin(), _pending.end(), [](const Entry& a, const Entry& b) {
                return a.due != b.due ? a.due < b.due : a.order < b.order;
            });
        if (next == _pending.end() || next->due > end) {
            break;
        }
        // Taken out before it runs, since the action may call `schedule` and change the list.
        Entry entry = std::move(*next);
        _pending.erase(next);
        // The clock stands at the due time during the action: one due at 100 that schedules 50
        // more lands at 150, still inside advance(200).
        _now = entry.due;
        if (entry.hasContext && entry.context.isNull()) {
            continue;
        }
        if (entry.action) {
            entry.action();
        }
    }
    _now = end;
}
