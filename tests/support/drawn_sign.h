#pragma once

#include <QFont>
#include <QString>

// Where a signed amount's sign lands when its text is drawn in a right-to-left line.
namespace drawnsign {

// Whether the text's first "-" or "+" is drawn at the left of its first Latin digit, where the
// sign of a number in Latin digits is written; false when it has no sign before a digit.
bool signLeftOfDigits(const QString& text, const QFont& font);

}  // namespace drawnsign
