#pragma once

#include <QString>

// How amounts and quantities are written on the selling screens.
namespace moneytext {

// The whole number with "," between groups of three digits: 1250000 -> "1,250,000".
QString groupDigits(qint64 value);
// A signed amount for right-to-left text: grouped, and a negative one kept left to right so its
// minus stays before the digits ("-3", "-1,485,000") whatever text stands around it.
QString signedAmount(qint64 value);
// An amount with its sign written out and a space before the digits ("+ 12,000", "- 12,000";
// zero bare), kept left to right as above: a ledger's money in and out.
QString signedChange(qint64 value);
// An amount taken off a total, written as a deduction: "- 12,000", laid out as above.
QString deduction(qint64 amount);
// The whole part of an amount (the fraction dropped), signed as above, then " تومان":
// "12,500 تومان".
QString toman(double amount);
// The same for a whole amount in rials: "1,200 ریال".
QString rial(qint64 amount);
// A quantity as stored, to the gram: a whole number as such ("2"), anything else with up to
// three decimals and no trailing zeros ("1.25", "0.375"). Every screen, print and message that
// shows a sold quantity writes it this way.
QString quantity(double value);

// A weighed line's weight as the selling screens spell it: from 1 kg in kilos as quantity()
// writes them ("1.375 کیلو"), below it in whole grams ("375 گرم").
QString weight(double kilograms);

}  // namespace moneytext
