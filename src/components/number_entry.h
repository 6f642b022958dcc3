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
// A refused key or paste marks the field refused as well: the text before it is not what the
// person meant, so until their next accepted edit (or the form setting the text) every reader
// refuses with that key's message instead of taking the last valid value.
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

    // Whether the person's last edit of `field` was refused (and nothing they typed since was
    // taken, nor the form set the text).
    static bool isRefused(const QLineEdit* field);
    // Whether a number field inside `form` is marked refused; the first one's message is shown
    // again beside it. An action that reads its fields' texts itself asks this first and stops.
    static bool anyRefused(QWidget* form);

    // Shows the message of `verdict` beside `field`.
    static void refuse(QLineEdit* field, numberentry::Verdict verdict);

    // The text a field shows for a value (grouped where the rule groups; no trailing zeros).
    static QString textFor(double value, const numberentry::Rule& rule);

    const numberentry::Rule& rule() const { return _rule; }
    void setRule(const numberentry::Rule& rule) { _rule = rule; }

    State validate(QString& input, int& pos) const override;

private:
    NumberEntry(QLineEdit* field, const numberentry::Rule& rule);

    QLineEdit* _field;
    numberentry::Rule _rule;
    // Set by validate() (const: QValidator's contract) when an edit is refused; any change of the
    // text clears it.
    mutable std::optional<numberentry::Verdict> _refused;
};
