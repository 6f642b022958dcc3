#pragma once

#include <QString>

// Persian and Arabic-Indic digits written as ASCII digits; every other character kept.
QString asciiDigits(const QString& text);
