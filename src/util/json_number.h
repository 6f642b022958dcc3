#pragma once

#include <QJsonValue>
#include <QString>
#include <QVariant>

#include <optional>

// The one place numbers are read from JSON, table rows or files, and written back as text. An
// integer, a real or a numeric text all count as a number wherever the meaning is a number (a
// reader that fails on 2 where it expects 2.0 loses data). One rule per need:
//   readReal   - a real;
//   readInt    - a whole number, rounded (amounts in whole toman, INTEGER columns);
//   readWhole  - a whole number, strictly (ids, running numbers: a fraction is refused);
//   truncatedOr - a whole number cut toward zero (the lenient record readers: 7.9 gives 7);
//   numberText - the text a number is stored as in a text column.
namespace jsonnum {

// The value as a real: an integer, a real, a boolean (1/0) or a text that spells a number once
// trimmed. Absent for null, an empty or non-numeric text, NaN/infinity and anything else.
std::optional<double> readReal(const QVariant& value);
std::optional<double> readReal(const QJsonValue& value);

// The value as an integer, rounded half away from zero when it carries a fraction ("9000.5" gives
// 9001), for INTEGER columns and whole-toman amounts. Absent where readReal is absent or the value
// does not fit in 64 bits.
std::optional<qint64> readInt(const QVariant& value);
std::optional<qint64> readInt(const QJsonValue& value);

// A whole number, strictly: an integer, or a real or numeric text without a fraction (2, 2.0,
// "2", " 2.0 "). Absent for a fraction (2.5, "12.5"), a boolean, a real beyond 2^53 (it holds no
// exact whole number) and whatever readReal refuses. Integers are taken exactly.
std::optional<qint64> readWhole(const QVariant& value);
std::optional<qint64> readWhole(const QJsonValue& value);

// The same with a fall-back for absent values.
double realOr(const QVariant& value, double fallback = 0.0);
double realOr(const QJsonValue& value, double fallback = 0.0);
qint64 intOr(const QVariant& value, qint64 fallback = 0);
qint64 intOr(const QJsonValue& value, qint64 fallback = 0);

// The value's whole part, cut toward zero (7.9 gives 7, -7.9 gives -7, "12.5" gives 12), or the
// fall-back where readReal is absent. The lenient record readers' rule for INTEGER columns.
qint64 truncatedOr(const QVariant& value, qint64 fallback = 0);

// Rounds half away from zero, clamped to the 64-bit range; NaN gives 0.
qint64 roundToInt(double value);

// A number as the text a text column stores: an integer as its digits ("2"), a real with a decimal
// point ("2.0", "2.5"; see realText). Qt's JSON reader hands a whole JSON number (2 or 2.0) over
// as an integer, so a broadcast and a download of the same value store the same text. Absent for
// anything that is no number (a text is stored as it is, a boolean by its caller).
std::optional<QString> numberText(const QVariant& value);

// A real written as text that always shows a decimal point: 1 gives "1.0", 2.5 gives "2.5",
// -0.125 gives "-0.125". Uses the shortest form that reads back to the same real.
QString realText(double value);

}  // namespace jsonnum
