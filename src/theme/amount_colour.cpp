/*
 * Chooses an amount's colour by its sign, under the current theme unless given other colours.
 */
#include "theme/amount_colour.h"

#include "theme/app_theme.h"

QColor signedAmountColour(double amount, const QColor& gain) {
    return signedAmountColour(amount, gain, AppTheme::current().colors);
}

QColor signedAmountColour(double amount, const QColor& gain, const ThemeColors& colours) {
    // Zero keeps `gain`.
    return amount < 0 ? colours.danger : gain;
}
