/*
 * Scales a rectangle field by field: 10 at 120 DPI is 12.5, cut to 12.
 */
#include "window_placement.h"

WindowRect scaleToDpi(const WindowRect& logical, unsigned dpi) {
    const double factor = static_cast<double>(dpi == 0 ? standardDpi : dpi) / standardDpi;
    const auto scale = [factor](int value) { return static_cast<int>(value * factor); };
    return {scale(logical.x), scale(logical.y), scale(logical.width), scale(logical.height)};
}
