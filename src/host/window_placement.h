#pragma once

// Where the main window opens: given in 96-DPI units and scaled to the monitor's DPI.

struct WindowRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const WindowRect&) const = default;
};

inline constexpr WindowRect mainWindowLogicalRect{10, 10, 1280, 720};
inline constexpr unsigned standardDpi = 96;

// Each value times dpi / 96, truncated toward zero. A DPI of 0 (a monitor that gave no
// answer) counts as 96, so the window never opens with no size.
WindowRect scaleToDpi(const WindowRect& logical, unsigned dpi);
