/*
 * Holds a one-time code in a row of one-digit boxes and decides when it is ready to be checked.
 * User edits arrive through onEdited(), whole codes through setCode(), and Backspace on an empty
 * box through eventFilter(); all three end in refresh(), which restyles the boxes and may emit
 * completed(). _lastFull is the memory behind that decision, so code that writes to the boxes must
 * call refresh() or, like startOver(), reset _lastFull itself.
 */
#include "screens/auth/otp_code_field.h"

#include "components/number_entry.h"
#include "screens/auth/auth_ports.h"
#include "theme/app_theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

OtpCodeField::OtpCodeField(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("otpCodeField"));
    // Keeps box 0 leftmost inside a right-to-left page, matching the order in which code() joins
    // the boxes.
    setLayoutDirection(Qt::LeftToRight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addStretch();
    for (int i = 0; i < kLength; ++i) {
        auto* box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("codeBox%1").arg(i));
        box->setFixedSize(64, 64);
        box->setAlignment(Qt::AlignCenter);
        // A box keeps one digit, but takes a whole code pasted or typed over its digit: the
        // code's bound, spread over the boxes as it comes.
        NumberEntry::attach(box, numberentry::code(kLength));
        QFont font = box->font();
        font.setPointSize(20);
        font.setBold(true);
        box->setFont(font);
        box->installEventFilter(this);
        connect(box, &QLineEdit::textEdited, this,
                [this, i](const QString& text) { onEdited(i, text); });
        _boxes << box;
        row->addWidget(box);
    }
    row->addStretch();
    AppTheme::whenApplied(this, [this](const ThemeColors&) { restyle(); });
}

QString OtpCodeField::code() const {
    QString text;
    // An empty box adds nothing, so the length reaches kLength only when no box is empty: 1,
    // blank, 3, 4 gives "134".
    for (QLineEdit* box : _boxes) {
        text += box->text();
    }
    return text;
}

void OtpCodeField::setCode(const QString& text) {
    const QString digits = digitsOnly(text).left(kLength);
    for (int i = 0; i < kLength; ++i) {
        // A short text empties the boxes past its end. setText() does not raise textEdited, so
        // onEdited() stays out of this and refresh() runs once, after the last box.
        _boxes[i]->setText(i < digits.size() ? QString(digits[i]) : QString());
    }
    refresh();
}

void OtpCodeField::focusFirstEmpty() {
    for (QLineEdit* box : _boxes) {
        if (box->text().isEmpty()) {
            box->setFocus();
            return;
        }
    }
    _boxes.last()->setFocus();
}

void OtpCodeField::startOver() {
    for (QLineEdit* box : _boxes) {
        box->clear();
    }
    // Forgetting the last full code lets the same four digits be reported again when they are
    // retyped.
    _lastFull.clear();
    _boxes.first()->setFocus();
    restyle();
}

void OtpCodeField::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // After the sheet that holds the field has set its own focus.
    QTimer::singleShot(0, this, [this] {
        // The field may have been hidden again before the timer fires.
        if (isVisible()) {
            focusFirstEmpty();
        }
    });
}

void OtpCodeField::onEdited(int index, const QString& text) {
    QLineEdit* box = _boxes[index];
    const QString digits = digitsOnly(text);
    if (digits.isEmpty()) {
        box->setText(QString());
    } else if (digits.size() <= 2) {
        // A box keeps one digit: the one just typed, left of the cursor.
        const int cursor = box->cursorPosition();
        // With 5 in the box, typing 7 after it gives "57" with the cursor at 2, and typing it
        // before gives "75" with the cursor at 1; both pick 7. If the character left of the cursor
        // is no digit, the last digit is used.
        QString typed = digitsOnly(text.mid(std::max(0, cursor - 1), 1));
        if (typed.isEmpty()) {
            typed = digits.right(1);
        }
        box->setText(typed);
        if (index + 1 < kLength) {
            _boxes[index + 1]->setFocus();
        }
    } else {
        // A pasted code fills this box and the ones after it.
        for (int i = 0; i < digits.size() && index + i < kLength; ++i) {
            // Digits past the last box are dropped: 1234 pasted into box 1 puts 1, 2, 3 in boxes 1
            // to 3 and leaves box 0 as it was.
            _boxes[index + i]->setText(QString(digits[i]));
        }
    }
    refresh();
}

void OtpCodeField::refresh() {
    restyle();
    const QString full = code();
    if (full.size() != kLength) {
        _lastFull.clear();
        return;
    }
    // Typing over one box of a full code changes it without ever leaving four characters: that
    // is a new code too, and is checked like one.
    if (full != _lastFull) {
        // Stored before the signal, so that a handler calling startOver() has its reset kept.
        _lastFull = full;
        for (QLineEdit* box : _boxes) {
            box->clearFocus();
        }
        emit completed(full);
    }
}

bool OtpCodeField::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const int index = static_cast<int>(_boxes.indexOf(qobject_cast<QLineEdit*>(watched)));
        // indexOf() gives -1 for an object that is not a box, so this test excludes it along with
        // box 0, which has no box before it.
        if (index > 0 && key->key() == Qt::Key_Backspace && _boxes[index]->text().isEmpty()) {
            _boxes[index - 1]->setFocus();
            _boxes[index - 1]->clear();
            refresh();
            return true;
        }
    }
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        restyle();
    }
    return QWidget::eventFilter(watched, event);
}

void OtpCodeField::restyle() {
    const ThemeColors& colors = AppTheme::current().colors;
    for (QLineEdit* box : _boxes) {
        const bool filled = !box->text().isEmpty();
        const QColor border = box->hasFocus() ? colors.primary : colors.divider;
        QColor fill = filled ? colors.primary : colors.inputFill;
        if (filled) {
            fill.setAlphaF(0.12);
        }
        // HexArgb carries the fill's alpha into the style sheet; plain name() would drop it and
        // paint a filled box in the solid primary colour.
        box->setStyleSheet(QStringLiteral("QLineEdit { border: 2px solid %1; border-radius: 14px; "
                                          "background: %2; color: %3; }")
                               .arg(border.name(QColor::HexArgb), fill.name(QColor::HexArgb),
                                    colors.title.name()));
    }
}
