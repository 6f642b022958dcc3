#pragma once

#include <QColor>

struct ThemeColors;

// The colour of an amount that can fall below zero (a profit, a balance): a gain keeps the colour
// its screen gives it, a loss is written in the look's danger colour so it never reads as good
// news. The text itself goes through moneytext::signedAmount.
QColor signedAmountColour(double amount, const QColor& gain);
QColor signedAmountColour(double amount, const QColor& gain, const ThemeColors& colours);
