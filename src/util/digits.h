#pragma once

#include <QString>

#include <optional>

// A Persian or Arabic-Indic digit as its ASCII digit; any other character as it is.
QChar asciiDigit(QChar c);

// Persian and Arabic-Indic digits written as ASCII digits; every other character kept. Every
// field that takes a number reads its text through this.
QString asciiDigits(const QString& text);

// Only the digits of the text, in ASCII whatever form they were typed in ("۰۹۱۲ 34" -> "091234").
QString digitsOnly(const QString& text);

// ASCII digits written as Persian digits ("1,000" -> "۱,۰۰۰"); every other character kept.
QString persianDigits(const QString& text);

// A whole number written with ASCII digits only ("007" gives 7); nothing for any other text
// (a sign, a blank, another script's digits) or beyond 64 bits.
std::optional<qint64> asciiWholeNumber(const QString& text);
