#pragma once

#include <QString>

namespace AppFonts {

// The text face for printed documents, without its contextual alternates: Qt's PDF writer gives
// those shapes no text, so a copied or searched PDF would lose the letters drawn with them. The
// text face itself when the printing copy is missing.
QString printFamily();

}  // namespace AppFonts
