#include "components/time_field.h"

#include "util/digits.h"

#include <QEvent>
#include <QKeyEvent>

namespace {

const QString kFormat = QStringLiteral("HH:mm");

}  // namespace

TimeField::TimeField(QTime start, QWidget* parent) : QTimeEdit(parent) {
    setObjectName(QStringLiteral("timeField"));
    _keepOrder();
    setTime(start);
}

void TimeField::_keepOrder() {
    if (_ordering) {
        return;
    }
    _ordering = true;
    const QTime shown = time();
    // The direction comes first: Qt reverses the sections of a format set while the field is
    // right to left, and keeps them so when the direction changes later.
    if (layoutDirection() != Qt::LeftToRight) {
        setLayoutDirection(Qt::LeftToRight);
    }
    if (locale() != QLocale::c()) {
        setLocale(QLocale::c());
    }
    setDisplayFormat(kFormat);
    setTime(shown);
    _ordering = false;
}

void TimeField::changeEvent(QEvent* event) {
    QTimeEdit::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::LocaleChange) {
        _keepOrder();
    }
}

void TimeField::keyPressEvent(QKeyEvent* event) {
    const QString typed = event->text();
    if (typed.size() == 1 && typed != asciiDigits(typed)) {
        const QString digit = asciiDigits(typed);
        QKeyEvent latin(event->type(), Qt::Key_0 + digit.at(0).digitValue(), event->modifiers(),
                        digit, event->isAutoRepeat(), ushort(event->count()));
        QTimeEdit::keyPressEvent(&latin);
        event->setAccepted(latin.isAccepted());
        return;
    }
    QTimeEdit::keyPressEvent(event);
}
