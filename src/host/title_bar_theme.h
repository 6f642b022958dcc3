#pragma once

#include <cstdint>
#include <optional>

// The title bar after the user's "AppsUseLightTheme" setting: dark when it is 0, light for any
// other number; no answer (keep the present look) when the value could not be read as a
// 32-bit number.
std::optional<bool> darkTitleBarFor(std::optional<std::uint32_t> appsUseLightTheme);
