/*
 * Turns the light-theme number into a dark flag, keeping "unknown" distinct.
 */
#include "title_bar_theme.h"

std::optional<bool> darkTitleBarFor(std::optional<std::uint32_t> appsUseLightTheme) {
    if (!appsUseLightTheme) {
        return std::nullopt;
    }
    return *appsUseLightTheme == 0;
}
