#include "components/digit_field_validator.h"

#include "util/digits.h"

DigitFieldValidator::DigitFieldValidator(const QRegularExpression& pattern, QObject* parent)
    : QRegularExpressionValidator(pattern, parent) {}

QValidator::State DigitFieldValidator::validate(QString& input, int& pos) const {
    // One character for one: the caret stays where it was.
    input = asciiDigits(input);
    return QRegularExpressionValidator::validate(input, pos);
}
