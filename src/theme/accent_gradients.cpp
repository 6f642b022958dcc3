/*
 * Serves fixed colour pairs; the two lists are built on their first call and shared by reference
 * after that.
 */
#include "theme/accent_gradients.h"

namespace {

QColor rgb(quint32 value) {
    // fromRgb ignores the alpha byte and gives an opaque colour, so 0x43a047, whose top byte is 0,
    // does not come out transparent.
    return QColor::fromRgb(value);
}

}  // namespace

const QList<AccentGradient>& quickActionGradients() {
    static const QList<AccentGradient> gradients = {
        {rgb(0x43a047), rgb(0x1b5e20)}, {rgb(0x1e88e5), rgb(0x0d47a1)},
        {rgb(0x8e24aa), rgb(0x4a148c)}, {rgb(0xfb8c00), rgb(0xe65100)},
        {rgb(0x00897b), rgb(0x004d40)}, {rgb(0xe53935), rgb(0xb71c1c)},
        {rgb(0x3949ab), rgb(0x1a237e)}, {rgb(0x6d4c41), rgb(0x3e2723)},
    };
    return gradients;
}

const QList<AccentGradient>& avatarGradients() {
    static const QList<AccentGradient> gradients = {
        {rgb(0x6366F1), rgb(0x4F46E5)}, {rgb(0xEC4899), rgb(0xD946EF)},
        {rgb(0x14B8A6), rgb(0x0D9488)}, {rgb(0xF59E0B), rgb(0xD97706)},
        {rgb(0x10B981), rgb(0x059669)}, {rgb(0x3B82F6), rgb(0x1D4ED8)},
    };
    return gradients;
}

// Kept apart from the list, so no index into avatarGradients() lands on it.
AccentGradient namelessAvatarGradient() {
    return {rgb(0x8E9EAB), rgb(0xEEF2F3)};
}
