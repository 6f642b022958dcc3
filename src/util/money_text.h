#pragma once

#include <QString>

// How amounts and quantities are written on the selling screens.
namespace moneytext {

// The whole number with "," between groups of three digits: 1250000 -> "1,250,000".
QString groupDigits(qint64 value);
// The whole part of an amount (the fraction dropped), grouped, then " تومان": "12,500 تومان".
QString toman(double amount);
// A quantity: a whole number as such ("2"), anything else with two decimals ("1.25").
QString quantity(double value);

}  // namespace moneytext
