#pragma once

#include <QList>

class QWidget;

// What the program shows over a window's pages that is neither a dialog nor a pop-up: every
// widget put on the window itself by hand rather than placed by its layout (the picture zoom,
// the voice listener, message cards, search hits and suggestion lists, notices, sheets, the
// dialogs' backdrop), and the small windows of the program's own that stand over it (tool
// windows, tooltips). They are found by what they are, not listed, so a layer added later is
// found too.
namespace windowlayers {

// The layers over `window`, shown or hidden.
QList<QWidget*> over(QWidget* window);

// Closes each one as when the person closes it and lets it go; tooltips are hidden, and a dialog
// of the window that refused its cancel is ended. Only from the outer event loop: a layer may be
// the frame a local loop runs in.
void closeAll(QWidget* window);

}  // namespace windowlayers
