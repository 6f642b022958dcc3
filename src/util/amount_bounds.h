#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// The largest figures a shop can enter or store. Anything beyond is a typing or paste error,
// and keeping sums of bounded values far from 64-bit overflow lets totals be added freely.
namespace amountbounds {

// Whole toman: a thousand billion.
inline constexpr qint64 kMaxToman = 1'000'000'000'000LL;
// Units (or kilograms, litres…) on one line or in stock.
inline constexpr double kMaxQuantity = 1'000'000.0;

// A toman amount written in ASCII digits only (no sign, no separators), when it is within
// kMaxToman; nothing for an empty text, any other character or a larger figure.
std::optional<qint64> boundedToman(const QString& digits);

// What a field says when it refuses a figure beyond its bound.
QString tomanBeyondMessage();
QString quantityBeyondMessage();

}  // namespace amountbounds
