#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// What a field that takes a typed number accepts, and how its text is read: the one rule behind
// every count, weight, toman amount, percent, day count and code of digits a person types.
// Persian (۰–۹) and Arabic-Indic (٠–٩) digits read as ASCII digits; blanks (a pasted " 1 2 3 ")
// and the thousands separators a grouped field shows are dropped; a sign, a letter, more
// decimals than the unit allows or a figure beyond the bound is refused, never read as 0, as
// the last good value or as a wrapped number.
namespace numberentry {

struct Rule {
    // Digits allowed after the point (0: whole numbers only).
    int decimals = 0;
    // The largest value taken (inclusive).
    double max = 0;
    // The smallest value taken once something is typed (a count of 0 is no count).
    double min = 0;
    // A code of digits (a phone, a national code): read as its text, leading zeros kept; at most
    // maxDigits digits, and at least minDigits once typed.
    bool code = false;
    int maxDigits = 0;
    int minDigits = 0;
    // Shown with thousands separators while typed (toman amounts).
    bool grouped = false;
    // An amount of money: refused beyond its bound with the money fields' message.
    bool money = false;
    // The money is kept in rial (the payroll), and its message says so.
    bool rial = false;
};

// Whole toman, below the largest amount a shop takes; shown grouped.
Rule toman(bool grouped = true);
// Whole rial (the payroll's amounts), under the same bound; shown grouped.
Rule rial();
// A discount percent: a whole number from 0 to 100. Discounts are stored, sent and previewed as
// whole percents, so a point is refused rather than shown and then cut.
Rule percent();
// A price-change percent: a whole number up to 1,000 %; whether the raised prices still fit is
// checked against them (money::raisedPrice).
Rule priceChangePercent();
// A count of pieces: whole, at least 1, up to the largest quantity.
Rule count();
// A weight or another measured quantity: up to three decimals (grams of a kilo), above 0, up to
// the largest quantity.
Rule weight();
// A quantity in a unit that may be counted or weighed: decimals when the unit allows them.
Rule quantity(bool decimalsAllowed);
// A number of days (a period, a due date's distance): whole, up to 3,650.
Rule days();
// A small whole number with its own bound (a table number, a year, hours, a count of winners).
Rule wholeUpTo(qint64 max, qint64 min = 0);
// A code of digits: between minDigits and maxDigits digits, read as text.
Rule code(int maxDigits, int minDigits = 0);
// A mobile or land-line number: 11 digits at most (09121234567, 02112345678).
Rule phone();
// A ten-digit national code.
Rule nationalCode();

enum class Verdict {
    Empty,       // nothing typed
    Unfinished,  // a point with nothing after it yet ("12.")
    Valid,
    NotANumber,  // a letter, a sign or a second point
    TooManyDecimals,
    Beyond,    // above the bound, or more digits than the code takes
    BelowMin,  // below the smallest value, or a code shorter than it must be
};

struct Reading {
    Verdict verdict = Verdict::Empty;
    // The text with ASCII digits only, no blanks and no separators ("1234.5", "0912...").
    QString bare;
    // The value of a valid reading (a code's value is its text, `bare`).
    double value = 0;
};

// The text with ASCII digits, blanks removed, the Arabic decimal point as "." and, for a grouped
// rule, the separators removed. Other characters are kept (so they can be refused).
QString normalized(const QString& text, const Rule& rule);

// Reads what a field holds under its rule.
Reading read(const QString& text, const Rule& rule);

// Whether an edit may stand while typing: a valid, empty or unfinished reading. A reading below
// the smallest value also stands (a "0" on the way to "0.5"); it is refused when read.
bool mayStand(Verdict verdict);

// A quantity held as text (a cart line's typed count, a purchase line's count): digits of any
// form, a sign, up to six decimals (the millionths a quantity is kept in), within the largest
// quantity either way. "5." reads as 5 while it is being typed. Nothing for any other text, so
// no caller reads a slip as 0 or a paste of twenty nines as a number.
std::optional<double> readQuantity(const QString& text);

// The text a grouped rule shows: "1234567" -> "1,234,567" (a fraction kept as it is).
QString grouped(const QString& bare);

// The Persian message beside a field whose entry is refused.
QString refusal(Verdict verdict, const Rule& rule);

}  // namespace numberentry
