#pragma once

#include <QString>

// Persian and Arabic-Indic digits written as ASCII digits; every other character kept.
QString asciiDigits(const QString& text);

// ASCII digits written as Persian digits ("1,000" -> "۱,۰۰۰"); every other character kept.
QString persianDigits(const QString& text);
