#pragma once

#include <QFont>
#include <QString>

// The bundled fonts: Vazirmatn for all text (in place of the commercial Persian face) and the
// three Material icon forms, whose icon names render as ligatures.
namespace AppFonts {

// Registers the bundled font files once per process; safe to call again. False when the
// Persian font could not be registered (the system's fonts then take over).
bool load();
// Starts that registration on a worker, so that the system's font configuration is read and the
// files registered while the start does other work; the first use waits for it where it has
// not ended.
void loadInBackground();

// The filled icon form, registered at its first use (a map pin only).
void loadFilledIcons();

QString textFamily();  // "Vazirmatn" (or the system's default when the file is missing)
QFont textFont(int pixelSize = 14, int weight = QFont::Normal);
// The family of a keyboard key's chip: "monospace" for keys named in Latin letters ("F6 / Ctrl+F"),
// the text face when a key is named in Persian ("بارکد + Enter").
QString keyFamily(const QString& keys);

// `font` made `factor` times larger in the unit it was given in: the application's font is set
// in pixels, and then its point size reads -1.
QFont scaled(QFont font, double factor);

}  // namespace AppFonts
