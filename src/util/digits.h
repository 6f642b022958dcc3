#pragma once

#include <QString>

#include <optional>

// Persian and Arabic-Indic digits written as ASCII digits; every other character kept.
QString asciiDigits(const QString& text);

// ASCII digits written as Persian digits ("1,000" -> "۱,۰۰۰"); every other character kept.
QString persianDigits(const QString& text);

// A whole number written with ASCII digits only ("007" gives 7); nothing for any other text
// (a sign, a blank, another script's digits) or beyond 64 bits.
std::optional<qint64> asciiWholeNumber(const QString& text);
