/*
 * Checks and rewrites what is typed into a number field, and gives the form's actions either the
 * value or a refusal. The line edit calls validate() on each edit; a refused edit sets a hold,
 * which the readers test before they look at the text. The hold ends with the next edit that is
 * accepted or with release(), and every change of it goes through _setHeld(), which announces it.
 * The parsing, the bounds and the messages come from the numberentry functions.
 */
#include "components/number_entry.h"

#include "components/show_message.h"

#include <QLineEdit>
#include <QToolTip>

#include <cmath>

using numberentry::Verdict;

// The field is the parent, so the entry is deleted with it.
NumberEntry::NumberEntry(QLineEdit* field, const numberentry::Rule& rule)
    : QValidator(field), _field(field), _rule(rule) {}

NumberEntry* NumberEntry::attach(QLineEdit* field, const numberentry::Rule& rule) {
    if (NumberEntry* existing = of(field)) {
        existing->setRule(rule);
        return existing;
    }
    auto* entry = new NumberEntry(field, rule);
    // Taken before the first edit, because validate() compares the edited text with it.
    entry->_shown = field->text();
    field->setValidator(entry);
    // Only the person's edit ends a hold: it comes before the form's own handlers of it, which
    // may hold the field again (replace()). The program setting a text leaves the hold, except
    // when that text is what was just refused: then nothing the person typed was refused.
    QObject::connect(field, &QLineEdit::textEdited, entry,
                     [entry] { entry->_setHeld(std::nullopt); });
    QObject::connect(field, &QLineEdit::textChanged, entry, [entry](const QString& text) {
        if (entry->_held && text == entry->_refusedText) {
            entry->_setHeld(std::nullopt);
        }
        entry->_shown = text;
    });
    field->setInputMethodHints(rule.decimals > 0 ? Qt::ImhFormattedNumbersOnly : Qt::ImhDigitsOnly);
    // Numbers read left to right inside the right-to-left forms.
    field->setLayoutDirection(Qt::LeftToRight);
    return entry;
}

NumberEntry* NumberEntry::of(const QLineEdit* field) {
    // The validator itself is the record of the attachment: a null field, or one with another
    // validator or none, gives nullptr.
    return field ? qobject_cast<NumberEntry*>(const_cast<QValidator*>(field->validator()))
                 : nullptr;
}

bool NumberEntry::isRefused(const QLineEdit* field) {
    const NumberEntry* entry = of(field);
    return entry && entry->_held.has_value();
}

std::optional<QString> NumberEntry::heldMessage(const QLineEdit* field) {
    const NumberEntry* entry = of(field);
    return entry ? entry->_held : std::nullopt;
}

bool NumberEntry::anyRefused(QWidget* form) {
    if (!form) {
        return false;
    }
    // Searches nested widgets too and stops at the first held field, so one message is shown even
    // when several are held.
    for (QLineEdit* field : form->findChildren<QLineEdit*>()) {
        if (const NumberEntry* entry = of(field); entry && entry->_held) {
            say(field, *entry->_held);
            return true;
        }
    }
    return false;
}

void NumberEntry::replace(QLineEdit* field, const QString& text, const QString& message) {
    // The text goes in before the hold: setting it runs validate() and the textChanged handler,
    // which could change or end a hold set earlier.
    if (field->text() != text) {
        field->setText(text);
    }
    hold(field, message);
}

void NumberEntry::hold(QLineEdit* field, const QString& message) {
    if (const NumberEntry* entry = of(field)) {
        // Without this, a later setText() of the text refused last would match in the textChanged
        // handler and end this hold.
        entry->_refusedText.reset();
        entry->_setHeld(message);
    }
}

void NumberEntry::release(QLineEdit* field) {
    if (const NumberEntry* entry = of(field)) {
        // A point refused in the old record must not make the digits typed for the new one count
        // as its fraction.
        entry->_fractionRefused = false;
        entry->_setHeld(std::nullopt);
    }
}

void NumberEntry::holdAs(QLineEdit* field, const std::optional<QString>& message) {
    const NumberEntry* entry = of(field);
    if (!entry || entry->_held == message) {
        return;
    }
    if (message) {
        hold(field, *message);
    } else {
        release(field);
    }
}

void NumberEntry::_setHeld(const std::optional<QString>& message) const {
    if (_held == message) {
        return;
    }
    // Stored before the signal, so a handler that asks isRefused() or heldMessage() gets the new
    // state.
    _held = message;
    emit const_cast<NumberEntry*>(this)->holdChanged(message);
}

void NumberEntry::releaseAll(QWidget* form) {
    if (!form) {
        return;
    }
    for (QLineEdit* field : form->findChildren<QLineEdit*>()) {
        release(field);
    }
}

std::optional<double> NumberEntry::value(const QLineEdit* field) {
    const NumberEntry* entry = of(field);
    // The text of a held field may well read as valid, yet it is not what the person meant.
    if (!entry || entry->_held) {
        return std::nullopt;
    }
    const numberentry::Reading r = numberentry::read(field->text(), entry->_rule);
    if (r.verdict != Verdict::Valid) {
        return std::nullopt;
    }
    return r.value;
}

void NumberEntry::refuse(QLineEdit* field, Verdict verdict) {
    const NumberEntry* entry = of(field);
    say(field, numberentry::refusal(verdict, entry ? entry->_rule : numberentry::Rule{}));
}

void NumberEntry::say(QLineEdit* field, const QString& text) {
    showError(field, text, 3);
    // Beside the field as well: the card at the top of the window says it for the whole screen.
    if (field->isVisible()) {
        // Places the tip at the field's lower left corner.
        QToolTip::showText(field->mapToGlobal(QPoint(0, field->height())), text, field);
    }
    field->setFocus();
}

std::optional<double> NumberEntry::require(QLineEdit* field, std::optional<double> emptyAs) {
    const NumberEntry* entry = of(field);
    if (!entry) {
        return std::nullopt;
    }
    // Asked before the text is read: after a refused key the field still shows the earlier number,
    // which would pass as Valid.
    if (entry->_held) {
        say(field, *entry->_held);
        return std::nullopt;
    }
    const numberentry::Reading r = numberentry::read(field->text(), entry->_rule);
    // The substitute is returned as given, without a check against the rule; it stands in for an
    // empty text only, not for an unfinished one.
    if (r.verdict == Verdict::Empty && emptyAs) {
        return emptyAs;
    }
    if (r.verdict != Verdict::Valid) {
        refuse(field, r.verdict);
        return std::nullopt;
    }
    return r.value;
}

std::optional<qint64> NumberEntry::requireWhole(QLineEdit* field, std::optional<qint64> emptyAs) {
    const std::optional<double> v =
        require(field, emptyAs ? std::optional<double>(double(*emptyAs)) : std::nullopt);
    if (!v) {
        return std::nullopt;
    }
    // Rounds to the nearest whole number, where a plain cast would cut the fraction off: 2.5 gives
    // 3.
    return qint64(std::llround(*v));
}

std::optional<QString> NumberEntry::requireCode(QLineEdit* field, bool optional) {
    const NumberEntry* entry = of(field);
    if (!entry) {
        return std::nullopt;
    }
    if (entry->_held) {
        say(field, *entry->_held);
        return std::nullopt;
    }
    const numberentry::Reading r = numberentry::read(field->text(), entry->_rule);
    if (r.verdict == Verdict::Empty && optional) {
        // An empty string inside the optional means that no code was given; nullopt means that the
        // entry was refused.
        return QString();
    }
    if (r.verdict != Verdict::Valid) {
        refuse(field, r.verdict);
        return std::nullopt;
    }
    // Returned as text, since a double could not carry leading zeros or very long codes.
    return r.bare;
}

QString NumberEntry::textFor(double value, const numberentry::Rule& rule) {
    if (!std::isfinite(value)) {
        return {};
    }
    QString bare = QString::number(value, 'f', rule.decimals);
    // Only zeros after a point may go: with two decimals 12.5 is written "12.50" and cut to
    // "12.5", and 3 goes from "3.00" to "3", while "100" without a point keeps its zeros.
    if (bare.contains(QLatin1Char('.'))) {
        while (bare.endsWith(QLatin1Char('0'))) {
            bare.chop(1);
        }
        if (bare.endsWith(QLatin1Char('.'))) {
            bare.chop(1);
        }
    }
    return rule.grouped ? numberentry::grouped(bare) : bare;
}

QValidator::State NumberEntry::validate(QString& input, int& pos) const {
    numberentry::Reading r = numberentry::read(input, _rule);
    // _shown still holds the text before this edit, so this is true when characters were added at
    // the end and nothing else changed.
    const bool typedOn = input.size() > _shown.size() && input.startsWith(_shown);
    bool fraction = false;
    if (_fractionRefused) {
        // The digits typed on after a point refused in a whole number are its fraction ("12.5"
        // must not become 125): refused too, until an edit other than typing on at the end.
        if (typedOn) {
            r.verdict = Verdict::TooManyDecimals;
            fraction = true;
        } else {
            _fractionRefused = false;
        }
    }
    if (!numberentry::mayStand(r.verdict)) {
        // Begins when a point is typed on in a whole-number field and lasts while more is typed
        // on. After "12" a refused "." leaves "12"; the next 5 arrives as "125" and is refused as
        // well. Deleting a digit ends it.
        _fractionRefused =
            fraction ||
            (r.verdict == Verdict::TooManyDecimals && _rule.decimals == 0 && typedOn &&
             numberentry::normalized(input.mid(_shown.size()), _rule).startsWith(QLatin1Char('.')));
        // Said as the key or paste is refused; the text before it stays, held.
        _refusedText = input;
        _setHeld(numberentry::refusal(r.verdict, _rule));
        if (_field) {
            showError(_field, *_held, 3);
        }
        // Invalid makes the line edit drop the edit and keep its former text.
        return Invalid;
    }
    // Written the way the field shows it; the caret stays after the same digits.
    int digitsBefore = 0;
    // Counts what stands before the caret without the separators, since rewriting the text may add
    // or move them.
    for (int i = 0; i < pos && i < input.size(); ++i) {
        if (!numberentry::normalized(QString(input.at(i)), _rule).isEmpty()) {
            ++digitsBefore;
        }
    }
    const QString shown = _rule.grouped && !_rule.code ? numberentry::grouped(r.bare) : r.bare;
    if (shown != input) {
        input = shown;
        int p = 0;
        // Walks the new text until as many digits are passed: with the caret after the 2 in "1234"
        // the count is 2, and in "1,234" the caret lands at 3, again after the 2.
        for (int seen = 0; p < input.size() && seen < digitsBefore; ++p) {
            if (input.at(p) != u',') {
                ++seen;
            }
        }
        pos = p;
    }
    // Intermediate lets an empty or unfinished text stand in the field; require() refuses it when
    // the action reads it.
    return r.verdict == Verdict::Valid ? Acceptable : Intermediate;
}
