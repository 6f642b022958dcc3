#pragma once

#include <QtGlobal>

// The largest figures a shop can enter or store. Anything beyond is a typing or paste error,
// and keeping sums of bounded values far from 64-bit overflow lets totals be added freely.
namespace amountbounds {

// Whole toman: a thousand billion.
inline constexpr qint64 kMaxToman = 1'000'000'000'000LL;
// Units (or kilograms, litres…) on one line or in stock.
inline constexpr double kMaxQuantity = 1'000'000.0;

}  // namespace amountbounds
