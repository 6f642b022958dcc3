#pragma once

#include <QString>

// Direction marks for a run whose direction differs from the paragraph around it: a Latin word
// or a signed number inside Persian text, or Persian text on a left-to-right widget. The run is
// wrapped in Unicode isolates, so neither it nor its neighbours reorder the other.
namespace biditext {

// The text laid out left to right wherever it stands (U+2066 … U+2069).
QString leftToRight(const QString& text);
// The text laid out right to left wherever it stands (U+2067 … U+2069).
QString rightToLeft(const QString& text);

}  // namespace biditext
