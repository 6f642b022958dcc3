#pragma once

#include <QFont>
#include <QString>

// The bundled fonts: Vazirmatn for all text (in place of the commercial Persian face) and the
// three Material icon forms, whose icon names render as ligatures.
namespace AppFonts {

// Registers the bundled font files once per process; safe to call again. False when the
// Persian font could not be registered (the system's fonts then take over).
bool load();

QString textFamily();  // "Vazirmatn" (or the system's default when the file is missing)
QFont textFont(int pixelSize = 14, int weight = QFont::Normal);

// `font` made `factor` times larger in the unit it was given in: the application's font is set
// in pixels, and then its point size reads -1.
QFont scaled(QFont font, double factor);

}  // namespace AppFonts
