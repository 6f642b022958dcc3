#pragma once

#include <QString>

// How amounts and quantities are written on the selling screens.
namespace moneytext {

// The whole number with "," between groups of three digits: 1250000 -> "1,250,000".
QString groupDigits(qint64 value);
// A signed amount for right-to-left text: grouped, and a negative one kept left to right so its
// minus stays before the digits ("-3", "-1,485,000") whatever text stands around it.
QString signedAmount(qint64 value);
// The whole part of an amount (the fraction dropped), signed as above, then " تومان":
// "12,500 تومان".
QString toman(double amount);
// The same for a whole amount in rials: "1,200 ریال".
QString rial(qint64 amount);
// A quantity: a whole number as such ("2"), anything else with two decimals ("1.25").
QString quantity(double value);

}  // namespace moneytext
