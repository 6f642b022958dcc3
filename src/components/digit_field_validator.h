#pragma once

#include <QRegularExpressionValidator>

// The validator of every field that takes a number: digits typed in Persian or Arabic-Indic form
// are written as ASCII digits before the pattern is checked, so such a field takes them as it
// takes ASCII digits instead of refusing the key.
class DigitFieldValidator : public QRegularExpressionValidator {
    Q_OBJECT

public:
    DigitFieldValidator(const QRegularExpression& pattern, QObject* parent);

    State validate(QString& input, int& pos) const override;
};
