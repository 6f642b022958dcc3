#pragma once

#include <QJsonValue>
#include <QString>
#include <QVariant>

#include <optional>

// Tolerant reading of numbers that arrive from JSON, table rows or files: an integer, a real or a
// numeric text all count as a number wherever the meaning is a number (a reader that fails on 2
// where it expects 2.0, or on "9000.5" where it expects an integer, loses data).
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

// The same with a fall-back for absent values.
double realOr(const QVariant& value, double fallback = 0.0);
double realOr(const QJsonValue& value, double fallback = 0.0);
qint64 intOr(const QVariant& value, qint64 fallback = 0);
qint64 intOr(const QJsonValue& value, qint64 fallback = 0);

// Rounds half away from zero, clamped to the 64-bit range; NaN gives 0.
qint64 roundToInt(double value);

// A real written as text that always shows a decimal point: 1 gives "1.0", 2.5 gives "2.5",
// -0.125 gives "-0.125". Uses the shortest form that reads back to the same real.
QString realText(double value);

}  // namespace jsonnum
