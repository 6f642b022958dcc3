#pragma once

#include "util/number_entry_rule.h"

#include <QString>
#include <QValidator>

#include <optional>

class QLineEdit;
class QWidget;

// The one number entry of every field where a person types a count, a weight, a toman amount, a
// percent, a day count or a code of digits. Attached to a line edit it is the edit's validator:
// Persian and Arabic-Indic digits become ASCII digits as they are typed, pasted blanks and the
// separators the field shows are dropped, and an edit that makes the text unreadable (a letter, a
// sign) or beyond the field's bound is refused as it is typed, with a Persian message beside the
// field; the text before it stays. A grouped field shows thousands separators.
//
// The action reads the field through require(): an entry that is empty, unfinished or below
// the smallest value is refused there with its message, and the action stops; nothing is stored.
// A refused key or paste holds the field as well: the text before it is not what the person
// meant, so until their next edit of the field every reader refuses with that key's message
// instead of taking the last valid value. The same hold follows the form putting its own text in
// place of what was typed (the bound, the stock, "0": replace()); the program setting the text
// never ends a hold, only the person's edit or another record taking the field (release()).
//
// The forms rebuild their fields (a line added or deleted, a tab switched, an invoice restored),
// so the hold belongs to the value the field shows, not to the field: every change of it is
// announced (holdChanged) for the form to keep with its data, and a rebuilt field takes the
// data's hold back (holdAs()). The actions ask the data.
class NumberEntry : public QValidator {
    Q_OBJECT

public:
    // Makes `field` a number entry under `rule` (its validator, owned by the field).
    static NumberEntry* attach(QLineEdit* field, const numberentry::Rule& rule);
    // The entry attached to `field`, or nullptr when it is no number entry.
    static NumberEntry* of(const QLineEdit* field);

    // The field's value under its rule, or nothing when it reads as anything but Valid.
    static std::optional<double> value(const QLineEdit* field);
    // The value, or a refusal message beside the field and nothing. An empty field is refused
    // too unless `emptyAs` is given (an optional discount is 0 when left empty).
    static std::optional<double> require(QLineEdit* field,
                                         std::optional<double> emptyAs = std::nullopt);
    // The same for a whole number (toman, a count, a table number).
    static std::optional<qint64> requireWhole(QLineEdit* field,
                                              std::optional<qint64> emptyAs = std::nullopt);
    // The digits of a code field, or a refusal; an empty code is taken when `optional`.
    static std::optional<QString> requireCode(QLineEdit* field, bool optional = false);

    // Whether `field` is held: the person's last edit of it was refused or replaced by the
    // form, and they have not edited it since.
    static bool isRefused(const QLineEdit* field);
    // The message `field` is held with, or nothing.
    static std::optional<QString> heldMessage(const QLineEdit* field);
    // Whether a number field inside `form` is held; the first one's message is shown again
    // beside it. An action that reads its fields' texts itself asks this first and stops.
    static bool anyRefused(QWidget* form);

    // The form puts `text` in place of what the person typed (the bound, the stock, "0", a cut
    // value): the field shows it and is held with `message` until the person's next edit.
    static void replace(QLineEdit* field, const QString& text, const QString& message);
    // Holds `field` with `message`, its text as it is (the form counts another figure than the
    // one shown).
    static void hold(QLineEdit* field, const QString& message);
    // Another record takes the field (a tab loaded, a card shown for another line): a hold on
    // what was typed for the old one ends.
    static void release(QLineEdit* field);
    static void releaseAll(QWidget* form);
    // The field shows a value its form keeps with `message` as its hold (none: not held).
    static void holdAs(QLineEdit* field, const std::optional<QString>& message);
    // Shows `text` beside `field` and gives it the focus.
    static void say(QLineEdit* field, const QString& text);

    // Shows the message of `verdict` beside `field`.
    static void refuse(QLineEdit* field, numberentry::Verdict verdict);

    // The text a field shows for a value (grouped where the rule groups; no trailing zeros).
    static QString textFor(double value, const numberentry::Rule& rule);

    const numberentry::Rule& rule() const { return _rule; }
    void setRule(const numberentry::Rule& rule) { _rule = rule; }

    State validate(QString& input, int& pos) const override;

signals:
    // The field's hold began, changed or ended: the form keeps it with the value shown.
    void holdChanged(const std::optional<QString>& message);

private:
    NumberEntry(QLineEdit* field, const numberentry::Rule& rule);
    // Sets the hold, and says so when it changed (validate() is const: QValidator's contract).
    void _setHeld(const std::optional<QString>& message) const;

    QLineEdit* _field;
    numberentry::Rule _rule;
    // The message of the hold: set by validate() (const: QValidator's contract) when an edit is
    // refused, or by replace()/hold(); the person's next edit clears it.
    mutable std::optional<QString> _held;
    // The text of the last refusal: the program setting a text the rule refuses is no edit of
    // the person's to hold.
    mutable std::optional<QString> _refusedText;
    // The text the field shows (validate() sees the edited text only).
    QString _shown;
    // A point was refused in a whole number: the digits typed on after it are refused too.
    mutable bool _fractionRefused = false;
};
