/*
 * Answers repeated height questions from a ring of four width and height pairs and measures
 * through QLabel only on a miss. Changed settings are found by comparison on each question, while
 * font, style, margin and direction changes arrive as events and empty the ring.
 */
#include "screens/invoice/counter/wrapped_label.h"

#include <QEvent>

WrappedLabel::WrappedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setWordWrap(true);
}

int WrappedLabel::heightForWidth(int width) const {
    MeasuredWith settings = _settings();
    if (settings != _measuredWith) {
        _forget();
        _measuredWith = std::move(settings);
    }
    for (const Measured& m : _measured) {
        if (m.width == width) {
            return m.height;
        }
    }
    const int height = QLabel::heightForWidth(width);
    _measured[size_t(_next)] = Measured{width, height};
    // The oldest slot is overwritten next: after widths 100, 200, 300 and 400, a fifth width, 500,
    // replaces 100.
    _next = (_next + 1) % int(_measured.size());
    return height;
}

bool WrappedLabel::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::FontChange:
        case QEvent::StyleChange:
        case QEvent::ContentsRectChange:
        case QEvent::LayoutDirectionChange:
            _forget();
            break;
        default:
            break;
    }
    return QLabel::event(event);
}

WrappedLabel::MeasuredWith WrappedLabel::_settings() const {
    return MeasuredWith{text(), textFormat(), alignment(), indent(), margin(), wordWrap()};
}

void WrappedLabel::_forget() const {
    _measured.fill(Measured{});
    _next = 0;
}
